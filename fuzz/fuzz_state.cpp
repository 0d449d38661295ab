// The stand-in's state-file readers over any text. The service writes what
// it dumps and reads it back at its next start, so whatever a reader
// accepts must dump to a text that reads back to the same dump.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "faxlib/state.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

template <class File>
void RoundTrip(const std::string& text, bool (*parse)(const std::string&, File&, std::string&),
               std::string (*dump)(const File&)) {
    File f;
    std::string error;
    if (!parse(text, f, error)) {
        Check(!error.empty());
        return;
    }
    const std::string once = dump(f);
    File again;
    Check(parse(once, again, error));
    Check(dump(again) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: RoundTrip<lumio::JobsFile>(text, lumio::ParseJobs, lumio::DumpJobs); break;
        case 1: RoundTrip<lumio::MailboxFile>(text, lumio::ParseMailbox, lumio::DumpMailbox); break;
        default: RoundTrip<lumio::SettingsFile>(text, lumio::ParseSettings, lumio::DumpSettings); break;
    }
    return 0;
}
