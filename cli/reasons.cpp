/*
 * Turns numeric codes into English or Korean words by searching one table from the top. ReasonText
 * does the lookup and falls back to the bare number for a code it doesn't find. ResultCell builds
 * on it for table cells and searches the same table again, to learn whether the words already
 * contain the number. The table and the language choice are function-local statics, set up on
 * first use and kept until the program ends.
 */
#include "reasons.h"

#include "RavoFax.h"
#include "os.h"

namespace cli {

Lang UserLanguage() {
    // The system is asked on the first call only, so a language changed during the run has no
    // effect.
    static const Lang lang = os::KoreanLanguage() ? Lang::Korean : Lang::English;
    return lang;
}

// The first row with a matching code wins, so a second row for the same code would never be found.
// Some rows share their words: "other error" stands in three of them, and only the number tells
// those apart. The Korean literals have to be compiled as UTF-8, because ReasonText hands their
// bytes on unconverted. The returned reference stays valid for the whole run.
const std::vector<Reason>& Reasons() {
    // The Korean texts of the call errors are the module's own messages.
    static const std::vector<Reason> kTable = {
        {kResultDelivered, "delivered", "전송 완료", true},
        {kResultPending, "pending", "전송 대기", true},
        {kResultBusy, "busy", "통화 중", true},
        {kResultNoAnswer, "no answer", "응답 없음", true},
        {kResultInvalidNumber, "invalid number", "잘못된 번호", true},
        {kResultLineError, "line error", "회선 오류", true},
        {kResultPartial, "partial", "일부 전송", true},
        {kResultCancelled, "cancelled", "취소됨", true},
        {RAVOFAX_ERR_SOCKET_WRITE, "socket write error", "소켓 Write Error", false},
        {RAVOFAX_ERR_SERVER_LINK, "link with the server failed", "서버 연동 실패", false},
        {RAVOFAX_ERR_NO_SUBJECT, "no subject", "제목이 없음", false},
        {RAVOFAX_ERR_DATA_LENGTH, "data length error", "데이터 길이 오류", false},
        {RAVOFAX_ERR_ATTACHMENT, "attachment error", "첨부 파일 오류", false},
        {RAVOFAX_ERR_DATA_CHECK, "data check failed", "전송 실패, 데이터 검증 실패", false},
        {RAVOFAX_ERR_QUEUE_FULL, "the service's queue is full", "누보라 서버 큐 풀", false},
        {RAVOFAX_ERR_BALANCE, "out of credit", "잔액 부족", false},
        {RAVOFAX_ERR_SUSPENDED, "account suspended", "일시 정지 상태", false},
        {RAVOFAX_ERR_OTHER, "other error", "기타 에러", false},
        {RAVOFAX_ERR_PASSWORD, "wrong password", "비밀번호 오류", false},
        {RAVOFAX_ERR_NO_DATA, "no such data", "해당 자료 없음", false},
        {RAVOFAX_ERR_FILE_NOT_EXIST, "file does not exist", "파일이 존재 하지 않음", false},
        {RAVOFAX_ERR_NOT_CONNECTED, "not connected to the server", "서버에 연결되지 않음", false},
        {RAVOFAX_ERR_RESOURCES, "resources exhausted", "리소스 부족", false},
        {RAVOFAX_ERR_NIGHT, "night time", "야간", false},
        {RAVOFAX_ERR_AUTH, "user id not accepted", "아이디 인증 오류", false},
        {RAVOFAX_ERR_NO_FILE, "no file", "파일이 없음", false},
        {RAVOFAX_ERR_CUSTOMER_FORMAT, "customer format error", "고객 형식 오류", false},
        {RAVOFAX_ERR_OTHER_34, "other error", "기타 오류", false},
        {RAVOFAX_ERR_DATE, "date error", "일자 오류", false},
        {RAVOFAX_ERR_CALLBACK_NUMBER, "callback number error", "CALLBACK 번호 오류", false},
        {RAVOFAX_ERR_CALLBACK_URL, "callback URL error", "CALLBACK URL 오류", false},
        {RAVOFAX_ERR_TEXT_MESSAGE, "text message error", "문자 메시지 오류", false},
        {RAVOFAX_ERR_UPLOAD, "file upload error", "파일 UPLOAD 오류", false},
        {RAVOFAX_ERR_REPLAY_COUNT, "replay count failure", "재청취 횟수 실패", false},
        {RAVOFAX_ERR_ANNOUNCEMENT_TYPE, "announcement type error", "멘트 타입 오류", false},
        {RAVOFAX_ERR_HEADER_FILE, "header file error", "Header 파일 오류", false},
        {RAVOFAX_ERR_TAIL_FILE, "tail file error", "TAIL 파일 오류", false},
        {RAVOFAX_ERR_SENDER_LINK, "link with the message sender failed", "메시지 전송자 연동 실패", false},
        {RAVOFAX_ERR_OTHER_153, "other error", "기타 오류", false},
        {RAVOFAX_ERR_NOT_LOGGED_IN, "not logged in", "로그인 되어 있지 않음", false},
        {RAVOFAX_ERR_PARAMETER, "parameter error", "파라미터 오류", false},
        {RAVOFAX_ERR_ALREADY_LOGGED_IN, "already logged in", "이미 로그인 되어 있습니다.", false},
        {RAVOFAX_ERR_NOT_INITIALIZED, "the fax client library is not loaded",
         "팩스 라이브러리 초기화가 되어 있지 않습니다.", false},
        {RAVOFAX_ERR_FUNCTION_NOT_FOUND, "a function is missing in the fax client library",
         "팩스 함수를 찾을 수 없습니다.", false},
        {RAVOFAX_ERR_CONF_NOT_FOUND, "lumio.conf not found", "환경 파일을 찾을 수 없습니다.", false},
        {RAVOFAX_ERR_LIB_NOT_FOUND, "lumioCLIB.dll not found", "팩스 라이브러리를 찾을 수 없습니다.", false},
        {RAVOFAX_ERR_LIB_NOT_LOADED, "the fax client library could not be loaded",
         "팩스 라이브러리 로드에 실패하였습니다.", false},
        {RAVOFAX_ERR_OUT_OF_MEMORY, "out of memory", "메모리 부족", false},
        {RAVOFAX_ERR_ALREADY_REGISTERED, "the destination is listed already", "이미 등록되어 있음", false},
    };
    return kTable;
}

std::string ReasonText(int code, Lang lang) {
    for (const Reason& r : Reasons())
        if (r.code == code) return lang == Lang::Korean ? r.korean : r.english;
    // The conditional needs its parentheses, since + binds tighter than ?:. An unknown 999 gives
    // "code 999" in English.
    return (lang == Lang::Korean ? "코드 " : "code ") + std::to_string(code);
}

std::string ResultCell(int code, Lang lang) {
    const std::string words = ReasonText(code, lang);
    // These three results are the ones IsFailedResult doesn't count as failures, and they show
    // words alone. A change to one list probably belongs in the other as well.
    if (code == kResultDelivered || code == kResultPending || code == kResultCancelled) return words;
    // Appends the number only for a code found in the table: 53 gives "invalid number (53)", while
    // an unknown 999 stays "code 999" instead of becoming "code 999 (999)".
    for (const Reason& r : Reasons())
        if (r.code == code) return words + " (" + std::to_string(code) + ")";
    return words;
}

}  // namespace cli
