// Compiled with -fexec-charset=CP949: the texts below are readable here and
// reach the host as CP949 bytes.
#include "client/error_table.h"

namespace ravofax {

namespace {

// One row of the lookup: a code and the literal handed out for it.
struct Entry {
    int code;
    const char* message;
};

// Codes are fixed by the interface: add, never renumber.
constexpr Entry kTable[] = {
    {-1, "소켓 Write Error"},
    {0, ""},
    {1, "서버 연동 실패"},
    {2, "제목이 없음"},
    {3, "데이터 길이 오류"},
    {4, "첨부 파일 오류"},
    {5, "전송 실패, 데이터 검증 실패"},
    {6, "누보라 서버 큐 풀"},
    {7, "잔액 부족"},
    {9, "일시 정지 상태"},
    {16, "기타 에러"},
    {17, "비밀번호 오류"},
    {18, "해당 자료 없음"},
    {20, "파일이 존재 하지 않음"},
    {21, "서버에 연결되지 않음"},
    {22, "리소스 부족"},
    {23, "야간"},
    {25, "아이디 인증 오류"},
    {32, "파일이 없음"},
    {33, "고객 형식 오류"},
    {34, "기타 오류"},
    {35, "일자 오류"},
    {36, "CALLBACK 번호 오류"},
    {37, "CALLBACK URL 오류"},
    {38, "문자 메시지 오류"},
    {39, "파일 UPLOAD 오류"},
    {40, "재청취 횟수 실패"},
    {41, "멘트 타입 오류"},
    {48, "Header 파일 오류"},
    {49, "TAIL 파일 오류"},
    {97, "메시지 전송자 연동 실패"},
    {153, "기타 오류"},
    {kErrNotLoggedIn, "로그인 되어 있지 않음"},
    {kErrParameter, "파라미터 오류"},
    {kErrAlreadyLoggedIn, "이미 로그인 되어 있습니다."},
    {kErrNotInitialized, "팩스 라이브러리 초기화가 되어 있지 않습니다."},
    {kErrFunctionNotFound, "팩스 함수를 찾을 수 없습니다.\r\nDLL 파일을 확인해 주세요"},
    {kErrConfNotFound, "환경 파일을 찾을 수 없습니다.\r\nlumio.conf 파일을 확인해 주세요"},
    {kErrLibNotFound, "팩스 라이브러리를 찾을 수 없습니다.\r\nlumio.dll 파일을 확인해 주세요"},
    {kErrLibNotLoaded, "팩스 라이브러리 로드에 실패하였습니다.\r\nlumio.dll 파일을 확인해 주세요"},
    {kErrOutOfMemory, "메모리 부족"},
    {kErrAlreadyRegistered, "이미 등록되어 있음"},
};

// The same text as row 16, so the message alone does not tell an unlisted code from that one.
constexpr const char* kOtherError = "기타 에러";

}  // namespace

// Scans the rows in order and returns the first match, never null. The result points at a string
// literal, so the client can keep the pointer without copying or freeing it.
const char* ErrorMessage(int code) {
    for (const Entry& e : kTable)
        if (e.code == code) return e.message;
    // Reached by codes without a row, such as 8. Code 0 has its own empty text and so does not end
    // up here.
    return kOtherError;
}

}  // namespace ravofax
