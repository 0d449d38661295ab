/*
 * Turns INI text into a Config and refuses the whole text at the first entry that does not pass.
 * LoadConf reads the file into memory and hands it to ParseConf, which sends the section named
 * service to ReadService and any other to ReadAccount. Both fill one local Config that reaches the
 * caller only after the last section has passed, so a failure leaves the caller's values as they
 * were. A key that is not given keeps its default.
 */
#include "faxlib/conf.h"

#include <climits>
#include <cstdio>
#include <list>

#define SI_NO_CONVERSION
// The package ships the template bodies behind this switch; they are compiled here.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include "faxlib/file_server.h"

namespace lumio {

namespace {

// Takes digits only, so "-1" and "10ms" are refused, and sets out only on success. Ten characters
// is the length of INT_MAX and keeps the sum well inside a long long: "9999999999" passes the loop
// and is then refused by the range test. Leading zeros count towards the ten.
bool ParseCount(const std::string& text, int& out) {
    if (text.empty() || text.size() > 10) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseFlag(std::string text, bool& out) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (text == "1" || text == "true" || text == "yes" || text == "on") {
        out = true;
        return true;
    }
    if (text == "0" || text == "false" || text == "no" || text == "off") {
        out = false;
        return true;
    }
    return false;
}

// The number stays text: as an integer it would lose a leading zero, such as that of the default
// 0299990000.
bool IsNumber(const std::string& s) {
    if (s.empty() || s.size() > 19) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

class Reader {
public:
    Reader(const std::string& section, std::string& error) : m_section(section), m_error(error) {}

    // Returns false so that a check can read "test || Fail(...)": the message is written only when
    // the test fails, and the expression is the verdict in both cases.
    bool Fail(const std::string& key, const char* why) {
        m_error = "[" + m_section + "] " + key + ": " + why;
        return false;
    }
    bool Count(const std::string& key, const std::string& value, int& out) {
        return ParseCount(value, out) || Fail(key, "not a whole number from 0 to 2147483647");
    }
    bool Flag(const std::string& key, const std::string& value, bool& out) {
        return ParseFlag(value, out) || Fail(key, "not one of true, false, yes, no, on, off, 1, 0");
    }

private:
    std::string m_section;
    // Refers to the caller's string, which must outlive the Reader.
    std::string& m_error;
};

bool ReadService(const CSimpleIniA& ini, const char* section, Config& c, std::string& error) {
    Reader r(section, error);
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(section, keys);
    for (const auto& k : keys) {
        std::string key = k.pItem;
        std::string value = ini.GetValue(section, k.pItem, "");
        bool ok;
        if (key == "state_dir") {
            // The value is stored even when the check fails. That has no effect outside, since
            // ParseConf then drops this Config.
            ok = !value.empty() || r.Fail(key, "empty");
            c.stateDir = value;
        } else if (key == "own_number") {
            ok = IsNumber(value) || r.Fail(key, "not 1 to 19 digits");
            c.ownNumber = value;
        } else if (key == "delivery_delay_ms") {
            ok = r.Count(key, value, c.deliveryDelayMs);
        } else if (key == "page_fee") {
            ok = r.Count(key, value, c.pageFee);
        } else if (key == "starting_balance") {
            ok = r.Count(key, value, c.startingBalance);
        } else if (key == "retry_count") {
            ok = r.Count(key, value, c.retryCount);
        } else if (key == "retry_delay_ms") {
            ok = r.Count(key, value, c.retryDelayMs);
        } else if (key == "seconds_per_page") {
            ok = r.Count(key, value, c.secondsPerPage);
        } else if (key == "reserve_immediate") {
            ok = r.Flag(key, value, c.reserveImmediate);
        } else if (key == "duplicate_results") {
            ok = r.Flag(key, value, c.duplicateResults);
        } else if (key == "inbox_poll_ms") {
            ok = r.Count(key, value, c.inboxPollMs);
        } else if (key == "inbox_max_bytes") {
            ok = r.Count(key, value, c.inboxMaxBytes);
        } else if (key == "file_server") {
            std::string host;
            int port;
            // Host and port are parsed only to check them; the text itself is what is kept.
            ok = value.empty() || ParseLoopbackAddress(value, host, port) ||
                 r.Fail(key, "not a loopback address 127.x.x.x:PORT with a port from 1 to 65535");
            c.fileServer = value;
        } else {
            // A misspelt key would otherwise leave its default in force unnoticed.
            ok = r.Fail(key, "unknown key");
        }
        if (!ok) return false;
    }
    return true;
}

// The section name is only a label; user_id identifies the account and must be present, non-empty
// and unlike that of the accounts read before. The account is appended after its last check, so a
// refused one is not left in the list.
bool ReadAccount(const CSimpleIniA& ini, const char* section, Config& c, std::string& error) {
    Reader r(section, error);
    Account a;
    a.section = section;
    bool haveUser = false;
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(section, keys);
    for (const auto& k : keys) {
        std::string key = k.pItem;
        std::string value = ini.GetValue(section, k.pItem, "");
        bool ok = true;
        if (key == "user_id") {
            a.userId = value;
            haveUser = true;
            ok = !value.empty() || r.Fail(key, "empty");
        } else if (key == "session_id") {
            a.sessionId = value;
        } else if (key == "suspended") {
            ok = r.Flag(key, value, a.suspended);
        } else {
            ok = r.Fail(key, "unknown key");
        }
        if (!ok) return false;
    }
    if (!haveUser) return r.Fail("user_id", "missing");
    if (c.FindAccount(a.userId)) return r.Fail("user_id", "the same user id as another account");
    c.accounts.push_back(a);
    return true;
}

}  // namespace

// The pointer leads into the accounts vector, so adding an account or assigning the Config can
// make it dangle.
const Account* Config::FindAccount(const std::string& userId) const {
    for (const Account& a : accounts)
        if (a.userId == userId) return &a;
    return nullptr;
}

bool ParseConf(const char* data, size_t size, Config& out, std::string& error) {
    CSimpleIniA ini;
    ini.SetUnicode(false);
    ini.SetMultiKey(false);
    // SimpleIni reports errors as negative codes and kinds of success as zero or above, hence the
    // comparison with 0.
    if (ini.LoadData(data, size) < 0) {
        error = "not an INI text";
        return false;
    }
    Config c;
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    // The library lists sections by name; sorting by load order makes the accounts follow the
    // file.
    sections.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto& s : sections) {
        std::string name = s.pItem;
        if (name.empty()) {
            error = "keys before the first section";
            return false;
        }
        // Compares without regard to ASCII case: 'S' is 0x53, and setting bit 0x20 gives 0x73,
        // 's'. The length test comes first and keeps the index inside the name.
        bool service = name.size() == 7;
        for (size_t i = 0; service && i < 7; ++i)
            service = (name[i] | 0x20) == "service"[i];
        bool ok = service ? ReadService(ini, s.pItem, c, error) : ReadAccount(ini, s.pItem, c, error);
        if (!ok) return false;
    }
    out = c;
    return true;
}

ConfLoad LoadConf(const std::string& path, Config& out, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return ConfLoad::Missing;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // fread gives 0 both at the end and on a failure; ferror tells them apart and must be asked
    // before the file is closed.
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        error = "cannot read " + path;
        return ConfLoad::Missing;
    }
    return ParseConf(text.data(), text.size(), out, error) ? ConfLoad::Ok : ConfLoad::Malformed;
}

}  // namespace lumio
