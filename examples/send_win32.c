/*
 * A minimal Windows host: sends one document to three numbers and prints each
 * destination's result as its window message arrives, then exits.
 *
 *   send_win32 <directory of lumioCLIB.dll and lumio.conf> <document> [user session]
 *
 * The results come as WM_APP + 1 to a message-only window: lParam is the
 * position of the stored record, read with VelomaFaxSendDetailInfo and then
 * freed with VelomaFaxRmvSendDetail.
 */
#include <stdio.h>
#include <windows.h>

#include "RavoFax.h"

#define WM_FAX_SENT (WM_APP + 1)
#define TIMEOUT_MS 30000

static const char* const kNumbers[3] = {"0212345678", "0000000001", "0000000005"};
static int g_pending = 3;
static int g_exit = 0;

static int Fail(const char* what) {
    fprintf(stderr, "%s failed: %d %s\n", what, VelomaFaxLastErrorCode(), VelomaFaxLastErrorMsg());
    return 1;
}

static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_FAX_SENT) {
        tag_FAX_SEND_DETAIL_INFO r;
        if (VelomaFaxSendDetailInfo((RAVOFAX_POS)lParam, &r)) {
            printf("%s: result %d, %d page(s)\n", r.szDestAddr, r.nRetCode, r.nPages);
            fflush(stdout);
            VelomaFaxRmvSendDetail((RAVOFAX_POS)lParam);
            if (--g_pending == 0) PostQuitMessage(0);
        }
        return 0;
    }
    if (msg == WM_TIMER) {
        fprintf(stderr, "timed out with %d result(s) missing\n", g_pending);
        g_exit = 1;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int main(int argc, char** argv) {
    WNDCLASSA wc;
    HWND hwnd;
    MSG m;
    int i, msgId, jobId, jobType, pages;
    const char* user = argc > 4 ? argv[3] : "demo";
    const char* session = argc > 4 ? argv[4] : "demo-session";

    if (argc < 3) {
        fprintf(stderr, "usage: %s LIBDIR DOCUMENT [USER SESSION]\n", argv[0]);
        return 2;
    }
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "RavoFaxExample";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, wc.hInstance, NULL);
    if (!hwnd) return 1;

    if (!VelomaFaxInit(argv[1])) return Fail("VelomaFaxInit");
    /* Register before the send: a result can arrive before VelomaFaxSend returns. */
    VelomaFaxSendEvent(hwnd, WM_FAX_SENT);
    if (!VelomaFaxLogin(0, 0, user, session)) return Fail("VelomaFaxLogin");
    for (i = 0; i < 3; i++)
        if (!VelomaAddFaxNumber("", kNumbers[i])) return Fail("VelomaAddFaxNumber");
    if (!VelomaFaxSend(0, 1, 0, "example", argv[2], &msgId, &jobId, &jobType, &pages)) return Fail("VelomaFaxSend");
    printf("job %d: %d page(s) to %d numbers\n", jobId, pages, VelomaFaxGetNumberCount());
    fflush(stdout);

    SetTimer(hwnd, 1, TIMEOUT_MS, NULL);
    while (GetMessageA(&m, NULL, 0, 0) > 0) DispatchMessageA(&m);

    VelomaFaxLogout(); /* also discards records not yet read */
    VelomaFaxExit();
    DestroyWindow(hwnd);
    return g_exit;
}
