// The start of every test of the callbacks and the records they store: the
// module initialised on a full double and logged in, with both kinds of
// event posted to a sink of the test's own.
#pragma once

#include "tests/support/event_sink.h"
#include "tests/support/harness.h"

namespace rt {

class EventsTest : public ::testing::Test {
protected:
    static constexpr unsigned kSendMsg = 0x8001;
    static constexpr unsigned kRecvMsg = 0x8002;

    void SetUp() override {
        ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
        ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
        m->VelomaFaxSendEvent(sink.wnd(), kSendMsg);
        m->VelomaFaxRecvEvent(sink.wnd(), kRecvMsg);
    }

    // The position of the one message posted since the last call, which
    // must be `msg` with a zero wParam; 0 when no single message came.
    RAVOFAX_POS OnePosted(unsigned msg) {
        auto posted = sink.Drain();
        EXPECT_EQ(posted.size(), 1u);
        if (posted.size() != 1) return 0;
        EXPECT_EQ(posted[0].msg, msg);
        EXPECT_EQ(posted[0].wparam, 0u);
        return static_cast<RAVOFAX_POS>(posted[0].lparam);
    }

    LibDir dir;
    Module m;
    EventSink sink;
};

}  // namespace rt
