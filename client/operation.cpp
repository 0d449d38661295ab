/*
 * Runs the common steps around a library call. The constructor clears the last error and makes the
 * checks, FindEntry looks up the function, and Result stores the code that came back.
 */
#include "client/operation.h"

namespace ravofax {

Operation::Operation(CVelomaFaxClient& client, const OperationTexts& texts, bool argsPresent, int line)
    : m_client(client), m_texts(texts), m_log(texts.name) {
    m_client.SetLastErrorCode(RAVOFAX_OK);
    m_log(LogFormat<>(CheckedFormat<>(""), line));
    // The && chain stops at the first refusal, so only that check's code and line are recorded.
    m_admitted = Check(m_client.FaxLib() != nullptr, texts.notInit, RAVOFAX_ERR_NOT_INITIALIZED, line) &&
                 Check(argsPresent, texts.argMissing, RAVOFAX_ERR_PARAMETER, line) &&
                 Check(m_client.IsLoggedIn(), texts.notLogin, RAVOFAX_ERR_NOT_LOGGED_IN, line);
}

bool Operation::Check(bool passed, const CheckedFormat<>& text, int code, int line) const {
    // A null text skips the check even when its condition failed.
    if (passed || !text) return true;
    if (*text.text()) m_log(LogFormat<>(text, line));
    m_client.SetLastErrorCode(code);
    return false;
}

void* Operation::FindEntry(int line) const {
    void* fn = platform::FindSymbol(m_client.FaxLib(), m_texts.entry);
    if (!fn) {
        m_log(LogFormat<>(m_texts.notFound, line));
        m_client.SetLastErrorCode(RAVOFAX_ERR_FUNCTION_NOT_FOUND);
    }
    return fn;
}

bool Operation::Result(int code, bool ok, int line) const {
    // The code is stored whether or not ok is true.
    m_client.SetLastErrorCode(code);
    m_log(LogFormat<int>(m_texts.result, line), code);
    if (!ok) m_log(LogFormat<>(m_texts.fail, line));
    return ok;
}

}  // namespace ravofax
