/*
 * Checks the parts that interpret a camera's HTTP answer: acceptance of a CGI reply, status and
 * header extraction, locating the body, the incremental AnswerReader that decodes Content-Length
 * and chunked bodies, and the parser of var name=value lines. Answers are given whole or split
 * into pieces to show that results do not depend on how the bytes arrive. One test counts the
 * bytes the reader examines to bound its work as answers grow.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "configure/cgi_answer.h"
#include "http/http_answer.h"

namespace {

// The exact head the cameras send, with no blank after the colon; later cases append bodies to it.
const std::string kOkHead = "HTTP/1.1 200 OK\r\nContent-Type:text/html\r\n\r\n";

// An answer passes when its status is 200 and a Content-Type header in the head is text/html,
// parameters after a semicolon allowed. Any [Error], even behind a zero byte, fails it, as does a
// gzip or deflate Content-Encoding. The literal texts 200 OK and Content-Type:text/html found
// anywhere also pass, which is why the three cases without a proper head are accepted.
TEST(IsAcceptedAnswer, ReadsStatusAndContentTypeAsHttpWritesThem) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::pair<std::string, bool> cases[] = {
        {kOkHead + "var ip=\"1.2.3.4\";\r\n", true},
        // The forms HTTP allows beside the cameras' own.
        {ok + "Content-Type: text/html\r\n\r\n", true},
        {ok + "content-type:text/html\r\n\r\n", true},
        {ok + "CONTENT-TYPE:\t TEXT/HTML \t\r\n\r\n", true},
        {ok + "Content-Type: text/html; charset=UTF-8\r\n\r\n", true},
        {ok + "Content-Type: Text/Html ;charset=\"gb2312\"\r\n\r\n", true},
        {ok + "Server: x\nContent-Type: text/html\n\nvar a=1;\n", true},  // LF line ends
        {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n", true},
        {"HTTP/1.1 200 ok\r\nContent-Type:text/html\r\n\r\n", true},
        {"HTTP/1.1 200 Fine\r\nContent-Type: text/html\r\n\r\n", true},
        {"HTTP/1.1 200 \r\nContent-Type: text/html\r\n\r\n", true},
        {ok + "Content-Type: text/plain\r\nContent-Type: text/html\r\n\r\n", true},
        {ok + "Content-Encoding: identity\r\nContent-Type: text/html\r\n\r\n", true},
        // What passed before passes still: the texts anywhere in what arrived.
        {std::string("HTTP/1.1 \0", 10) + "200 OK\r\nContent-Type:text/html\r\n\r\n", true},
        {"200 OK\r\nContent-Type:text/html\r\n", true},
        {ok + "X: y\r\n\r\nContent-Type:text/html", true},
        // Not a success, not HTML, or an error in it.
        {ok + "Content-Length: 0\r\n\r\n", false},
        {ok + "Content-Type: text/htmlx\r\n\r\n", false},
        {ok + "Content-Type: text/plain; x=text/html\r\n\r\n", false},
        {ok + "Content-Type : text/html\r\n\r\n", false},  // no blank before the colon
        {ok + "X-Content-Type: text/html\r\n\r\n", false},
        {ok + "\r\nContent-Type: text/html\r\n", false},  // in the body, not the head
        {"HTTP/1.1 404 Not Found\r\nContent-Type:text/html\r\n\r\n", false},
        {"HTTP/1.1 2000 OK\r\nContent-Type: text/html\r\n\r\n", false},
        {"HTTP/1.1 201 Created\r\nContent-Type: text/html\r\n\r\n", false},
        {"XHTTP/1.1 200 Fine\r\nContent-Type: text/html\r\n\r\n", false},
        {kOkHead + "[Error]camera busy.\r\n", false},
        {kOkHead + "var a=1;\r\n[Succeed]\r\n[Error]", false},
        {ok + "Content-Type: text/html; charset=utf-8\r\n\r\n[Error]bad parameter.\r\n", false},
        // A zero byte does not end the text: "[Error]" behind it still counts.
        {kOkHead + std::string("x\0[Error]", 9), false},
        // A compressed body could hide its "[Error]".
        {ok + "Content-Type: text/html\r\nContent-Encoding: gzip\r\n\r\n\x1f\x8b", false},
        {ok + "content-encoding: Deflate\r\nContent-Type:text/html\r\n\r\n", false},
    };
    for (const auto& [answer, accepted] : cases)
        EXPECT_EQ(IsAcceptedAnswer(answer), accepted) << answer;
}

// StatusCode needs exactly three digits after the version and a space; two digits, four digits or
// no status line give 0. HeaderValues matches names without regard to case, trims blanks and tabs
// around each value and stops at the empty line, so the copy in the body is not returned.
TEST(HttpAnswer, StatusCodeAndHeaders) {
    EXPECT_EQ(StatusCode("HTTP/1.1 401 Unauthorized\r\n"), 401);
    EXPECT_EQ(StatusCode("HTTP/1.0 200 OK"), 200);
    EXPECT_EQ(StatusCode("HTTP/1.1 20"), 0);
    EXPECT_EQ(StatusCode("HTTP/1.1 2000 OK"), 0);
    EXPECT_EQ(StatusCode("HTTP/1.1 200"), 200);
    EXPECT_EQ(StatusCode("var ip=1;"), 0);
    EXPECT_EQ(StatusCode(""), 0);

    const std::string answer =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"a\"\r\n"
        "www-authenticate:\tDigest realm=\"b\"  \r\nX: y\r\n\r\nWWW-Authenticate: body\r\n";
    // The result holds string_views into answer, which is why answer stays a named string that
    // outlives the comparison.
    EXPECT_EQ(HeaderValues(answer, "WWW-Authenticate"),
              (std::vector<std::string_view>{"Basic realm=\"a\"", "Digest realm=\"b\""}));
    EXPECT_TRUE(HeaderValues("HTTP/1.1 200 OK", "X").empty());
}

TEST(HttpAnswer, FindsTheBodyAlsoWhenItsEmptyLineArrivesInPieces) {
    EXPECT_EQ(FindBodyStart("HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody"), 25u);
    EXPECT_EQ(FindBodyStart("HTTP/1.1 200 OK\nA: b\n\nbody"), 22u);
    EXPECT_EQ(FindBodyStart("HTTP/1.1 200 OK\r\nA: b\r\n"), std::string::npos);

    // The answer is cut at every position; when the first part holds no empty line, the search is
    // resumed on the whole answer from the cut and must still find 19. At cut 18 the first part
    // ends in CR LF CR, so the resumed search has to take in bytes before position 18.
    const std::string answer = "HTTP/1.1 200 OK\r\n\r\nx";
    for (std::size_t cut = 0; cut <= answer.size(); ++cut) {
        const std::size_t first = FindBodyStart(answer.substr(0, cut));
        const std::size_t found = first != std::string::npos ? first : FindBodyStart(answer, cut);
        EXPECT_EQ(found, 19u) << cut;
    }
}

// The last piece may be shorter. size must be positive, since zero would never advance pos.
AnswerReader ReadInPieces(std::string_view answer, std::size_t size) {
    AnswerReader reader;
    for (std::size_t pos = 0; pos < answer.size(); pos += size)
        reader.Add(answer.substr(pos, size));
    return reader;
}

// Each case is read whole, byte by byte and in threes, and must give the same length state and
// body. Chunked encoding takes precedence over the Content-Length: 1 also in chunkedHead. Size
// lines are hexadecimal, so A announces ten bytes, and extensions after a semicolon are ignored. A
// chunked answer is complete only after the zero chunk and the empty line ending its trailers;
// chunk data not followed by a line end stops decoding there and leaves it incomplete. Without a
// usable length the body runs until close, and without a head it is everything received.
TEST(AnswerReader, LengthAndBodyWholeAndByteByByte) {
    const std::string chunkedHead =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 1\r\n\r\n";
    struct Case {
        std::string answer;
        AnswerLength length;
        std::string body;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n", AnswerLength::kIncomplete,
         "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabc", AnswerLength::kIncomplete, "abc"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd", AnswerLength::kComplete, "abcd"},
        // What follows the announced length is no part of the answer.
        {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcdvar ip=\"6.6.6.6\";\r\n",
         AnswerLength::kComplete, "abcd"},
        {"HTTP/1.1 200 OK\ncontent-length:4\n\nabcd", AnswerLength::kComplete, "abcd"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n[Error]", AnswerLength::kComplete, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: four\r\n\r\nabcd", AnswerLength::kUntilClose, "abcd"},
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabcd", AnswerLength::kUntilClose, "abcd"},
        {chunkedHead + "4\r\nabcd\r\n", AnswerLength::kIncomplete, "abcd"},
        {chunkedHead + "4\r\nabcd\r\n0\r\n", AnswerLength::kIncomplete, "abcd"},
        {chunkedHead + "4\r\nabcd\r\n0\r\n\r\n", AnswerLength::kComplete, "abcd"},
        {chunkedHead + "4\r\nabcd\r\n0\r\n\r\nX", AnswerLength::kComplete, "abcd"},
        {chunkedHead + "4;x=y\r\nabcd\r\n0\r\nTrailer: t\r\n\r\n", AnswerLength::kComplete, "abcd"},
        {chunkedHead + "A\nabcdefghij\n0\n\n", AnswerLength::kComplete, "abcdefghij"},
        {chunkedHead + "5\r\nvar a\r\n6;ext\r\n=\"1\";\n\r\n0\r\n\r\n", AnswerLength::kComplete,
         "var a=\"1\";\n"},
        {chunkedHead + "2\r\nabcd\r\n0\r\n\r\n", AnswerLength::kIncomplete, "ab"},  // broken
        {chunkedHead + "2\r\nab\rcd\r\n0\r\n\r\n", AnswerLength::kIncomplete, "ab"},
        {chunkedHead + "zz\r\n", AnswerLength::kIncomplete, ""},
        {chunkedHead + "5\r\nvar a\r\n6\r\n=\"1", AnswerLength::kIncomplete, "var a=\"1"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
         AnswerLength::kComplete, "x"},
        {"var a=1;\r\n", AnswerLength::kIncomplete, "var a=1;\r\n"},  // no head at all
    };
    for (const Case& c : cases) {
        for (const std::size_t size : {c.answer.size() + 1, std::size_t{1}, std::size_t{3}}) {
            const AnswerReader reader = ReadInPieces(c.answer, size);
            EXPECT_EQ(reader.Length(), c.length) << size << ": " << c.answer;
            EXPECT_EQ(reader.Body(), c.body) << size << ": " << c.answer;
        }
    }
    // AnswerBody gives the same decoded body for a whole answer in one call.
    EXPECT_EQ(AnswerBody(chunkedHead + "4\r\nabcd\r\n0\r\n\r\n"), "abcd");
}

// Text ends where the two announced body bytes end, so the trailing [Error] and anything added
// later are not part of it.
TEST(AnswerReader, TextEndsWithTheAnswer) {
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab";
    AnswerReader reader = ReadInPieces(answer + "[Error]", 5);
    EXPECT_EQ(reader.Text(), answer);
    reader.Add("more");
    EXPECT_EQ(reader.Text(), answer);
}

// A camera that drips its answer a byte at a time: every byte is looked at a bounded number of
// times, so the work grows with the answer's length, not with its square.
TEST(AnswerReader, DripCostsWorkInProportionToTheLength) {
    // Runs once with a chunked and once with a Content-Length body. examinedPerByte is the integer
    // quotient of bytes examined by bytes received; it must stay at most 4 for 16 KiB and must not
    // grow when the answer is four times as long, which a reader that rescans everything after
    // each byte would fail.
    for (const bool chunked : {true, false}) {
        std::uint64_t examinedPerByte[2] = {};
        for (int i = 0; i < 2; ++i) {
            const std::size_t size = i == 0 ? 16 * 1024 : 64 * 1024;
            std::string body;
            for (std::size_t n = 0; body.size() < size; ++n)
                body += "wessid[" + std::to_string(n) + "]=\"net\";\r\n";
            std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
            if (chunked) {
                answer += "Transfer-Encoding: chunked\r\n\r\n";
                // Chunks of 100 bytes each get a hexadecimal size line, the last one possibly
                // shorter; the zero chunk and empty line end the body.
                for (std::size_t pos = 0; pos < body.size(); pos += 100) {
                    const std::string piece = body.substr(pos, 100);
                    char line[16];
                    std::snprintf(line, sizeof line, "%zx\r\n", piece.size());
                    answer += line + piece + "\r\n";
                }
                answer += "0\r\n\r\n";
            } else {
                answer += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            }
            const AnswerReader reader = ReadInPieces(answer, 1);
            ASSERT_EQ(reader.Body(), body);
            examinedPerByte[i] = reader.ExaminedBytes() / answer.size();
        }
        EXPECT_LE(examinedPerByte[0], 4u) << chunked;
        EXPECT_LE(examinedPerByte[1], examinedPerByte[0]) << chunked;
    }
}

// Text takes the first line assigning exactly the given name; an optional var, blanks around name,
// equals sign and value, and one trailing semicolon are dropped. A matching pair of double or
// single quotes around the value is removed and anything else stays, so "x";; keeps its quotes and
// one semicolon. A line counts only once a line end, CR alone included, or a final semicolon
// closes it. Since a whole line is one value, a quote inside a value cannot start a second
// assignment on that line.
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

// Number reads the unquoted value like atoi: leading blanks and a sign, digits to the first
// non-digit, 0 when there are none or the name is missing, with overflow clamped to 2147483647.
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
