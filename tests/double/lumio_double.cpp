// The scriptable double of lumioCLIB.dll used by the tests.
#include <cstring>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#define TD_EXPORT extern "C" __declspec(dllexport)
#else
#include <unistd.h>
#define TD_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#include "tests/double/double_control.h"

namespace {

// One block serves both sides: the exported calls read their answers from script and write what
// they were given into calls, while a test reaches the same storage through td_control.
TdControl g_control;

// Zeroing wipes the scripts along with the recorded calls and callbacks, so a test must write its
// script after a reset, not before it.
void Reset() {
    memset(&g_control, 0, sizeof g_control);
    // An unscripted bind reports 1 through its result pointer, where the other entries report 0.
    g_control.script[TD_BIND].result_int = 1;
}

// Static initialisation runs Reset as the library loads, so the bind default holds even if
// td_reset is not called.
struct Init {
    Init() { Reset(); }
} g_init;

// Where getcwd fails, the result is an empty string instead of leftover bytes.
void CurrentDir(char* out, size_t n) {
#if defined(_WIN32)
    GetCurrentDirectoryA(static_cast<DWORD>(n), out);
#else
    if (!getcwd(out, n)) out[0] = '\0';
#endif
}

// A temporary Recorder logs one call. The chained methods must follow the parameter order of the
// export, because each takes the next slot and args[i] then stands for parameter i, counted from
// 0.
class Recorder {
public:
    explicit Recorder(TdEntry e) : m_call(g_control.calls[e]) {
        // The count grows until the next reset, but nargs restarts, so only the latest call's
        // arguments can be read. After two cancels, count is 2 and nargs is 3.
        m_call.count++;
        m_call.nargs = 0;
        CurrentDir(m_call.cwd, sizeof m_call.cwd);
    }
    Recorder& Int(int v) {
        TdArg& a = Next();
        a.value = v;
        return *this;
    }
    // Null and empty text stay distinguishable: null sets is_null, while an empty string leaves it
    // 0 with text_len 0.
    Recorder& Text(const char* s) {
        TdArg& a = Next();
        a.is_text = 1;
        if (!s) {
            a.is_null = 1;
            return *this;
        }
        size_t n = strlen(s);
        // The full length is kept before the copy is cut to TD_TEXT - 1 characters, so a test can
        // still see that a longer string was passed.
        a.text_len = static_cast<int>(n);
        if (n > TD_TEXT - 1) n = TD_TEXT - 1;
        memcpy(a.text, s, n);
        a.text[n] = '\0';
        return *this;
    }
    // Takes the value the caller left in its variable, so this must run before SetResult
    // overwrites it.
    Recorder& Result(int* p) {
        TdArg& a = Next();
        a.is_null = p == nullptr;
        a.value = p ? *p : 0;
        return *this;
    }

private:
    TdArg& Next() {
        TdArg& a = m_call.args[m_call.nargs++];
        // Slots are reused by later calls. Without the clear, an integer could inherit is_text or
        // is_null from an earlier argument.
        memset(&a, 0, sizeof a);
        return a;
    }
    TdCall& m_call;
};

// A null result pointer is recorded as such by Result and skipped here, so callers may omit it.
void SetResult(TdEntry e, int* p) {
    if (p) *p = g_control.script[e].result_int;
}

}  // namespace

// This hands out the live block, not a copy: writes to it change the next answers at once.
TD_EXPORT TdControl* LUMIO_CALL td_control(void) { return &g_control; }
TD_EXPORT void LUMIO_CALL td_reset(void) { Reset(); }

TD_EXPORT tag_FAX_BIND_RESULT LUMIO_CALL fn_x_bind(int nBindValue1, const char* szUserId, int nBindValue2,
                                                   const char* szSessionId, FaxSendDetailCallbackFn pfnSend,
                                                   FaxRecvDetailCallbackFn pfnRecv, int* pnBindResult) {
    Recorder(TD_BIND).Int(nBindValue1).Text(szUserId).Int(nBindValue2).Text(szSessionId).Result(pnBindResult);
    // The callbacks are only stored, not invoked here. A test fetches them from the control block
    // to deliver events itself.
    g_control.send_cb = pfnSend;
    g_control.recv_cb = pfnRecv;
    SetResult(TD_BIND, pnBindResult);
    tag_FAX_BIND_RESULT r;
    // The returned record is a fixed byte pattern independent of the script. The scripted bind
    // outcome travels through pnBindResult alone.
    memset(&r, 0xB1, sizeof r);
    return r;
}

TD_EXPORT int LUMIO_CALL fn_x_unbind(const char* szUserId, int* pnResult) {
    Recorder(TD_UNBIND).Text(szUserId).Result(pnResult);
    SetResult(TD_UNBIND, pnResult);
    return g_control.script[TD_UNBIND].ret;
}

TD_EXPORT tag_FAX_SUBMIT_RESULT LUMIO_CALL fn_x_submit(
    int nMsgId, int nJobType, int nFixed34, const char* szUserId, const char* szSessionId, const char* szSubject,
    int nSubmitKind, const char* szTime1, const char* szTime2, const char* szEmpty10, const char* szEmpty11,
    int nZero12, int nZero13, const char* szEmpty14, int nDestCount, const char* szDestAddr, const char* szEmpty17,
    const char* szEmpty18, int nOne19, const char* szFilePath, int nFeeType, int nZero22, int nZero23,
    int* pnResult) {
    // The chain fills 24 slots, from nMsgId at index 0 to pnResult at index 23. Inserting or
    // moving a link shifts the index of those after it.
    Recorder(TD_SUBMIT)
        .Int(nMsgId).Int(nJobType).Int(nFixed34).Text(szUserId).Text(szSessionId).Text(szSubject)
        .Int(nSubmitKind).Text(szTime1).Text(szTime2).Text(szEmpty10).Text(szEmpty11).Int(nZero12).Int(nZero13)
        .Text(szEmpty14).Int(nDestCount).Text(szDestAddr).Text(szEmpty17).Text(szEmpty18).Int(nOne19)
        .Text(szFilePath).Int(nFeeType).Int(nZero22).Int(nZero23).Result(pnResult);
    SetResult(TD_SUBMIT, pnResult);
    // The record and the integer behind pnResult come from separate script fields, so a test can
    // make them disagree.
    return g_control.script[TD_SUBMIT].submit;
}

TD_EXPORT tag_FAX_SUBMIT_RESULT LUMIO_CALL fn_x_resubmit(const char* szUserId, int nJobId, int nSubJobId,
                                                         int* pnResult) {
    Recorder(TD_RESUBMIT).Text(szUserId).Int(nJobId).Int(nSubJobId).Result(pnResult);
    SetResult(TD_RESUBMIT, pnResult);
    return g_control.script[TD_RESUBMIT].submit;
}

TD_EXPORT int LUMIO_CALL fn_x_cancel(int nJobId, int nSubJobId, int* pnResult) {
    Recorder(TD_CANCEL).Int(nJobId).Int(nSubJobId).Result(pnResult);
    SetResult(TD_CANCEL, pnResult);
    return g_control.script[TD_CANCEL].ret;
}

TD_EXPORT tag_FAX_LIST_RESULT LUMIO_CALL fn_x_joblist(const char* szStartTime, const char* szEndTime,
                                                      int nPageLines, int nPageIndex, int* pnResult) {
    Recorder(TD_JOBLIST).Text(szStartTime).Text(szEndTime).Int(nPageLines).Int(nPageIndex).Result(pnResult);
    SetResult(TD_JOBLIST, pnResult);
    return g_control.script[TD_JOBLIST].list;
}

TD_EXPORT tag_FAX_LIST_RESULT LUMIO_CALL fn_x_mbnnew(const char* szStartTime, const char* szEndTime,
                                                     int nPageLines, int nPageIndex, int* pnResult) {
    Recorder(TD_MBNNEW).Text(szStartTime).Text(szEndTime).Int(nPageLines).Int(nPageIndex).Result(pnResult);
    SetResult(TD_MBNNEW, pnResult);
    return g_control.script[TD_MBNNEW].list;
}

// The times are integers here, so they are recorded with Int, unlike the text times of
// fn_x_joblist and fn_x_mbnnew.
TD_EXPORT tag_FAX_LIST_RESULT LUMIO_CALL fn_x_mbnlist(int nStartTime, int nEndTime, int nPageLines,
                                                      int nPageIndex, int* pnResult) {
    Recorder(TD_MBNLIST).Int(nStartTime).Int(nEndTime).Int(nPageLines).Int(nPageIndex).Result(pnResult);
    SetResult(TD_MBNLIST, pnResult);
    return g_control.script[TD_MBNLIST].list;
}

TD_EXPORT tag_FAX_JOBINFO_RESULT LUMIO_CALL fn_x_statusd(const char* szUserId, int nJobId, int nSubJobId,
                                                         int* pnResult) {
    Recorder(TD_STATUSD).Text(szUserId).Int(nJobId).Int(nSubJobId).Result(pnResult);
    SetResult(TD_STATUSD, pnResult);
    return g_control.script[TD_STATUSD].jobinfo;
}

TD_EXPORT tag_FAX_JOBINFO_RESULT LUMIO_CALL fn_x_jobinfo(const char* szUserId, int nJobId, int* pnResult) {
    Recorder(TD_JOBINFO).Text(szUserId).Int(nJobId).Result(pnResult);
    SetResult(TD_JOBINFO, pnResult);
    return g_control.script[TD_JOBINFO].jobinfo;
}

TD_EXPORT int LUMIO_CALL fn_x_mbninfo(int nMbnArg, int* pnRetCode) {
    Recorder(TD_MBNINFO).Int(nMbnArg).Result(pnRetCode);
    SetResult(TD_MBNINFO, pnRetCode);
    return g_control.script[TD_MBNINFO].ret;
}

TD_EXPORT int LUMIO_CALL fn_x_config(int nUseInfoMail, const char* szMail, int nUseInfoSms, const char* szSms,
                                     int nUseInfoMobile, const char* szMobile, int* pnRetCode) {
    Recorder(TD_CONFIG).Int(nUseInfoMail).Text(szMail).Int(nUseInfoSms).Text(szSms).Int(nUseInfoMobile)
        .Text(szMobile).Result(pnRetCode);
    SetResult(TD_CONFIG, pnRetCode);
    return g_control.script[TD_CONFIG].ret;
}
