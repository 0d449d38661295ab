/*
 * A minimal Linux host: sends one document to three numbers and prints each
 * destination's result as it arrives, then exits.
 *
 *   send_linux <directory of lumioCLIB.dll and lumio.conf> <document> [user session]
 *
 * Off Windows the module posts its messages to a RavoFaxWindow: the host's
 * object whose post function is called, from the module's threads, with the
 * message and the position of the stored record. Here it queues the position
 * for the main thread, which reads the record and frees it.
 */
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <time.h>

#include "RavoFax.h"

#define MSG_FAX_SENT 0x8001u
#define QUEUE_SIZE 64
#define TIMEOUT_S 30

struct Inbox {
    struct RavoFaxWindow window; /* first, so the module's pointer is ours */
    pthread_mutex_t lock;
    pthread_cond_t ready;
    RAVOFAX_POS queue[QUEUE_SIZE];
    unsigned head, tail;
};

static const char* const kNumbers[3] = {"0212345678", "0000000001", "0000000005"};

static void Post(struct RavoFaxWindow* self, unsigned int uMsg, uintptr_t wParam, intptr_t lParam) {
    struct Inbox* in = (struct Inbox*)self;
    (void)wParam;
    if (uMsg != MSG_FAX_SENT) return;
    pthread_mutex_lock(&in->lock);
    if (in->tail - in->head < QUEUE_SIZE) in->queue[in->tail++ % QUEUE_SIZE] = (RAVOFAX_POS)lParam;
    pthread_cond_signal(&in->ready);
    pthread_mutex_unlock(&in->lock);
}

/* The next posted position, or 0 when none came by the deadline. */
static RAVOFAX_POS Next(struct Inbox* in, const struct timespec* deadline) {
    RAVOFAX_POS pos = 0;
    int rc = 0;
    pthread_mutex_lock(&in->lock);
    while (in->head == in->tail && rc != ETIMEDOUT) rc = pthread_cond_timedwait(&in->ready, &in->lock, deadline);
    if (in->head != in->tail) pos = in->queue[in->head++ % QUEUE_SIZE];
    pthread_mutex_unlock(&in->lock);
    return pos;
}

static int Fail(const char* what) {
    fprintf(stderr, "%s failed: %d %s\n", what, VelomaFaxLastErrorCode(), VelomaFaxLastErrorMsg());
    return 1;
}

int main(int argc, char** argv) {
    static struct Inbox in = {{Post}, PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, {0}, 0, 0};
    const char* user = argc > 4 ? argv[3] : "demo";
    const char* session = argc > 4 ? argv[4] : "demo-session";
    int i, msgId, jobId, jobType, pages, pending = 3;
    struct timespec deadline;

    if (argc < 3) {
        fprintf(stderr, "usage: %s LIBDIR DOCUMENT [USER SESSION]\n", argv[0]);
        return 2;
    }
    if (!VelomaFaxInit(argv[1])) return Fail("VelomaFaxInit");
    /* Register before the send: a result can arrive before VelomaFaxSend returns. */
    VelomaFaxSendEvent(&in.window, MSG_FAX_SENT);
    if (!VelomaFaxLogin(0, 0, user, session)) return Fail("VelomaFaxLogin");
    for (i = 0; i < 3; i++)
        if (!VelomaAddFaxNumber("", kNumbers[i])) return Fail("VelomaAddFaxNumber");
    if (!VelomaFaxSend(0, 1, 0, "example", argv[2], &msgId, &jobId, &jobType, &pages)) return Fail("VelomaFaxSend");
    printf("job %d: %d page(s) to %d numbers\n", jobId, pages, VelomaFaxGetNumberCount());
    fflush(stdout);

    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += TIMEOUT_S;
    while (pending > 0) {
        tag_FAX_SEND_DETAIL_INFO r;
        RAVOFAX_POS pos = Next(&in, &deadline);
        if (pos == 0) break;
        if (!VelomaFaxSendDetailInfo(pos, &r)) continue;
        printf("%s: result %d, %d page(s)\n", r.szDestAddr, r.nRetCode, r.nPages);
        fflush(stdout);
        VelomaFaxRmvSendDetail(pos);
        pending--;
    }
    if (pending > 0) fprintf(stderr, "timed out with %d result(s) missing\n", pending);

    /* Logout discards records not yet read; from here on nothing is posted. */
    VelomaFaxSendEvent(NULL, 0);
    VelomaFaxLogout();
    VelomaFaxExit();
    return pending > 0;
}
