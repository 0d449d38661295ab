/*
 * Splits what the command says by mode and stream. In JSON mode warnings and errors become records
 * on standard output; otherwise they are prefixed lines on standard error, and Text is the one
 * that writes to standard output. The quiet flag silences Notice alone. Progress and EndProgress
 * share m_progressWidth, where -1 means that no progress line is open.
 */
#include "output.h"

#include "encoding.h"
#include "os.h"

namespace cli {

using os::Stream;

void Output::Text(const std::string& utf8) const {
    if (!m_json) os::WriteText(Stream::Out, utf8 + "\n");
}

void Output::Record(const JsonObject& obj) const {
    if (m_json) os::WriteUtf8(Stream::Out, obj.Str() + "\n");
}

namespace {
JsonObject& TextOrNull(JsonObject& o, const char* key, const std::string& v) {
    return v.empty() ? o.AddNull(key) : o.Add(key, v);
}
}  // namespace

void Output::Warning(const std::string& utf8, const About& about) const {
    if (!m_json) {
        os::WriteText(Stream::Err, "ravofax: warning: " + utf8 + "\n");
        return;
    }
    JsonObject o;
    o.Add("type", "warning").Add("message", utf8);
    TextOrNull(o, "name", about.name);
    TextOrNull(o, "number", about.number);
    if (about.line > 0)
        o.Add("line", about.line);
    else
        o.AddNull("line");
    Record(o);
}

void Output::Notice(const std::string& utf8) const {
    if (!m_quiet) os::WriteText(Stream::Err, "ravofax: " + utf8 + "\n");
}

void Output::Error(const Failure& f) const {
    if (m_json) {
        JsonObject o;
        o.Add("type", "error").Add("error", f.what()).Add("exit", f.exit);
        // A code of 0 with a message still counts as the module's answer and is written as 0; null
        // needs both to be absent.
        if (f.code != 0 || !f.message.empty())
            o.Add("code", f.code);
        else
            o.AddNull("code");
        TextOrNull(o, "message", f.message);
        TextOrNull(o, "hint", f.hint);
        os::WriteUtf8(Stream::Out, o.Str() + "\n");
        return;
    }
    std::string line = "ravofax: " + std::string(f.what());
    // Code 7 with message "busy" appends " (7 busy)", and without a message " (7)".
    if (f.code != 0 || !f.message.empty())
        line += " (" + std::to_string(f.code) + (f.message.empty() ? "" : " " + f.message) + ")";
    if (!f.hint.empty()) line += "; " + f.hint;
    os::WriteText(Stream::Err, line + "\n");
}

bool Output::ProgressShown() const {
    return !m_json && os::IsTerminal(Stream::Err) && !os::IsPipe(Stream::Out);
}

void Output::Progress(const std::string& utf8) {
    if (!ProgressShown()) return;
    const int w = DisplayWidth(utf8);
    std::string line = "\r" + utf8;
    // Blanks over what a longer earlier line left, without terminal escapes
    // that an old Windows console would print.
    if (m_progressWidth > w) line.append(static_cast<size_t>(m_progressWidth - w), ' ');
    // Keeps the width of the text without its padding: after 20 columns, a text of 14 gets 6
    // blanks and 14 is stored, as the rest is blank already.
    m_progressWidth = w;
    os::WriteText(Stream::Err, line);
}

void Output::EndProgress() {
    // Width 0 is an open line too, hence >= 0; a second call prints nothing.
    if (m_progressWidth >= 0 && ProgressShown()) os::WriteText(Stream::Err, "\n");
    m_progressWidth = -1;
}

}  // namespace cli
