// The last-error pair: every code of the table through the real exports,
// and the module's table held to the codes RavoFax.h names.
#include <map>
#include <string>

#include "client/error_table.h"
#include "tests/support/harness.h"

namespace {

struct ErrorRow {
    int code;
    const char* message;  // CP949 bytes
};

// Expected bytes, encoded independently of the module's source.
const ErrorRow kTable[] = {
    {-1, "\xbc\xd2\xc4\xcf Write Error"},  // 소켓 Write Error
    {0, ""},  // 
    {1, "\xbc\xad\xb9\xf6 \xbf\xac\xb5\xbf \xbd\xc7\xc6\xd0"},  // 서버 연동 실패
    {2, "\xc1\xa6\xb8\xf1\xc0\xcc \xbe\xf8\xc0\xbd"},  // 제목이 없음
    {3, "\xb5\xa5\xc0\xcc\xc5\xcd \xb1\xe6\xc0\xcc \xbf\xc0\xb7\xf9"},  // 데이터 길이 오류
    {4, "\xc3\xb7\xba\xce \xc6\xc4\xc0\xcf \xbf\xc0\xb7\xf9"},  // 첨부 파일 오류
    {5, "\xc0\xfc\xbc\xdb \xbd\xc7\xc6\xd0, \xb5\xa5\xc0\xcc\xc5\xcd \xb0\xcb\xc1\xf5 \xbd\xc7\xc6\xd0"},  // 전송 실패, 데이터 검증 실패
    {6, "\xb4\xa9\xba\xb8\xb6\xf3 \xbc\xad\xb9\xf6 \xc5\xa5 \xc7\xae"},  // 누보라 서버 큐 풀
    {7, "\xc0\xdc\xbe\xd7 \xba\xce\xc1\xb7"},  // 잔액 부족
    {9, "\xc0\xcf\xbd\xc3 \xc1\xa4\xc1\xf6 \xbb\xf3\xc5\xc2"},  // 일시 정지 상태
    {16, "\xb1\xe2\xc5\xb8 \xbf\xa1\xb7\xaf"},  // 기타 에러
    {17, "\xba\xf1\xb9\xd0\xb9\xf8\xc8\xa3 \xbf\xc0\xb7\xf9"},  // 비밀번호 오류
    {18, "\xc7\xd8\xb4\xe7 \xc0\xda\xb7\xe1 \xbe\xf8\xc0\xbd"},  // 해당 자료 없음
    {20, "\xc6\xc4\xc0\xcf\xc0\xcc \xc1\xb8\xc0\xe7 \xc7\xcf\xc1\xf6 \xbe\xca\xc0\xbd"},  // 파일이 존재 하지 않음
    {21, "\xbc\xad\xb9\xf6\xbf\xa1 \xbf\xac\xb0\xe1\xb5\xc7\xc1\xf6 \xbe\xca\xc0\xbd"},  // 서버에 연결되지 않음
    {22, "\xb8\xae\xbc\xd2\xbd\xba \xba\xce\xc1\xb7"},  // 리소스 부족
    {23, "\xbe\xdf\xb0\xa3"},  // 야간
    {25, "\xbe\xc6\xc0\xcc\xb5\xf0 \xc0\xce\xc1\xf5 \xbf\xc0\xb7\xf9"},  // 아이디 인증 오류
    {32, "\xc6\xc4\xc0\xcf\xc0\xcc \xbe\xf8\xc0\xbd"},  // 파일이 없음
    {33, "\xb0\xed\xb0\xb4 \xc7\xfc\xbd\xc4 \xbf\xc0\xb7\xf9"},  // 고객 형식 오류
    {34, "\xb1\xe2\xc5\xb8 \xbf\xc0\xb7\xf9"},  // 기타 오류
    {35, "\xc0\xcf\xc0\xda \xbf\xc0\xb7\xf9"},  // 일자 오류
    {36, "CALLBACK \xb9\xf8\xc8\xa3 \xbf\xc0\xb7\xf9"},  // CALLBACK 번호 오류
    {37, "CALLBACK URL \xbf\xc0\xb7\xf9"},  // CALLBACK URL 오류
    {38, "\xb9\xae\xc0\xda \xb8\xde\xbd\xc3\xc1\xf6 \xbf\xc0\xb7\xf9"},  // 문자 메시지 오류
    {39, "\xc6\xc4\xc0\xcf UPLOAD \xbf\xc0\xb7\xf9"},  // 파일 UPLOAD 오류
    {40, "\xc0\xe7\xc3\xbb\xc3\xeb \xc8\xbd\xbc\xf6 \xbd\xc7\xc6\xd0"},  // 재청취 횟수 실패
    {41, "\xb8\xe0\xc6\xae \xc5\xb8\xc0\xd4 \xbf\xc0\xb7\xf9"},  // 멘트 타입 오류
    {48, "Header \xc6\xc4\xc0\xcf \xbf\xc0\xb7\xf9"},  // Header 파일 오류
    {49, "TAIL \xc6\xc4\xc0\xcf \xbf\xc0\xb7\xf9"},  // TAIL 파일 오류
    {97, "\xb8\xde\xbd\xc3\xc1\xf6 \xc0\xfc\xbc\xdb\xc0\xda \xbf\xac\xb5\xbf \xbd\xc7\xc6\xd0"},  // 메시지 전송자 연동 실패
    {153, "\xb1\xe2\xc5\xb8 \xbf\xc0\xb7\xf9"},  // 기타 오류
    {3500, "\xb7\xce\xb1\xd7\xc0\xce \xb5\xc7\xbe\xee \xc0\xd6\xc1\xf6 \xbe\xca\xc0\xbd"},  // 로그인 되어 있지 않음
    {3501, "\xc6\xc4\xb6\xf3\xb9\xcc\xc5\xcd \xbf\xc0\xb7\xf9"},  // 파라미터 오류
    {3502, "\xc0\xcc\xb9\xcc \xb7\xce\xb1\xd7\xc0\xce \xb5\xc7\xbe\xee \xc0\xd6\xbd\xc0\xb4\xcf\xb4\xd9."},  // 이미 로그인 되어 있습니다.
    {3600, "\xc6\xd1\xbd\xba \xb6\xf3\xc0\xcc\xba\xea\xb7\xaf\xb8\xae \xc3\xca\xb1\xe2\xc8\xad\xb0\xa1 \xb5\xc7\xbe\xee \xc0\xd6\xc1\xf6 \xbe\xca\xbd\xc0\xb4\xcf\xb4\xd9."},  // 팩스 라이브러리 초기화가 되어 있지 않습니다.
    {3601, "\xc6\xd1\xbd\xba \xc7\xd4\xbc\xf6\xb8\xa6 \xc3\xa3\xc0\xbb \xbc\xf6 \xbe\xf8\xbd\xc0\xb4\xcf\xb4\xd9.\x0d\x0a""DLL \xc6\xc4\xc0\xcf\xc0\xbb \xc8\xae\xc0\xce\xc7\xd8 \xc1\xd6\xbc\xbc\xbf\xe4"},  // 팩스 함수를 찾을 수 없습니다.\r\nDLL 파일을 확인해 주세요
    {3602, "\xc8\xaf\xb0\xe6 \xc6\xc4\xc0\xcf\xc0\xbb \xc3\xa3\xc0\xbb \xbc\xf6 \xbe\xf8\xbd\xc0\xb4\xcf\xb4\xd9.\x0d\x0alumio.conf \xc6\xc4\xc0\xcf\xc0\xbb \xc8\xae\xc0\xce\xc7\xd8 \xc1\xd6\xbc\xbc\xbf\xe4"},  // 환경 파일을 찾을 수 없습니다.\r\nlumio.conf 파일을 확인해 주세요
    {3603, "\xc6\xd1\xbd\xba \xb6\xf3\xc0\xcc\xba\xea\xb7\xaf\xb8\xae\xb8\xa6 \xc3\xa3\xc0\xbb \xbc\xf6 \xbe\xf8\xbd\xc0\xb4\xcf\xb4\xd9.\x0d\x0alumio.dll \xc6\xc4\xc0\xcf\xc0\xbb \xc8\xae\xc0\xce\xc7\xd8 \xc1\xd6\xbc\xbc\xbf\xe4"},  // 팩스 라이브러리를 찾을 수 없습니다.\r\nlumio.dll 파일을 확인해 주세요
    {3604, "\xc6\xd1\xbd\xba \xb6\xf3\xc0\xcc\xba\xea\xb7\xaf\xb8\xae \xb7\xce\xb5\xe5\xbf\xa1 \xbd\xc7\xc6\xd0\xc7\xcf\xbf\xb4\xbd\xc0\xb4\xcf\xb4\xd9.\x0d\x0alumio.dll \xc6\xc4\xc0\xcf\xc0\xbb \xc8\xae\xc0\xce\xc7\xd8 \xc1\xd6\xbc\xbc\xbf\xe4"},  // 팩스 라이브러리 로드에 실패하였습니다.\r\nlumio.dll 파일을 확인해 주세요
    {3605, "\xb8\xde\xb8\xf0\xb8\xae \xba\xce\xc1\xb7"},  // 메모리 부족
    {3700, "\xc0\xcc\xb9\xcc \xb5\xee\xb7\xcf\xb5\xc7\xbe\xee \xc0\xd6\xc0\xbd"},  // 이미 등록되어 있음
    // Codes outside the table share the text of 16.
    {8, "\xb1\xe2\xc5\xb8 \xbf\xa1\xb7\xaf"},
    {5000, "\xb1\xe2\xc5\xb8 \xbf\xa1\xb7\xaf"},
    {-2, "\xb1\xe2\xc5\xb8 \xbf\xa1\xb7\xaf"},
    {3503, "\xb1\xe2\xc5\xb8 \xbf\xa1\xb7\xaf"},
};

TEST(ErrorTable, EveryCodeReadsBackItsMessage) {
    rt::Module m;
    rt::LibDir dir;
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    for (const ErrorRow& row : kTable) {
        SCOPED_TRACE(row.code);
        // The library's bind result becomes the last error unchanged.
        dir.control().script[TD_BIND].result_int = row.code;
        m->VelomaFaxLogin(0, 0, "user", "session");
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), row.code);
        const char* msg = m->VelomaFaxLastErrorMsg();
        ASSERT_NE(msg, nullptr);
        EXPECT_EQ(rt::Hex(msg, strlen(msg)), rt::Hex(row.message, strlen(row.message)));
        if (row.code == 1) m->VelomaFaxLogout();
    }
}

// Every code the header names, as the build read it from the header.
struct NamedCode {
    int code;
    const char* name;
};
const NamedCode kNamed[] = {
#define X(name) {name, #name},
#include "error_names.inc"
#undef X
};

// The module's table is built from the header's names: a code named there
// without its own row, or a row under a name the header lacks, fails here.
// What each code's message is, the walk through the exports above holds;
// here only that no named code but RAVOFAX_ERR_OTHER has the text that
// unknown codes share.
TEST(ErrorTable, EveryNamedCodeHasItsOwnRow) {
    const auto table = ravofax::ErrorTable();
    EXPECT_EQ(table.size(), std::size(kNamed));
    std::map<int, std::string> expected;
    for (const ErrorRow& row : kTable) expected.emplace(row.code, row.message);
    const std::string shared = expected.at(RAVOFAX_ERR_OTHER);
    for (const NamedCode& n : kNamed) {
        SCOPED_TRACE(n.name);
        ASSERT_EQ(expected.count(n.code), 1u);
        if (n.code != RAVOFAX_ERR_OTHER) {
            EXPECT_NE(expected.at(n.code), shared);
        }
        size_t rows = 0;
        for (const ravofax::ErrorEntry& e : table)
            if (e.code == n.code) {
                ++rows;
                EXPECT_STREQ(e.name, n.name);
            }
        EXPECT_EQ(rows, 1u);
    }
}

TEST(ErrorTable, TwoLineMessagesBreakWithCrLf) {
    rt::Module m;
    rt::LibDir noConf(rt::Double::Full, false);
    EXPECT_EQ(m->VelomaFaxInit(noConf.path().c_str()), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_CONF_NOT_FOUND);
    std::string msg = m->VelomaFaxLastErrorMsg();
    size_t br = msg.find('\r');
    ASSERT_NE(br, std::string::npos);
    EXPECT_EQ(msg[br + 1], '\n');
    EXPECT_EQ(msg.substr(br + 2), "lumio.conf \xc6\xc4\xc0\xcf\xc0\xbb \xc8\xae\xc0\xce\xc7\xd8 \xc1\xd6\xbc\xbc\xbf\xe4");
}

}  // namespace
