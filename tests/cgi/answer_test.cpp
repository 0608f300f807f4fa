#include <gtest/gtest.h>

#include <string>

#include "configure/cgi_answer.h"
#include "configure/http_answer.h"

namespace {

const std::string kOkHead = "HTTP/1.1 200 OK\r\nContent-Type:text/html\r\n\r\n";

TEST(IsAcceptedAnswer, SearchesTheReceivedTextExactly) {
    const std::pair<std::string, bool> cases[] = {
        {kOkHead + "var ip=\"1.2.3.4\";\r\n", true},
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", false},  // blank after the colon
        {"HTTP/1.1 200 OK\r\ncontent-type:text/html\r\n\r\n", false},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false},
        {"HTTP/1.1 404 Not Found\r\nContent-Type:text/html\r\n\r\n", false},
        {kOkHead + "[Error]camera busy.\r\n", false},
        {kOkHead + "var a=1;\r\n[Succeed]\r\n[Error]", false},
        {"HTTP/1.1 200 ok\r\nContent-Type:text/html\r\n\r\n", false},
        // A zero byte does not end the text: "[Error]" behind it still counts.
        {kOkHead + std::string("x\0[Error]", 9), false},
        {std::string("HTTP/1.1 \0", 10) + "200 OK\r\nContent-Type:text/html\r\n\r\n", true},
    };
    for (const auto& [answer, accepted] : cases)
        EXPECT_EQ(IsAcceptedAnswer(answer), accepted) << answer;
}

TEST(HttpAnswer, StatusCodeAndHeaders) {
    EXPECT_EQ(StatusCode("HTTP/1.1 401 Unauthorized\r\n"), 401);
    EXPECT_EQ(StatusCode("HTTP/1.0 200 OK"), 200);
    EXPECT_EQ(StatusCode("HTTP/1.1 20"), 0);
    EXPECT_EQ(StatusCode("var ip=1;"), 0);
    EXPECT_EQ(StatusCode(""), 0);

    const std::string answer =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"a\"\r\n"
        "www-authenticate:\tDigest realm=\"b\"  \r\nX: y\r\n\r\nWWW-Authenticate: body\r\n";
    EXPECT_EQ(HeaderValues(answer, "WWW-Authenticate"),
              (std::vector<std::string_view>{"Basic realm=\"a\"", "Digest realm=\"b\""}));
    EXPECT_TRUE(HeaderValues("HTTP/1.1 200 OK", "X").empty());
}

TEST(HttpAnswer, FindsTheBodyAlsoWhenItsEmptyLineArrivesInPieces) {
    EXPECT_EQ(FindBodyStart("HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody"), 25u);
    EXPECT_EQ(FindBodyStart("HTTP/1.1 200 OK\nA: b\n\nbody"), 22u);
    EXPECT_EQ(FindBodyStart("HTTP/1.1 200 OK\r\nA: b\r\n"), std::string::npos);

    const std::string answer = "HTTP/1.1 200 OK\r\n\r\nx";
    for (std::size_t cut = 0; cut <= answer.size(); ++cut) {
        const std::size_t first = FindBodyStart(answer.substr(0, cut));
        const std::size_t found = first != std::string::npos ? first : FindBodyStart(answer, cut);
        EXPECT_EQ(found, 19u) << cut;
    }
}

TEST(HttpAnswer, LengthTable) {
    const std::string chunkedHead =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 1\r\n\r\n";
    const std::pair<std::string, AnswerLength> cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n", AnswerLength::kIncomplete},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabc", AnswerLength::kIncomplete},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd", AnswerLength::kComplete},
        {"HTTP/1.1 200 OK\ncontent-length:4\n\nabcd", AnswerLength::kComplete},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", AnswerLength::kComplete},
        {"HTTP/1.1 200 OK\r\nContent-Length: four\r\n\r\nabcd", AnswerLength::kUntilClose},
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabcd", AnswerLength::kUntilClose},
        {chunkedHead + "4\r\nabcd\r\n", AnswerLength::kIncomplete},
        {chunkedHead + "4\r\nabcd\r\n0\r\n", AnswerLength::kIncomplete},
        {chunkedHead + "4\r\nabcd\r\n0\r\n\r\n", AnswerLength::kComplete},
        {chunkedHead + "4;x=y\r\nabcd\r\n0\r\nTrailer: t\r\n\r\n", AnswerLength::kComplete},
        {chunkedHead + "A\nabcdefghij\n0\n\n", AnswerLength::kComplete},
        {chunkedHead + "2\r\nabcd\r\n0\r\n\r\n", AnswerLength::kIncomplete},  // not chunked
        {chunkedHead + "zz\r\n", AnswerLength::kIncomplete},
    };
    for (const auto& [answer, expected] : cases)
        EXPECT_EQ(CheckLength(answer, FindBodyStart(answer)), expected) << answer;
}

TEST(HttpAnswer, BodyIsDechunked) {
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n";
    EXPECT_EQ(AnswerBody(head + "5\r\nvar a\r\n6;ext\r\n=\"1\";\n\r\n0\r\n\r\n"), "var a=\"1\";\n");
    EXPECT_EQ(AnswerBody(head + "5\r\nvar a\r\n6\r\n=\"1"), "var a=\"1");  // as far as it came
    EXPECT_EQ(AnswerBody("HTTP/1.1 200 OK\r\n\r\nvar a=1;"), "var a=1;");
    EXPECT_EQ(AnswerBody("var a=1;\r\n"), "var a=1;\r\n");  // no head at all
}

TEST(AnswerValues, ReadsTheCameraFormatAndItsVariations) {
    struct Case {
        const char* body;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"var ip=\"192.168.1.2\";\r\n", "ip", "192.168.1.2"},
        {"var dnsstat=1;\r\n", "dnsstat", "1"},
        {"wessid[3]=\"home\";\r\n", "wessid[3]", "home"},
        {"var ip = \"1.2.3.4\" ;  \r\n", "ip", "1.2.3.4"},
        {"  var\tip\t=\t'1.2.3.4';\r\n", "ip", "1.2.3.4"},
        {"var ip=1.2.3.4;\n", "ip", "1.2.3.4"},
        {"var a=0;\rvar ip=\"x\";\rvar b=1;", "ip", "x"},
        {"var ip=\"x\"\r\nvar b=1;\r\n", "ip", "x"},  // no ';' before the line end
        {"ip=\"x\";", "ip", "x"},                     // no "var", last line ends in ';'
        {"var ip=\"x\"", "ip", ""},                   // the last line was cut off
        {"var ip=\"1.2.3.", "ip", ""},
        {"var ip=\"first\";\r\nvar ip=\"second\";\r\n", "ip", "first"},
        {"var ip=\"\";\r\n", "ip", ""},
        {"var ip=\";\r\n", "ip", ""},  // a single quote character
        {"var ip=\"a;b\";\r\n", "ip", "a;b"},
        {"var ip='x\";\r\n", "ip", "'x\""},  // quotes that do not match stay
        {"var ip=\"x\";;\r\n", "ip", "\"x\";"},
        {"var IP=\"x\";\r\n", "ip", ""},  // names match exactly
        {"var myip=\"x\";\r\nvar ip=\"y\";\r\n", "ip", "y"},
        {"variable=5;\r\n", "variable", "5"},
        {"var ssid=\"a = b\";\r\n", "ssid", "a = b"},
        // A camera that wrote a stored '"' unescaped: the line stays one value, and neither it
        // nor a later line can forge a name the line seems to assign.
        {"var wf_ssid=\"a\";var wf_key=\"forged\";\r\nvar wf_key=\"real\";\r\n", "wf_key", "real"},
        {"var wf_ssid=\"a\";var wf_key=\"forged\";\r\n", "wf_ssid", "a\";var wf_key=\"forged"},
        {"var wf_ssid=\"\";var x=\"1\";\r\n", "x", ""},
        {"[Succeed]set ok.\r\n", "ip", ""},
        {"", "ip", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AnswerValues(c.body).Text(c.name), c.value) << c.body;
}

TEST(AnswerValues, NumbersReadLikeAtoi) {
    const std::pair<const char*, int> cases[] = {
        {"var n=1;", 1},    {"var n=\"1\";", 1}, {"var n=' 1 ';", 1},
        {"var n=-3;", -3},  {"var n=+7;", 7},    {"var n=12ab;", 12},
        {"var n=abc;", 0},  {"var n=;", 0},      {"var m=4;", 0},
        {"var n=\"\";", 0}, {"var n=0x10;", 0},  {"var n=99999999999;", 2147483647},
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(AnswerValues(body).Number("n"), expected) << body;
}

}  // namespace
