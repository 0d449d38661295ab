// The tests' scriptable double of the fax client library: it records every
// argument it receives and answers with what the test scripted. The test
// reaches its state through td_control(), found by name in the same file the
// module loaded.
#pragma once

#include <cstdint>

#include "interface/lumio_api.h"

enum TdEntry {
    TD_BIND,
    TD_UNBIND,
    TD_SUBMIT,
    TD_RESUBMIT,
    TD_CANCEL,
    TD_JOBLIST,
    TD_MBNNEW,
    TD_MBNLIST,
    TD_STATUSD,
    TD_JOBINFO,
    TD_MBNINFO,
    TD_CONFIG,
    TD_ENTRY_COUNT
};

enum { TD_MAX_ARGS = 24, TD_TEXT = 2048 };

struct TdArg {
    int is_text;   // a text argument (else an int, or the int behind a result pointer)
    int is_null;   // a null text or a null pointer
    int value;     // the int, or the int found behind a result pointer at the call
    int text_len;  // the full length of a text (the copy is cut to TD_TEXT - 1)
    char text[TD_TEXT];
};

struct TdCall {
    int count;  // calls since the last reset
    int nargs;
    TdArg args[TD_MAX_ARGS];
    char cwd[260];  // the process's current directory during the call
};

struct TdScript {
    int result_int;  // written through the result pointer
    int ret;         // the int result of the entry points that return one
    tag_FAX_SUBMIT_RESULT submit;
    tag_FAX_LIST_RESULT list;
    tag_FAX_JOBINFO_RESULT jobinfo;
};

struct TdControl {
    TdCall calls[TD_ENTRY_COUNT];
    TdScript script[TD_ENTRY_COUNT];
    FaxSendDetailCallbackFn send_cb;
    FaxRecvDetailCallbackFn recv_cb;
};

typedef TdControl*(LUMIO_CALL* td_control_t)(void);
// Clears every record and script (bind answers 1 by default).
typedef void(LUMIO_CALL* td_reset_t)(void);
