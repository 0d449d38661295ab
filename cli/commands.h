// The commands. Each returns the program's exit code or throws a Failure.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "cli/events.h"
#include "cli/host.h"
#include "cli/output.h"

namespace cli {

struct Context {
    CommonOptions common;
    Output* out = nullptr;
    EventWindow* window = nullptr;
    // Set by Ctrl-C, which also wakes the window's wait.
    std::atomic<bool>* interrupted = nullptr;
};

struct SendArgs {
    std::vector<std::string> to;  // NAME=NUMBER
    std::string toFile;
    std::string file;
    std::string subject;
    std::string at;  // YYYYMMDDhhmm: reserve instead of send
    bool wait = false;
    double timeout = 0;  // seconds of --wait; 0: until every destination reported
};
int Send(Context& ctx, const SendArgs& a);

struct ListArgs {
    std::string from, to;  // times as the command line gave them
    int page = 1;          // from 1
    int lines = 20;        // 1 to 32, what one answer of the library holds
    bool all = false;
    bool onlyNew = false;  // inbox --new
};
int Jobs(Context& ctx, const ListArgs& a);
int Inbox(Context& ctx, const ListArgs& a);

int Status(Context& ctx, int job, int subJob, bool haveSubJob);
int Resend(Context& ctx, int job, int subJob);
int Cancel(Context& ctx, int job, int subJob);
int Open(Context& ctx, int mbn);

struct Channel {
    std::string value;
    bool off = false;
};
int Notify(Context& ctx, const Channel& mail, const Channel& sms, const Channel& mobile);

struct WatchArgs {
    int count = 0;       // stop after this many events; 0: until Ctrl-C
    double timeout = 0;  // stop after this many seconds; 0: until Ctrl-C
};
int Watch(Context& ctx, const WatchArgs& a);

}  // namespace cli
