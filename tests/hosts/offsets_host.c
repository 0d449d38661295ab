/*
 * A Windows host of every export, each call made from each of the four stack
 * offsets that a caller keeping only 4-byte alignment can be at. It is built
 * twice: by clang for the MSVC ABI with neither a Windows SDK nor a C runtime
 * (its own entry point, linked by lld-link /SAFESEH against RavoFax.lib), and
 * by MinGW as an ordinary program.
 *
 * Run it in a folder holding RavoFax.dll, the stand-in lumioCLIB.dll with a
 * lumio.conf that delivers at once (account demo / demo-session, own number
 * 0299990000) and a two-page doc.pdf. It logs in, sends to numbers of every
 * outcome, reserves and cancels, resends, takes every result and received fax
 * in its window procedure, pages through the job list and the mailbox, and
 * checks every answer; records the module writes have guard bytes around
 * them. Exit code 0 when every check held.
 */
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include "RavoFax.h"
#include "shifted_call.h"

/* The module is given these numbers in LibraryAndLogin. WndProc expects wParam 0 and the record's
   position in lParam. */
#define WM_FAX_SENT (WM_APP + 1)
#define WM_FAX_RECV (WM_APP + 2)
#define TIMEOUT_MS 60000
/* A multiple of 8, so that a record placed after the front guard keeps the alignment of the
   buffer. */
#define GUARD 16
#define GUARD_BYTE 0xA5

#if defined(_MSC_VER) && !defined(__MINGW32__)
/* No C runtime: what the compiler may call for copies and clears. */
void* memset(void* p, int c, size_t n);
void* memcpy(void* d, const void* s, size_t n);
void* memset(void* p, int c, size_t n) {
    unsigned char* b = (unsigned char*)p;
    while (n--) *b++ = (unsigned char)c;
    return p;
}
void* memcpy(void* d, const void* s, size_t n) {
    unsigned char* a = (unsigned char*)d;
    const unsigned char* b = (const unsigned char*)s;
    while (n--) *a++ = *b++;
    return d;
}
#endif

/* --- small helpers, no C library --- */

static size_t Len(const char* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

/* The loop stops at the first difference or at the end of a, and the last comparison decides. For
   "ab" and "abc" it compares the terminator with 'c' and answers 0. */
static int Same(const char* a, const char* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

static int SameBytes(const void* a, const void* b, size_t n) {
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    while (n--)
        if (*x++ != *y++) return 0;
    return 1;
}

/* Here size is that of the whole buffer, and to must already be terminated. Text that does not fit
   is cut, with one byte kept for the terminator. */
static void Append(char* to, size_t size, const char* s) {
    size_t n = Len(to);
    while (*s && n + 1 < size) to[n++] = *s++;
    to[n] = '\0';
}

static void Print(const char* fmt, ...) {
    char line[1100];
    DWORD written;
    va_list ap;
    va_start(ap, fmt);
    /* wvsprintfA writes at most 1024 bytes, so the 1100-byte line still has room for the line
       ending. */
    wvsprintfA(line, fmt, ap);
    va_end(ap);
    Append(line, sizeof line, "\r\n");
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, (DWORD)Len(line), &written, NULL);
}

static int g_checks;
static int g_failures;

/* A failed check is counted and printed but does not stop the run, so callers must guard any later
   step that depends on it. The module's last error is read only on failure. */
static void Check(int ok, unsigned shift, const char* what, int got) {
    g_checks++;
    if (ok) return;
    g_failures++;
    Print("FAIL at offset %u: %s (got %d; last error %d)", shift * 4, what, got, VelomaFaxLastErrorCode());
}

/* --- calls at an offset --- */

#define U(x) ((uintptr_t)(x))
#define FN(f) ((const void*)(uintptr_t)&(f))

/* Arguments after nargs are read as uintptr_t, so each must be wrapped in U; a bare int would have
   the wrong width on a 64-bit build. The array holds ten, which VelomaFaxReserve uses in full.
   Shifts wrap, so callers can pass s + 3 freely: with four offsets, 2 + 3 becomes 1. */
static uintptr_t At(unsigned shift, const void* fn, unsigned nargs, ...) {
    uintptr_t args[10];
    unsigned i;
    va_list ap;
    va_start(ap, nargs);
    for (i = 0; i < nargs; i++) args[i] = va_arg(ap, uintptr_t);
    va_end(ap);
    return ShiftedCall(shift % SHIFTED_OFFSETS, fn, nargs, args);
}

/* The same call, for an export that answers an int. */
#define AtInt(...) ((int)At(__VA_ARGS__))

/* --- records with guard bytes on both sides --- */

typedef struct Guarded {
    /* The double raises the alignment of the byte buffer. The middle part limits a guarded record
       to 4096 bytes. */
    union {
        double align;
        unsigned char bytes[GUARD + 4096 + GUARD];
    } u;
    size_t size;
} Guarded;

/* The record area is filled as well as the guards. Intact can then detect writes outside the
   record, and Untouched can detect any changed byte, inside or out. Arming again discards the
   previous content, including pointers to lists not yet freed. */
static void* Arm(Guarded* g, size_t size) {
    size_t i;
    g->size = size;
    for (i = 0; i < sizeof g->u.bytes; i++) g->u.bytes[i] = GUARD_BYTE;
    return g->u.bytes + GUARD;
}

/* The rear guard begins right after the armed size, not at the end of the buffer. For a 664-byte
   record it is bytes 680 to 695, so an overrun of a single byte shows. */
static int Intact(const Guarded* g) {
    size_t i;
    for (i = 0; i < GUARD; i++)
        if (g->u.bytes[i] != GUARD_BYTE || g->u.bytes[GUARD + g->size + i] != GUARD_BYTE) return 0;
    return 1;
}

/* Untouched: the record is still all guard bytes. */
static int Untouched(const Guarded* g) {
    size_t i;
    for (i = 0; i < GUARD + g->size + GUARD; i++)
        if (g->u.bytes[i] != GUARD_BYTE) return 0;
    return 1;
}

/* --- what is sent and what must come back --- */

#define DESTS 5
/* The four arrays run in parallel, indexed by nSubJobId - 1. Sub-job 3, for example, is "partial":
   number 0000000005, result 55 and one page. */
static const char* const kNames[DESTS] = {"\xc8\xab\xb1\xe6\xb5\xbf", "busy", "partial", "retry", "own"};
static const char* const kNumbers[DESTS] = {"0212345678", "0000000001", "0000000005", "0000000006", "0299990000"};
/* Three zeros and two other codes give the success count of 3 and error count of 2 that JobQueries
   expects for a whole job. */
static const int kResults[DESTS] = {0, 51, 55, 0, 0};
static const int kPages[DESTS] = {2, 0, 1, 2, 2};
/* "견적서" (quote) in CP949 */
static const char kSubject[] = "\xb0\xdf\xc0\xfb\xbc\xad 2025-001";
#define OWN_NUMBER "0299990000"

/* Job ids in the order this host submits: four sends, four reserves, four resends. */
#define SENDS 4
/* With four sends, the jobs are 1 to 4 for sends, 5 to 8 for reserves and 9 to 12 for resends. The
   checks rely on these numbers, so the order of submission in Submit must not change. */
#define FIRST_RESERVE (SENDS + 1)
#define FIRST_RESEND (2 * SENDS + 1)
#define JOBS (3 * SENDS)
/* Sends bring 4 * 5 results and resends 4 more, 24 in all. The reserves are cancelled and must
   bring none. */
#define SEND_RESULTS (SENDS * DESTS + SENDS)
/* Each send includes the host's own number once, so it comes back as one received fax. */
#define RECEIVED SENDS
/* Unlike the send results, the job list keeps the cancelled reserves: 20 + 20 + 4 = 44 items. */
#define JOB_ITEMS (SENDS * DESTS + SENDS * DESTS + SENDS)

/* Job, sub-job and message ids start at 1, hence the extra row and column; index 0 stays unused. */
static int g_seen[JOBS + 1][DESTS + 1];
static int g_received[RECEIVED + 1];
static int g_sendResults;
static int g_receipts;
static int g_timedOut;
/* Advances with each event, so successive events start their reads at successive stack offsets. */
static unsigned g_eventShift;
static Guarded g_event;
static Guarded g_eventAgain;

/* The event's record at pos, read from offset s into g_event, read again
   from the next (the same bytes), removed, and read once more: that read must
   fail and write nothing. NULL when the first read failed. */
static void* TakeRecord(unsigned s, RAVOFAX_POS pos, size_t size, const void* read, const char* readName,
                        const void* remove) {
    /* Two buffers are needed because the second read is compared with the first. The returned
       pointer refers to g_event and holds good only until the next event is taken. */
    void* r = Arm(&g_event, size);
    void* again = Arm(&g_eventAgain, size);
    int ok = AtInt(s, read, 2, U(pos), U(r));
    Check(ok == 1 && Intact(&g_event), s, readName, ok);
    if (ok != 1) return NULL;
    ok = AtInt(s + 1, read, 2, U(pos), U(again));
    Check(ok == 1 && Intact(&g_eventAgain) && SameBytes(r, again, size), s + 1, "second read, same bytes", ok);
    At(s + 2, remove, 1, U(pos));
    again = Arm(&g_eventAgain, size);
    ok = AtInt(s + 3, read, 2, U(pos), U(again));
    Check(ok == 0 && Untouched(&g_eventAgain), s + 3, "read after removal", ok);
    return r;
}

static void OnSendResult(RAVOFAX_POS pos) {
    const unsigned s = g_eventShift++;
    const tag_FAX_SEND_DETAIL_INFO* r = (const tag_FAX_SEND_DETAIL_INFO*)TakeRecord(
        s, pos, sizeof(tag_FAX_SEND_DETAIL_INFO), FN(VelomaFaxSendDetailInfo), "VelomaFaxSendDetailInfo",
        FN(VelomaFaxRmvSendDetail));
    if (!r) return;

    /* The ids are checked before they index g_seen and kNumbers. Jobs 5 to 8 are refused too,
       since a cancelled reserve must not deliver. The reported value joins both ids: job 6,
       sub-job 2 prints as 602. */
    if (r->nJobId < 1 || r->nJobId > JOBS || (r->nJobId >= FIRST_RESERVE && r->nJobId < FIRST_RESEND) ||
        r->nSubJobId < 1 || r->nSubJobId > DESTS) {
        Check(0, s, "send result of an unknown job", r->nJobId * 100 + r->nSubJobId);
        return;
    }
    {
        /* A resend has the one destination it was made for: the first. */
        const int d = r->nSubJobId - 1;
        /* The old value is tested and then raised, so a second result for the same destination
           fails. */
        Check(g_seen[r->nJobId][r->nSubJobId]++ == 0, s, "one result per destination", r->nJobId);
        Check(r->nJobType == 1, s, "job type", r->nJobType);
        Check(Same(r->szDestAddr, kNumbers[d]), s, "destination number", r->nSubJobId);
        Check(r->nRetCode == kResults[d], s, "result code", r->nRetCode);
        Check(r->nPages == kPages[d], s, "pages sent", r->nPages);
        /* The expected fee is 50 for each page sent: two pages give 100, and the busy number gives
           0. */
        Check(r->nFee == kPages[d] * 50, s, "fee", r->nFee);
        Check(Len(r->szStartTime) == 14 && Len(r->szEndTime) == 14, s, "start and end time", (int)Len(r->szStartTime));
        /* An address must be present exactly when at least one page went through, which includes
           the partial send. */
        Check((r->szRecvFile[0] != '\0') == (kPages[d] > 0), s, "download address", (int)Len(r->szRecvFile));
    }
    /* Counted even when a field check above failed, so one wrong field does not leave Wait running
       until its timer. */
    g_sendResults++;
}

static void OnReceived(RAVOFAX_POS pos) {
    const unsigned s = g_eventShift++;
    const tag_FAX_RECV_DETAIL_INFO* r = (const tag_FAX_RECV_DETAIL_INFO*)TakeRecord(
        s, pos, sizeof(tag_FAX_RECV_DETAIL_INFO), FN(VelomaFaxRecvDetailInfo), "VelomaFaxRecvDetailInfo",
        FN(VelomaFaxRmvRecvDetail));
    if (!r) return;

    if (r->nMsgId < 1 || r->nMsgId > RECEIVED) {
        Check(0, s, "received fax of an unknown message id", r->nMsgId);
        return;
    }
    Check(g_received[r->nMsgId]++ == 0, s, "one receipt per fax", r->nMsgId);
    Check(r->nMbnNo == r->nMsgId, s, "mailbox number", r->nMbnNo);
    /* The own number is the fifth destination, so a receipt must name sub-job 5 of an original
       send. Resends go to the first destination and produce no receipt. */
    Check(r->nJobId >= 1 && r->nJobId <= SENDS && r->nSubJobId == DESTS, s, "sending job", r->nJobId);
    Check(Same(r->szSndAddr, OWN_NUMBER), s, "sender", 0);
    Check(r->nRetCode == 0 && r->nPages == 2, s, "result and pages", r->nPages);
    g_receipts++;
}

static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_FAX_SENT || msg == WM_FAX_RECV) {
        Check(wParam == 0, 0, "wParam of an event", (int)wParam);
        if (msg == WM_FAX_SENT)
            OnSendResult((RAVOFAX_POS)lParam);
        else
            OnReceived((RAVOFAX_POS)lParam);
        /* Both totals must be reached before quitting, as results and receipts may arrive in
           either order. The quit message ends the loop in Wait. */
        if (g_sendResults == SEND_RESULTS && g_receipts == RECEIVED) PostQuitMessage(0);
        return 0;
    }
    /* The timer set in Wait ends the run when events stay away, and the flag turns that into a
       failed check. */
    if (msg == WM_TIMER) {
        g_timedOut = 1;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

/* --- the calls --- */

static Guarded g_rec;
static char g_dir[MAX_PATH];
/* The extra 16 bytes leave room for the file name that HostMain appends to a folder of full
   length. */
static char g_doc[MAX_PATH + 16];

static void LibraryAndLogin(HWND hwnd) {
    unsigned s;
    /* The value -1 acts as a marker: the refused send below must leave the first and last outputs
       as they were. */
    int out[4] = {-1, -1, -1, -1};
    const char* msg;
    for (s = 0; s < SHIFTED_OFFSETS; s++) {
        /* This confirms the trampoline itself before other calls rely on it. Shifts 0, 1, 2 and 3
           must give stack offsets 0, 12, 8 and 4. */
        Check(ShiftedCall(s, FN(StackOffsetHere), 0, NULL) == (16 - 4 * s) % 16, s, "the trampoline's offset",
              (int)ShiftedCall(s, FN(StackOffsetHere), 0, NULL));
        Check(AtInt(s, FN(VelomaIsInit), 0) == 0, s, "VelomaIsInit before init", 1);
        Check(AtInt(s, FN(VelomaFaxLastErrorCode), 0) == 0, s, "no error yet", 0);
        msg = (const char*)At(s, FN(VelomaFaxLastErrorMsg), 0);
        Check(msg && !msg[0], s, "empty message", 0);
    }
    /* The failed init comes after the "no error yet" checks, since it sets the error code and
       message that the next calls read. */
    Check(AtInt(0, FN(VelomaFaxInit), 1, U("no-such-folder")) == 0, 0, "init of a folder without the library", 0);
    Check(AtInt(1, FN(VelomaFaxLastErrorCode), 0) == RAVOFAX_ERR_CONF_NOT_FOUND, 1, "3602", 0);
    msg = (const char*)At(2, FN(VelomaFaxLastErrorMsg), 0);
    Check(msg && msg[0], 2, "message of 3602", 0);
    /* Init is repeated at each offset and must answer 1 every time, so initialising again is not
       an error. The event targets are set here, before any job exists that could report to them. */
    for (s = 0; s < SHIFTED_OFFSETS; s++) {
        Check(AtInt(s, FN(VelomaFaxInit), 1, U(g_dir)) == 1, s, "VelomaFaxInit", 0);
        Check(AtInt(s + 1, FN(VelomaIsInit), 0) == 1, s + 1, "VelomaIsInit", 0);
        At(s + 2, FN(VelomaFaxDebug), 1, U(1));
        At(s, FN(VelomaFaxSendEvent), 2, U(hwnd), U(WM_FAX_SENT));
        At(s + 1, FN(VelomaFaxRecvEvent), 2, U(hwnd), U(WM_FAX_RECV));
    }
    Check(AtInt(3, FN(VelomaFaxSend), 9, U(0), U(1), U(0), U(kSubject), U(g_doc), U(&out[0]), U(&out[1]),
                U(&out[2]), U(&out[3])) == 0 &&
              VelomaFaxLastErrorCode() == RAVOFAX_ERR_NOT_LOGGED_IN && out[0] == -1 && out[3] == -1,
          3, "send before the login", 0);
    /* The wrong session has to be tried before the good one: once logged in, a login is refused as
       already logged in, as the loop below checks. */
    Check(AtInt(0, FN(VelomaFaxLogin), 4, U(0), U(0), U("demo"), U("wrong-session")) == 0 &&
              VelomaFaxLastErrorCode() == RAVOFAX_ERR_PASSWORD,
          0, "login with a wrong session", 0);
    Check(AtInt(1, FN(VelomaFaxLogin), 4, U(0), U(0), U("demo"), U("demo-session")) == 1, 1, "VelomaFaxLogin", 0);
    for (s = 0; s < SHIFTED_OFFSETS; s++)
        Check(AtInt(s, FN(VelomaFaxLogin), 4, U(0), U(0), U("demo"), U("demo-session")) == 0 &&
                  VelomaFaxLastErrorCode() == RAVOFAX_ERR_ALREADY_LOGGED_IN,
              s, "second login", 0);
}

static void DestinationList(unsigned s) {
    tag_FAX_DEST_ADDR_LIST* list;
    int i, ok;
    /* Clearing first lets each round add the same five pairs, because a pair already listed is
       refused. */
    Check(AtInt(s, FN(VelomaClearFaxNumber), 0) == 1, s, "VelomaClearFaxNumber", 0);
    for (i = 0; i < DESTS; i++)
        Check(AtInt(s + i, FN(VelomaAddFaxNumber), 2, U(kNames[i]), U(kNumbers[i])) == 1, s + i,
              "VelomaAddFaxNumber", i);
    Check(AtInt(s + 1, FN(VelomaAddFaxNumber), 2, U(kNames[0]), U(kNumbers[0])) == 0 &&
              AtInt(s + 2, FN(VelomaFaxLastErrorCode), 0) == RAVOFAX_ERR_ALREADY_REGISTERED,
          s + 1, "a pair listed twice", 0);
    Check(AtInt(s + 3, FN(VelomaFaxGetNumberCount), 0) == DESTS, s + 3, "VelomaFaxGetNumberCount", 0);
    list = (tag_FAX_DEST_ADDR_LIST*)Arm(&g_rec, sizeof *list);
    ok = AtInt(s, FN(VelomaGetFaxNumbers), 1, U(list));
    Check(ok == 1 && Intact(&g_rec) && list->nCount == DESTS, s, "VelomaGetFaxNumbers", list->nCount);
    if (ok != 1 || list->nCount != DESTS) return;
    for (i = 0; i < DESTS; i++)
        Check(Same(list->pDestAddr[i].szName, kNames[i]) && Same(list->pDestAddr[i].szFaxNumber, kNumbers[i]), s,
              "listed destination", i);
    /* The host owns the record in g_rec, and the call releases only the array inside it. The
       pointer must become null while nCount keeps its 5. */
    At(s + 1, FN(VelomaFreeList), 1, U(list));
    Check(list->pDestAddr == NULL && list->nCount == DESTS && Intact(&g_rec), s + 1, "VelomaFreeList", 0);
}

static void Submit(void) {
    unsigned s;
    int msgId, jobId, jobType, pages, ok;
    for (s = 0; s < SHIFTED_OFFSETS; s++) {
        DestinationList(s);
        msgId = jobId = jobType = pages = -1;
        /* Each round uses its own message id, which must come back unchanged. Round 2 sends 72 and
           expects job 3. */
        ok = AtInt(s, FN(VelomaFaxSend), 9, U(70 + s), U(1), U(0), U(kSubject), U(g_doc), U(&msgId), U(&jobId),
                   U(&jobType), U(&pages));
        Check(ok == 1 && msgId == (int)(70 + s) && jobId == (int)(1 + s) && jobType == 1 && pages == 2, s,
              "VelomaFaxSend", jobId);
    }
    /* No destination list is built in this loop: the reserves use the one left by the last send,
       which therefore has to survive sending. JobItemExpected counts on five destinations for each
       reserve. */
    for (s = 0; s < SHIFTED_OFFSETS; s++) {
        msgId = jobId = jobType = pages = -1;
        ok = AtInt(s, FN(VelomaFaxReserve), 10, U(80 + s), U(1), U(0), U(kSubject), U(g_doc), U("203012312359"),
                   U(&msgId), U(&jobId), U(&jobType), U(&pages));
        Check(ok == 1 && jobId == (int)(FIRST_RESERVE + s) && pages == 2, s, "VelomaFaxReserve", jobId);
        /* Sub-job 0 cancels the whole job, so all five of its destinations later show as cancelled
           and a second cancel finds no data. */
        Check(AtInt(s + 1, FN(VelomaFaxCancel), 2, U(jobId), U(0)) == 1, s + 1, "VelomaFaxCancel", jobId);
        Check(AtInt(s + 2, FN(VelomaFaxCancel), 2, U(jobId), U(0)) == 0 &&
                  AtInt(s + 3, FN(VelomaFaxLastErrorCode), 0) == RAVOFAX_ERR_NO_DATA,
              s + 2, "nothing left to cancel", jobId);
    }
    /* Resending sub-job 1 of jobs 1 to 4 creates jobs 9 to 12, each with a single destination. */
    for (s = 0; s < SHIFTED_OFFSETS; s++)
        Check(AtInt(s, FN(VelomaFaxReSend), 2, U(1 + s), U(1)) == 1, s, "VelomaFaxReSend", (int)(1 + s));
}

static void Wait(HWND hwnd) {
    MSG m;
    SetTimer(hwnd, 1, TIMEOUT_MS, NULL);
    /* The totals are tested before GetMessageA, which would otherwise block when everything has
       already arrived. Its result must be above 0, as 0 means quit and -1 an error. */
    while (!g_timedOut && (g_sendResults < SEND_RESULTS || g_receipts < RECEIVED) && GetMessageA(&m, NULL, 0, 0) > 0)
        DispatchMessageA(&m);
    KillTimer(hwnd, 1);
    /* The reported number joins both totals: 24 results and 4 receipts would print as 2404. */
    Check(!g_timedOut, 0, "every result in time", g_sendResults * 100 + g_receipts);
}

/* What the job list's item i (from 0) must say. */
static void JobItemExpected(int i, int* job, int* sub, int* result, const char** number) {
    if (i < SENDS * DESTS) {
        *job = 1 + i / DESTS;
        *sub = 1 + i % DESTS;
        *result = kResults[i % DESTS];
    } else if (i < 2 * SENDS * DESTS) {
        *job = FIRST_RESERVE + (i - SENDS * DESTS) / DESTS;
        *sub = 1 + (i - SENDS * DESTS) % DESTS;
        *result = 56; /* cancelled */
    } else {
        *job = FIRST_RESEND + (i - 2 * SENDS * DESTS);
        *sub = 1;
        *result = 0;
    }
    *number = kNumbers[*sub - 1];
}

/* Runs after Wait, because the expected codes and counts are final outcomes. */
static void JobQueries(void) {
    unsigned s;
    int page, i, ok, seen;
    for (s = 0; s < SHIFTED_OFFSETS; s++) {
        seen = 0;
        /* With 32 items to a page, the 44 items split into 32 and 12. The position in seen carries
           on across the pages, matching nCurNo, which starts at 1. */
        for (page = 1; page <= 2; page++) {
            tag_FAX_JOBID_LIST* list = (tag_FAX_JOBID_LIST*)Arm(&g_rec, sizeof *list);
            ok = AtInt(s + page, FN(VelomaFaxJobList), 5, U(32), U(page), U(NULL), U(NULL), U(list));
            Check(ok == 1 && Intact(&g_rec) && list->nCount == (page == 1 ? 32 : JOB_ITEMS - 32), s + page,
                  "VelomaFaxJobList", list->nCount);
            if (ok != 1) continue;
            /* The second limit keeps the position inside the range JobItemExpected knows, even if
               the module reports too many items. */
            for (i = 0; i < list->nCount && seen < JOB_ITEMS; i++, seen++) {
                const tag_FAX_JOBID_INFO* r = &list->pJobIdInfo[i];
                int job, sub, result;
                const char* number;
                JobItemExpected(seen, &job, &sub, &result, &number);
                Check(r->nJobId == job && r->nSubJobId == sub && r->nResult == result && Same(r->szFaxNum, number) &&
                          Same(r->szSubject, kSubject) && Same(r->szName, kNames[sub - 1]) &&
                          r->nCurNo == seen + 1 && r->nTotal == JOB_ITEMS,
                      s + page, "job list item", seen);
            }
            /* The array must be freed before g_rec is armed again, which would overwrite the only
               pointer to it. */
            At(s + page + 1, FN(VelomaFreeList), 1, U(list));
            Check(list->pJobIdInfo == NULL && Intact(&g_rec), s + page + 1, "VelomaFreeList", 0);
        }
        Check(seen == JOB_ITEMS, s, "every job list item", seen);

        Check(AtInt(s, FN(VelomaFaxJobInfo), 2, U(1 + s), U(1)) == 1, s, "VelomaFaxJobInfo", (int)(1 + s));
        Check(AtInt(s + 1, FN(VelomaFaxJobInfo), 2, U(999), U(0)) == 0 &&
                  AtInt(s + 2, FN(VelomaFaxLastErrorCode), 0) == RAVOFAX_ERR_NO_DATA,
              s + 1, "VelomaFaxJobInfo of an unknown job", 0);
        {
            tag_FAX_JOB_STATUS_INFO* st = (tag_FAX_JOB_STATUS_INFO*)Arm(&g_rec, sizeof *st);
            ok = AtInt(s, FN(VelomaFaxJobStatusInfo), 2, U(1 + s), U(st));
            /* The totals stay at five although sub-job 1 was resent, because the resend is a job
               of its own. */
            Check(ok == 1 && Intact(&g_rec) && st->nJobId == (int)(1 + s) && st->nMsgId == (int)(70 + s) &&
                      st->nResultCode == 0 && st->nResultCnt == DESTS && st->nTotalCnt == DESTS &&
                      st->nSuccessCnt == 3 && st->nErrorCnt == 2 && Same(st->szSubject, kSubject),
                  s, "VelomaFaxJobStatusInfo", st->nSuccessCnt);
        }
    }
}

static void Mailbox(void) {
    unsigned s;
    int i, ok;
    tag_FAX_MBN_INFO_LIST* list;
    for (s = 0; s < SHIFTED_OFFSETS; s++) {
        /* One more fax opened per round: the new ones shrink by one. */
        list = (tag_FAX_MBN_INFO_LIST*)Arm(&g_rec, sizeof *list);
        ok = AtInt(s, FN(VelomaFaxMbnNew), 5, U(32), U(1), U(NULL), U(NULL), U(list));
        Check(ok == 1 && Intact(&g_rec) && list->nCount == (int)(RECEIVED - s), s, "VelomaFaxMbnNew", list->nCount);
        if (ok == 1) {
            /* Faxes 1 to s were opened in earlier rounds, so the new ones start at s + 1. Round 2
               expects two faxes, ids 3 and 4, both unopened. */
            for (i = 0; i < list->nCount; i++)
                Check(list->pMbnInfo[i].nMsgId == (int)(s + 1 + i) && list->pMbnInfo[i].bIsOpen == 0, s,
                      "new fax", i);
            At(s + 1, FN(VelomaFreeList), 1, U(list));
        }
        /* Asking for a fax's info marks it as opened, which is what shortens the next round's
           list. */
        Check(AtInt(s + 2, FN(VelomaFaxMbnInfo), 1, U(s + 1)) == 1, s + 2, "VelomaFaxMbnInfo", (int)(s + 1));
    }
    /* By now the first loop has opened all four faxes, so the full list must show each as open and
       the list of new ones must be empty. */
    for (s = 0; s < SHIFTED_OFFSETS; s++) {
        list = (tag_FAX_MBN_INFO_LIST*)Arm(&g_rec, sizeof *list);
        ok = AtInt(s, FN(VelomaFaxMbnList), 5, U(32), U(1), U(0), U(0), U(list));
        Check(ok == 1 && Intact(&g_rec) && list->nCount == RECEIVED, s, "VelomaFaxMbnList", list->nCount);
        if (ok == 1 && list->nCount == RECEIVED) {
            for (i = 0; i < RECEIVED; i++) {
                const tag_FAX_MBN_INFO* m = &list->pMbnInfo[i];
                Check(m->nMsgId == i + 1 && Same(m->szSendNum, OWN_NUMBER) && Same(m->szRecvNum, OWN_NUMBER) &&
                          Len(m->szRecvTime) > 0 && m->nPages == 2 && m->bIsOpen == 1 && m->nCurrentNo == i + 1 &&
                          m->nTotalNo == RECEIVED,
                      s, "mailbox item", i);
            }
        }
        At(s + 1, FN(VelomaFreeList), 1, U(list));
        list = (tag_FAX_MBN_INFO_LIST*)Arm(&g_rec, sizeof *list);
        ok = AtInt(s + 2, FN(VelomaFaxMbnNew), 5, U(32), U(1), U(NULL), U(NULL), U(list));
        /* An empty list counts as success with a null array, so there is nothing to free. The
           other list calls report failure as 0. */
        Check(ok == 1 && list->nCount == 0 && list->pMbnInfo == NULL && Intact(&g_rec), s + 2, "nothing new", ok);
        Check(AtInt(s + 3, FN(VelomaFaxMbnInfo), 1, U(999)) == 0 && VelomaFaxLastErrorCode() == RAVOFAX_ERR_NO_DATA,
              s + 3, "VelomaFaxMbnInfo of an unknown fax", 0);
        Check(AtInt(s, FN(VelomaFaxConfig), 6, U(1), U("fax@example.com"), U(s & 1), U("01012345678"), U(0), U("")) ==
                  1,
              s, "VelomaFaxConfig", 0);
    }
}

/* Logout and exit are each repeated, to show that a call with nothing left to end is accepted at
   every offset. */
static void Leave(void) {
    unsigned s;
    At(2, FN(VelomaFaxLogout), 0);
    for (s = 0; s < SHIFTED_OFFSETS; s++) {
        tag_FAX_JOBID_LIST* list = (tag_FAX_JOBID_LIST*)Arm(&g_rec, sizeof *list);
        /* The refused call must leave even the record itself unwritten, so Untouched is used here
           and not Intact. */
        Check(AtInt(s, FN(VelomaFaxJobList), 5, U(32), U(1), U(NULL), U(NULL), U(list)) == 0 &&
                  AtInt(s + 1, FN(VelomaFaxLastErrorCode), 0) == RAVOFAX_ERR_NOT_LOGGED_IN && Untouched(&g_rec),
              s, "a list after the logout", 0);
        At(s + 2, FN(VelomaFaxLogout), 0);
    }
    for (s = 0; s < SHIFTED_OFFSETS; s++) {
        At(s, FN(VelomaFaxExit), 0);
        Check(AtInt(s + 1, FN(VelomaIsInit), 0) == 0, s + 1, "VelomaIsInit after exit", 1);
        /* The debug switch is also called after exit, so it must not depend on an initialised
           module. */
        At(s + 2, FN(VelomaFaxDebug), 1, U(0));
    }
}

static int HostMain(void) {
    WNDCLASSA wc = {0};
    HWND hwnd;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "RavoFaxOffsetsHost";
    RegisterClassA(&wc);
    /* A message-only window is never shown, yet it receives the events and the timer message
       through WndProc. */
    hwnd = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, wc.hInstance, NULL);
    if (!hwnd || !GetCurrentDirectoryA(sizeof g_dir, g_dir)) {
        Print("offsets_host: no window or no current directory");
        return 1;
    }
    Append(g_doc, sizeof g_doc, g_dir);
    Append(g_doc, sizeof g_doc, "\\doc.pdf");

    /* The phases depend on each other: Submit needs the login, the queries need the results
       gathered by Wait, and Leave must come last because it ends the session. */
    LibraryAndLogin(hwnd);
    Submit();
    Wait(hwnd);
    JobQueries();
    Mailbox();
    Leave();
    DestroyWindow(hwnd);
    Print("offsets_host: %d checks, %d failed; %d results and %d received faxes", g_checks, g_failures,
          g_sendResults, g_receipts);
    return g_failures == 0 ? 0 : 1;
}

#if defined(_MSC_VER) && !defined(__MINGW32__)
/* The entry point of a program without a C runtime. */
void HostEntry(void) { ExitProcess((UINT)HostMain()); }
#else
int main(void) { return HostMain(); }
#endif
