// What the command needs of the operating system: the console, the locale,
// signals, the user's folders, spawning the viewer. os_posix.cpp and
// os_win32.cpp each implement all of it; nothing else in the command
// includes a system header of either side.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cli::os {

enum class Stream { Out, Err };

bool IsTerminal(Stream s);
// Standard output goes to a pipe (another program shows it, at its own pace).
bool IsPipe(Stream s);
// Text for people, in the terminal's encoding.
void WriteText(Stream s, std::string_view utf8);
// Bytes that must stay UTF-8 whatever the terminal (JSON); on a Windows
// console the same characters through the wide API.
void WriteUtf8(Stream s, std::string_view utf8);

// The user's language is Korean (LC_ALL, LC_MESSAGES, LANG, or on Windows
// the user's interface language when none of those is set).
bool KoreanLanguage();

// A variable of the environment as UTF-8; empty when unset.
std::string Env(const char* name);

// Ctrl-C, a terminal's hang-up or a polite kill: handler(exit code) runs on a
// thread of its own (130 for an interrupt, 143 for a termination), never in a
// signal handler. A second signal ends the process at once with its code.
void CatchInterrupts(std::function<void(int)> handler);

// Overwrites the bytes of the listed arguments in the process's own
// argument memory, so the process list no longer shows them (where the
// system allows it).
void HideArguments(int argc, char** argv, const std::vector<std::pair<int, size_t>>& spans);

std::filesystem::path PathOf(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& p);
// The directory the program runs from.
std::string ProgramDir();
// ~ or %USERPROFILE%.
std::string HomeDir();
// Where the per-user settings file lives: $XDG_CONFIG_HOME/ravofax or
// ~/.config/ravofax; %APPDATA%\ravofax.
std::string ConfigDir();
// Where the command keeps what it learnt: $XDG_STATE_HOME/ravofax or
// ~/.local/state/ravofax; %LOCALAPPDATA%\ravofax.
std::string StateDir();
// Others than the owner may read the file (POSIX permissions; false on Windows).
bool ReadableByOthers(const std::string& utf8);

// Everything on standard input, as bytes.
bool ReadStdin(std::string& out);

// Opens the file with the desktop's viewer, or with `viewer` (a program run
// with the file as its one argument, no shell between) when it is given;
// waits for the launcher. False with the reason.
bool OpenInViewer(const std::string& fileUtf8, const std::string& viewerUtf8, std::string& error);

// Local time of t, and the local zone's offset from UTC at t, in seconds.
struct LocalTm {
    int year, month, day, hour, minute, second;  // month 1-12
    long offset;
};
LocalTm LocalTime(long long t);
// The moment of a local time (the zone's rule decides summer time); false
// for a time the zone does not have.
bool FromLocal(int year, int month, int day, int hour, int minute, int second, long long& t);
long long Now();

}  // namespace cli::os
