/*
 * The few Windows declarations the MSVC-style host uses, for a build with no
 * Windows SDK: only what offsets_host.c calls, with the system's types and
 * calling conventions. The import libraries come from kernel32.def and
 * user32.def beside this folder.
 */
#ifndef RAVOFAX_TEST_WINDOWS_H
#define RAVOFAX_TEST_WINDOWS_H

#include <stdarg.h>
#include <stddef.h>

/* Windows API functions and the callbacks they take are __stdcall on 32-bit x86, where the callee
   pops the arguments. A prototype with another convention would leave the stack pointer wrong
   after the call. */
#define WINAPI __stdcall
#define CALLBACK __stdcall
#define WINAPIV __cdecl

typedef int BOOL;
typedef unsigned long DWORD;
typedef unsigned int UINT;
typedef unsigned short ATOM;
typedef long LONG;
/* The pointer-sized types are spelled as 32-bit ones, so WPARAM, LPARAM and LRESULT can carry a
   pointer on a 32-bit target but would cut it in half on a 64-bit one. */
typedef unsigned int UINT_PTR;
typedef long LONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef void* HANDLE;
typedef void* LPVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;
/* Handles point to structs that are never defined, so the compiler can tell an HWND from an HMENU
   although both are plain addresses. */
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HICON__* HICON;
typedef HICON HCURSOR;
typedef struct HBRUSH__* HBRUSH;
typedef struct HMENU__* HMENU;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

/* The system reads this record by offset, so field order and widths must stay: ten 4-byte fields,
   40 bytes on a 32-bit target. */
typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;

#define MAX_PATH 260
#define WM_TIMER 0x0113
#define WM_APP 0x8000
/* The cast through LONG_PTR widens -3 to pointer size first. Given as the parent window, it makes
   a message-only window. */
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
#define STD_OUTPUT_HANDLE ((DWORD)-11)

#ifdef __cplusplus
extern "C" {
#endif

/* kernel32 */
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
HANDLE WINAPI GetStdHandle(DWORD nStdHandle);
BOOL WINAPI WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, void* lpOverlapped);
DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
void WINAPI ExitProcess(UINT uExitCode);

/* user32 */
ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam);
BOOL WINAPI DestroyWindow(HWND hWnd);
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Returns 0 for WM_QUIT but -1 on error, so a loop that tests for nonzero would keep running on a
   failure. */
BOOL WINAPI GetMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
void WINAPI PostQuitMessage(int nExitCode);
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);
int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

#ifdef __cplusplus
}
#endif

#endif
