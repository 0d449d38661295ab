// The entry points of lumioCLIB.dll, each a thin call into the service. No
// exception leaves them: an allocation failure answers "resources exhausted",
// anything else "other error".
#include <new>
#include <type_traits>

#include "interface/lumio_api.h"
#include "faxlib/service.h"

#if defined(_WIN32)
#define LUMIO_EXPORT
#else
// Keeps the entry points visible when the library is built with symbols hidden by default.
#define LUMIO_EXPORT __attribute__((visibility("default")))
#endif

using lumio::Service;

namespace {

// For the calls whose whole answer is an int code. It runs f before returning, so the lambdas may
// capture the caller's parameters by reference. The callers fetch the Service inside the lambda,
// so an exception thrown while obtaining it is turned into a code as well.
template <class F>
int Guard(F f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return lumio::kResources;
    } catch (...) {
        return lumio::kOtherError;
    }
}

// The counterpart of Guard for calls that answer with a record. T appears only as the return type
// and cannot be deduced, so callers name it; it needs an nResultCode field to carry the failure.
template <class T, class F>
T GuardRecord(F f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        // The empty braces initialise the whole record, so a caller that reads other fields after
        // a failure does not see indeterminate values.
        T r{};
        r.nResultCode = lumio::kResources;
        return r;
    } catch (...) {
        T r{};
        r.nResultCode = lumio::kOtherError;
        return r;
    }
}

// The callers' result pointers are optional: with null the code is dropped here.
void Put(int* out, int code) {
    if (out) *out = code;
}

}  // namespace

extern "C" {

LUMIO_EXPORT tag_FAX_BIND_RESULT LUMIO_CALL fn_x_bind(int /*nBindValue1*/, const char* szUserId, int /*nBindValue2*/,
                                                     const char* szSessionId, FaxSendDetailCallbackFn pfnSend,
                                                     FaxRecvDetailCallbackFn pfnRecv, int* pnBindResult) {
    // The record goes back just as it is initialised here, whatever Bind answers. The outcome
    // travels only through pnBindResult, so a caller that passes null there does not learn it.
    tag_FAX_BIND_RESULT r{};
    Put(pnBindResult, Guard([&] { return Service::Get().Bind(szUserId, szSessionId, pfnSend, pfnRecv); }));
    return r;
}

// The return value and *pnResult carry the same code, including one that Guard made from an
// exception.
LUMIO_EXPORT int LUMIO_CALL fn_x_unbind(const char* szUserId, int* pnResult) {
    int code = Guard([&] { return Service::Get().Unbind(szUserId); });
    Put(pnResult, code);
    return code;
}

// The parameters whose names are commented out are there to match the interface's signature, and
// their values are ignored. The named ones are gathered into one SubmitRequest, so a parameter
// that is to take effect needs both a name here and a field there.
LUMIO_EXPORT tag_FAX_SUBMIT_RESULT LUMIO_CALL fn_x_submit(
    int nMsgId, int nJobType, int /*nFixed34*/, const char* szUserId, const char* szSessionId, const char* szSubject,
    int nSubmitKind, const char* szTime1, const char* /*szTime2*/, const char* /*szEmpty10*/,
    const char* /*szEmpty11*/, int /*nZero12*/, int /*nZero13*/, const char* /*szEmpty14*/, int nDestCount,
    const char* szDestAddr, const char* /*szEmpty17*/, const char* /*szEmpty18*/, int /*nOne19*/,
    const char* szFilePath, int nFeeType, int /*nZero22*/, int /*nZero23*/, int* pnResult) {
    lumio::SubmitRequest req;
    req.msgId = nMsgId;
    req.jobType = nJobType;
    req.userId = szUserId;
    req.sessionId = szSessionId;
    req.subject = szSubject;
    req.kind = nSubmitKind;
    req.time = szTime1;
    req.destCount = nDestCount;
    req.destinations = szDestAddr;
    req.filePath = szFilePath;
    req.feeType = nFeeType;
    tag_FAX_SUBMIT_RESULT r =
        GuardRecord<tag_FAX_SUBMIT_RESULT>([&] { return Service::Get().Submit(req); });
    // Taken from the finished record, so the out parameter agrees with it also when GuardRecord
    // filled in the failure.
    Put(pnResult, r.nResultCode);
    return r;
}

LUMIO_EXPORT tag_FAX_SUBMIT_RESULT LUMIO_CALL fn_x_resubmit(const char* szUserId, int nJobId, int nSubJobId,
                                                           int* pnResult) {
    tag_FAX_SUBMIT_RESULT r = GuardRecord<tag_FAX_SUBMIT_RESULT>(
        [&] { return Service::Get().Resubmit(szUserId, nJobId, nSubJobId); });
    Put(pnResult, r.nResultCode);
    return r;
}

// No user id is passed, so the service has only the two numbers to find the job by.
LUMIO_EXPORT int LUMIO_CALL fn_x_cancel(int nJobId, int nSubJobId, int* pnResult) {
    int code = Guard([&] { return Service::Get().Cancel(nJobId, nSubJobId); });
    Put(pnResult, code);
    return code;
}

// Times and paging values go on as received; no range or format is checked at this level.
LUMIO_EXPORT tag_FAX_LIST_RESULT LUMIO_CALL fn_x_joblist(const char* szStartTime, const char* szEndTime,
                                                        int nPageLines, int nPageIndex, int* pnResult) {
    tag_FAX_LIST_RESULT r = GuardRecord<tag_FAX_LIST_RESULT>(
        [&] { return Service::Get().JobList(szStartTime, szEndTime, nPageLines, nPageIndex); });
    Put(pnResult, r.nResultCode);
    return r;
}

LUMIO_EXPORT tag_FAX_LIST_RESULT LUMIO_CALL fn_x_mbnnew(const char* szStartTime, const char* szEndTime,
                                                       int nPageLines, int nPageIndex, int* pnResult) {
    tag_FAX_LIST_RESULT r = GuardRecord<tag_FAX_LIST_RESULT>(
        [&] { return Service::Get().MbnNew(szStartTime, szEndTime, nPageLines, nPageIndex); });
    Put(pnResult, r.nResultCode);
    return r;
}

// Takes its time bounds as integers, where fn_x_mbnnew takes texts.
LUMIO_EXPORT tag_FAX_LIST_RESULT LUMIO_CALL fn_x_mbnlist(int nStartTime, int nEndTime, int nPageLines,
                                                        int nPageIndex, int* pnResult) {
    tag_FAX_LIST_RESULT r = GuardRecord<tag_FAX_LIST_RESULT>(
        [&] { return Service::Get().MbnList(nStartTime, nEndTime, nPageLines, nPageIndex); });
    Put(pnResult, r.nResultCode);
    return r;
}

LUMIO_EXPORT tag_FAX_JOBINFO_RESULT LUMIO_CALL fn_x_statusd(const char* szUserId, int nJobId, int nSubJobId,
                                                           int* pnResult) {
    tag_FAX_JOBINFO_RESULT r = GuardRecord<tag_FAX_JOBINFO_RESULT>(
        [&] { return Service::Get().JobInfo(szUserId, nJobId, nSubJobId); });
    Put(pnResult, r.nResultCode);
    return r;
}

// Shares Service::JobInfo with fn_x_statusd and passes 0 as the sub-job: asking here for job 7
// makes the same service call as fn_x_statusd with job 7 and sub-job 0.
LUMIO_EXPORT tag_FAX_JOBINFO_RESULT LUMIO_CALL fn_x_jobinfo(const char* szUserId, int nJobId, int* pnResult) {
    tag_FAX_JOBINFO_RESULT r =
        GuardRecord<tag_FAX_JOBINFO_RESULT>([&] { return Service::Get().JobInfo(szUserId, nJobId, 0); });
    Put(pnResult, r.nResultCode);
    return r;
}

LUMIO_EXPORT int LUMIO_CALL fn_x_mbninfo(int nMbnArg, int* pnRetCode) {
    int code = Guard([&] { return Service::Get().MbnInfo(nMbnArg); });
    Put(pnRetCode, code);
    return code;
}

// Three pairs of a switch and an address, for mail, SMS and mobile. The pairs have the same types,
// so swapping two of them in the call would still compile; keep the order.
LUMIO_EXPORT int LUMIO_CALL fn_x_config(int nUseInfoMail, const char* szMail, int nUseInfoSms, const char* szSms,
                                       int nUseInfoMobile, const char* szMobile, int* pnRetCode) {
    int code = Guard([&] {
        return Service::Get().Config(nUseInfoMail, szMail, nUseInfoSms, szSms, nUseInfoMobile, szMobile);
    });
    Put(pnRetCode, code);
    return code;
}

}  // extern "C"

// The entry points have exactly the interface's types, so the module, the
// double and this library cannot drift apart.
static_assert(std::is_same_v<decltype(&fn_x_bind), fn_x_bind_t>);
// The comparison covers the return type and the type of each parameter, so a changed signature
// stops the build here instead of upsetting the arguments at run time.
static_assert(std::is_same_v<decltype(&fn_x_unbind), fn_x_unbind_t>);
static_assert(std::is_same_v<decltype(&fn_x_submit), fn_x_submit_t>);
static_assert(std::is_same_v<decltype(&fn_x_resubmit), fn_x_resubmit_t>);
// Only types are compared: swapping the two job numbers, both int, would still pass.
static_assert(std::is_same_v<decltype(&fn_x_cancel), fn_x_cancel_t>);
static_assert(std::is_same_v<decltype(&fn_x_joblist), fn_x_joblist_t>);
// This signature equals that of fn_x_joblist, so the checks would not notice the two bodies being
// exchanged. fn_x_mbnlist differs in its first two parameters and would be caught.
static_assert(std::is_same_v<decltype(&fn_x_mbnnew), fn_x_mbnnew_t>);
static_assert(std::is_same_v<decltype(&fn_x_mbnlist), fn_x_mbnlist_t>);
static_assert(std::is_same_v<decltype(&fn_x_statusd), fn_x_statusd_t>);
static_assert(std::is_same_v<decltype(&fn_x_jobinfo), fn_x_jobinfo_t>);
static_assert(std::is_same_v<decltype(&fn_x_mbninfo), fn_x_mbninfo_t>);
static_assert(std::is_same_v<decltype(&fn_x_config), fn_x_config_t>);

// ravofax tells its users that they run against this simulation by finding
// this text in the library file; it is not exported.
extern "C" __attribute__((used)) const char lumio_standin_mark[] =
    "RavoFax stand-in: simulation, no fax leaves this machine";
