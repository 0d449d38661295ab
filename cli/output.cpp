#include "cli/output.h"

#include "cli/console.h"
#include "cli/encoding.h"

namespace cli {

void Output::Text(const std::string& utf8) const {
    if (!m_json) Write(Stream::Out, utf8 + "\n");
}

void Output::Record(const JsonObject& obj) const {
    if (m_json) Write(Stream::Out, obj.Str() + "\n");
}

void Output::Warning(const std::string& utf8, JsonObject detail) const {
    if (m_json)
        Write(Stream::Out, detail.Add("type", "warning").Add("message", utf8).Str() + "\n");
    else
        Write(Stream::Err, "ravofax: warning: " + utf8 + "\n");
}

void Output::Error(const Failure& f) const {
    if (m_json) {
        JsonObject o;
        o.Add("type", "error").Add("error", f.what()).Add("exit", f.exit);
        if (f.code != 0 || !f.message.empty()) o.Add("code", f.code).Add("message", f.message);
        if (!f.hint.empty()) o.Add("hint", f.hint);
        Write(Stream::Out, o.Str() + "\n");
        return;
    }
    std::string line = "ravofax: " + std::string(f.what());
    if (f.code != 0 || !f.message.empty())
        line += " (" + std::to_string(f.code) + (f.message.empty() ? "" : " " + f.message) + ")";
    if (!f.hint.empty()) line += "; " + f.hint;
    Write(Stream::Err, line + "\n");
}

bool Output::ProgressShown() const { return !m_json && IsTerminal(Stream::Err); }

void Output::Progress(const std::string& utf8) {
    if (!ProgressShown()) return;
    const int w = DisplayWidth(utf8);
    std::string line = "\r" + utf8;
    // Blanks over what a longer earlier line left, without terminal escapes
    // that an old Windows console would print.
    if (m_progressWidth > w) line.append(static_cast<size_t>(m_progressWidth - w), ' ');
    m_progressWidth = w;
    Write(Stream::Err, line);
}

void Output::EndProgress() {
    if (m_progressWidth >= 0 && ProgressShown()) Write(Stream::Err, "\n");
    m_progressWidth = -1;
}

}  // namespace cli
