// The module's two callbacks as a fax client library built the MSVC way may
// call them: from a thread of its own, the stack at any 4-byte offset. Each
// offset must store and announce the same record, byte for byte, as a call
// from an aligned stack. (The exports at every offset: the hosts in hosts/.)
#include <thread>
#include <vector>

#include "tests/hosts/shifted_call.h"
#include "tests/support/events_test.h"

namespace {

uintptr_t U(const char* s) { return reinterpret_cast<uintptr_t>(s); }
template <class F>
const void* Code(F f) {
    return reinterpret_cast<const void*>(f);
}

class StackOffsets : public rt::EventsTest {
protected:
    // A call from a thread of its own, the stack `shift` words off alignment.
    static int OnThread(unsigned shift, const void* fn, const std::vector<uintptr_t>& args) {
        uintptr_t r = 0;
        std::thread t([&] { r = ShiftedCall(shift, fn, static_cast<unsigned>(args.size()), args.data()); });
        t.join();
        return static_cast<int>(r);
    }

    // The stored record at pos, read at the offset, then removed.
    template <class T>
    std::string Take(unsigned shift, const void* read, const void* remove, RAVOFAX_POS pos) {
        rt::Guarded<T> r;
        const uintptr_t args[] = {pos, reinterpret_cast<uintptr_t>(&r.value)};
        EXPECT_EQ(static_cast<int>(ShiftedCall(shift, read, 2, args)), 1);
        EXPECT_TRUE(r.GuardsIntact());
        ShiftedCall(shift, remove, 1, args);
        return rt::Hex(&r.value, sizeof r.value);
    }
};

TEST_F(StackOffsets, TheTrampolineShiftsAsItSays) {
    for (unsigned s = 0; s < SHIFTED_OFFSETS; ++s)
        EXPECT_EQ(ShiftedCall(s, Code(&StackOffsetHere), 0, nullptr), (16 - 4 * s) % 16) << s;
}

TEST_F(StackOffsets, CallbacksStoreTheSameRecordAtEveryOffset) {
    const std::vector<uintptr_t> send = {U("3"), 100, 1, U("0212345678"), 0, U("20261222103000"),
                                         U("20261222103100"), 60, 2, 80, U("F001"), U("R1")};
    const std::vector<uintptr_t> recv = {U("55"), 200, 2, U("0311234567"), 0, U("20261222110000"),
                                         U("20261222110200"), 120, 3, 0, 0, U("IN001"), 9};
    const void* sendCb = Code(dir.control().send_cb);
    const void* recvCb = Code(dir.control().recv_cb);
    const void* readSend = Code(m->VelomaFaxSendDetailInfo);
    const void* rmvSend = Code(m->VelomaFaxRmvSendDetail);
    const void* readRecv = Code(m->VelomaFaxRecvDetailInfo);
    const void* rmvRecv = Code(m->VelomaFaxRmvRecvDetail);

    // The reference: the plain calls of an aligned caller.
    const int sendResult = dir.control().send_cb("3", 100, 1, "0212345678", 0, "20261222103000", "20261222103100",
                                                 60, 2, 80, "F001", "R1");
    const std::string sendRecord = Take<tag_FAX_SEND_DETAIL_INFO>(0, readSend, rmvSend, OnePosted(kSendMsg));
    const int recvResult = dir.control().recv_cb("55", 200, 2, "0311234567", 0, "20261222110000", "20261222110200",
                                                 120, 3, 0, 0, "IN001", 9);
    const std::string recvRecord = Take<tag_FAX_RECV_DETAIL_INFO>(0, readRecv, rmvRecv, OnePosted(kRecvMsg));

    for (unsigned s = 0; s < SHIFTED_OFFSETS; ++s) {
        SCOPED_TRACE(testing::Message() << "offset " << 4 * s);
        EXPECT_EQ(OnThread(s, sendCb, send), sendResult);
        EXPECT_EQ(Take<tag_FAX_SEND_DETAIL_INFO>(s, readSend, rmvSend, OnePosted(kSendMsg)), sendRecord);
        EXPECT_EQ(OnThread(s, recvCb, recv), recvResult);
        EXPECT_EQ(Take<tag_FAX_RECV_DETAIL_INFO>(s, readRecv, rmvRecv, OnePosted(kRecvMsg)), recvRecord);
    }
}

}  // namespace
