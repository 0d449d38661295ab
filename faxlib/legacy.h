// The JSON state files that earlier releases of the stand-in kept
// (jobs.json, mailbox.json, settings.json): read once, when a state directory
// gets its database, and moved into it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "faxlib/state.h"

namespace lumio {

struct LegacyState {
    int nextJobId = 1;
    std::vector<Job> jobs;  // with their sub-jobs
    int nextMsgId = 1;
    std::vector<MailItem> items;
    std::map<std::string, AccountState> accounts;
};

enum class LegacyFile { Jobs, Mailbox, Settings };
inline constexpr LegacyFile kLegacyFiles[] = {LegacyFile::Jobs, LegacyFile::Mailbox, LegacyFile::Settings};
const char* LegacyName(LegacyFile which);

// Reads one file's text into its part of `into`. False, with the reason in
// `error` and `into` unchanged, for anything that is not a whole file of the
// expected form: torn, of another shape, an id listed twice.
bool ReadLegacy(LegacyFile which, const std::string& text, LegacyState& into, std::string& error);

}  // namespace lumio
