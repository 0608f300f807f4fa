// The client against a scripted web server on 127.0.0.1: nothing here leaves the machine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "base/text_field.h"
#include "configure/cgi_client.h"
#include "http/http_auth.h"
#include "tests/cgi/http_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Every camera here is a local fixture on the loopback address, which ExpectedRequest also writes
// into the Host header.
constexpr const char* kLoopback = "127.0.0.1";
// Request line of the network-attributes command; the client adds the version and headers.
constexpr const char* kNetAttrLine = "GET /cgi-bin/hi3510/param.cgi?cmd=getnetattr";

// What a camera returns for that command, in the var name=value form that ExpectNetAttrRead checks
// field by field.
const std::string kNetAttrBody =
    "var dhcpflag=\"on\";\r\nvar ip=\"192.168.1.88\";\r\nvar netmask=\"255.255.255.0\";\r\n"
    "var gateway=\"192.168.1.1\";\r\nvar macaddress=\"00:11:22:33:44:55\";\r\n"
    "var fdnsip=\"192.168.1.1\";\r\nvar sdnsip=\"\";\r\nvar dnsstat=1;\r\n"
    "var networktype=\"LAN\";\r\n";

// Builds the exact bytes the client must send: the request line, a fixed header list in this
// order, an Authorization header only when one is given, and the empty line. Comparisons are byte
// for byte, so any change in header order or wording fails the authentication tests.
std::string ExpectedRequest(std::string_view requestLine, std::string_view authorization) {
    std::string text = std::string(requestLine) +
                       " HTTP/1.1\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
                       "Accept-Encoding: identity\r\n"
                       "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; "
                       ".NET CLR 2.0.50727)\r\nHost: 127.0.0.1\r\nConnection: Keep-Alive\r\n";
    if (!authorization.empty()) text += "Authorization: " + std::string(authorization) + "\r\n";
    return text + "\r\n";
}

// Content-Length 0 lets the client finish reading the 401 without waiting for the connection to
// close.
std::string Unauthorized(std::string_view challenges) {
    return "HTTP/1.1 401 Unauthorized\r\nContent-Type:text/html\r\n" + std::string(challenges) +
           "Content-Length: 0\r\n\r\n";
}

// Splits body with Pieces into chunks of size bytes, each behind a hexadecimal size line; the
// 16-byte buffer holds any size_t in hex plus CR LF and the terminating zero.
std::string Chunked(std::string_view body, std::size_t size) {
    std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type:text/html\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (const std::string& piece : Pieces(body, size)) {
        char line[16];
        std::snprintf(line, sizeof line, "%zx\r\n", piece.size());
        answer += line + piece + "\r\n";
    }
    return answer + "0\r\n\r\n";
}

// Elapsed steady time since start, truncated to whole milliseconds.
milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// Checks the parse of kNetAttrBody: on becomes dhcpflag 1, LAN becomes networktype 0, and the
// empty sdnsip stays an empty field.
void ExpectNetAttrRead(const NetAttr& attr) {
    EXPECT_EQ(attr.dhcpflag, 1);
    EXPECT_EQ(attr.dnsstat, 1);
    EXPECT_EQ(attr.networktype, 0);
    EXPECT_EQ(FieldText(attr.ip), "192.168.1.88");
    EXPECT_EQ(FieldText(attr.macaddress), "00:11:22:33:44:55");
    EXPECT_EQ(FieldText(attr.sdnsip), "");
}

// The first request carries no Authorization; only after the 401 with a Basic challenge does the
// second carry credentials built from admin and the empty password.
TEST(CgiClient, AsksWithoutAccountThenWithBasicAfter401) {
    HttpFixture camera({{{Unauthorized("WWW-Authenticate: Basic realm=\"cam\"\r\n")}},
                        {{OkAnswer(kNetAttrBody)}}});
    CCgiClient client;
    NetAttr attr{};
    ASSERT_EQ(client.GetNetAttr(kLoopback, camera.Port(), "admin", "", 1000, &attr), 0);
    EXPECT_EQ(client.LastFailure(), CgiFailure::kNone);
    ExpectNetAttrRead(attr);
    const std::vector<std::string> requests = camera.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], ExpectedRequest(kNetAttrLine, ""));
    EXPECT_EQ(requests[1], ExpectedRequest(kNetAttrLine, "Basic YWRtaW46"));
}

// Of three challenges the client must answer the SHA-256 Digest one, ignoring Basic and the other
// Digest. The cnonce is random, so it is read back from the request: 8 skips the text cnonce=" and
// 32 characters are taken. The expected header is then rebuilt with DigestAuthorization from the
// same inputs, including the quote in the password.
TEST(CgiClient, AnswersTheStrongestDigestChallenge) {
    const char* const line = "GET /cgi-bin/hi3510/param.cgi?cmd=getwirelessattr";
    HttpFixture camera(
        {{{Unauthorized("WWW-Authenticate: Basic realm=\"cam\"\r\n"
                        "WWW-Authenticate: Digest realm=\"cam\", qop=\"auth\", nonce=\"n1\"\r\n"
                        "www-authenticate: Digest realm=\"cam\", nonce=\"n2\", "
                        "algorithm=SHA-256, qop=\"auth\", opaque=\"op\"\r\n")}},
         {{OkAnswer("var wf_ssid=\"home\";\r\nvar wf_auth=3;\r\n")}}});
    CCgiClient client;
    WirelessAttr attr{};
    ASSERT_EQ(client.GetWirelessAttr(kLoopback, camera.Port(), "admin", "pa\"ss", 1000, &attr), 0);
    EXPECT_EQ(FieldText(attr.wf_ssid), "home");
    EXPECT_EQ(attr.wf_auth, 3);

    const std::vector<std::string> requests = camera.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], ExpectedRequest(line, ""));
    const std::size_t cnonceAt = requests[1].find("cnonce=\"");
    ASSERT_NE(cnonceAt, std::string::npos) << requests[1];
    const std::string cnonce = requests[1].substr(cnonceAt + 8, 32);
    const DigestChallenge sha256{.algorithm = DigestAlgorithm::kSha256,
                                 .realm = "cam",
                                 .nonce = "n2",
                                 .opaque = "op",
                                 .qopAuth = true};
    const std::string uri = "/cgi-bin/hi3510/param.cgi?cmd=getwirelessattr";
    EXPECT_EQ(requests[1], ExpectedRequest(line, DigestAuthorization(sha256, "admin", "pa\"ss",
                                                                     "GET", uri, cnonce)));
}

// Filling the record with 0x5A bytes makes any write, even of zeros, visible to memcmp. A refused
// account leaves the record untouched, and exactly two requests arrive, so there is no retry after
// the second 401.
TEST(CgiClient, A401ToTheAccountIsRefusedAndLeavesTheRecord) {
    HttpFixture camera({{{Unauthorized("WWW-Authenticate: Basic realm=\"cam\"\r\n")}},
                        {{Unauthorized("WWW-Authenticate: Basic realm=\"cam\"\r\n")}}});
    CCgiClient client;
    NetAttr attr;
    std::memset(&attr, 0x5A, sizeof attr);
    const NetAttr before = attr;
    EXPECT_EQ(client.GetNetAttr(kLoopback, camera.Port(), "admin", "wrong", 1000, &attr), -1);
    EXPECT_EQ(client.LastFailure(), CgiFailure::kRefused);
    EXPECT_EQ(std::memcmp(&attr, &before, sizeof attr), 0);
    EXPECT_EQ(camera.Requests().size(), 2u);
}

// Each delivery gives a time-out and a window the call must end in. 90-byte pieces every 150 ms
// keep each wait under the 600 ms time-out, so the call succeeds after at least 400 ms. Answers
// kept open with a known length or a chunked end must finish well before their 5000 ms time-out;
// only the answer without a length waits for the time-out, hence at least 290 of its 300 ms.
TEST(CgiClient, ReadsTheAnswerHoweverItArrives) {
    const std::string answer = OkAnswer(kNetAttrBody);
    const std::string lfHead = "HTTP/1.1 200 OK\nContent-Type:text/html\nContent-Length: " +
                               std::to_string(kNetAttrBody.size()) + "\n\n" + kNetAttrBody;
    struct Delivery {
        const char* name;
        AnswerScript script;
        int timeoutMs;
        int atLeastMs;
        int belowMs;
    };
    // Generous upper bounds: two slow cores and sanitizers; the point is "well under timeoutMs".
    const Delivery deliveries[] = {
        {"whole, then closed", {{answer}}, 1000, 0, 900},
        {"one byte per piece", {Pieces(answer, 1), 1ms}, 1000, 0, 4000},
        {"slow drip below the time-out", {Pieces(answer, 90), 150ms}, 600, 400, 4000},
        {"kept open, Content-Length", {{answer}, 0ms, true}, 5000, 0, 1000},
        {"kept open, chunked", {Pieces(Chunked(kNetAttrBody, 37), 50), 0ms, true}, 5000, 0, 1000},
        {"kept open, head ended by LF LF", {{lfHead}, 0ms, true}, 5000, 0, 1000},
        {"kept open, no length: the time-out ends it",
         {{OkAnswer(kNetAttrBody, false)}, 0ms, true},
         300,
         290,
         3000},
    };
    for (const Delivery& d : deliveries) {
        HttpFixture camera({d.script});
        CCgiClient client;
        NetAttr attr{};
        const auto start = Clock::now();
        EXPECT_EQ(client.GetNetAttr(kLoopback, camera.Port(), "admin", "pw", d.timeoutMs, &attr), 0)
            << d.name;
        const milliseconds took = Since(start);
        EXPECT_GE(took, milliseconds(d.atLeastMs)) << d.name;
        EXPECT_LT(took, milliseconds(d.belowMs)) << d.name;
        // Set before ExpectNetAttrRead so failures inside the helper name the delivery.
        SCOPED_TRACE(d.name);
        ExpectNetAttrRead(attr);
    }
}

TEST(CgiClient, AcceptsTheHeadersOfOrdinaryWebServers) {
    // As web servers and their CGI programs write them, each answer in pieces of 7 bytes.
    const std::string length = "Content-Length: " + std::to_string(kNetAttrBody.size()) + "\r\n";
    // The last head has no Content-Length but Connection: close, so that answer ends only when the
    // fixture closes the connection.
    const std::string heads[] = {
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + length,
        "HTTP/1.1 200 OK\r\nServer: web\r\ncontent-type: text/html; charset=UTF-8\r\n" + length,
        "HTTP/1.0 200 OK\r\nContent-type:\tTEXT/HTML\t\r\n" + length,
        "HTTP/1.1 200 Okay\r\nContent-Type: text/html;charset=gb2312\r\nConnection: close\r\n",
    };
    for (const std::string& head : heads) {
        HttpFixture camera({{Pieces(head + "\r\n" + kNetAttrBody, 7)}});
        CCgiClient client;
        NetAttr attr{};
        EXPECT_EQ(client.GetNetAttr(kLoopback, camera.Port(), "admin", "pw", 1000, &attr), 0)
            << head;
        EXPECT_EQ(client.LastFailure(), CgiFailure::kNone) << head;
        SCOPED_TRACE(head);
        ExpectNetAttrRead(attr);
    }
}

// The survey arrives in 1400-byte pieces on a connection kept open, so it must be ended by its
// length, not the 30 s time-out, hence the 5 s bound. The list starts with one element and ends
// with 1 + 2000, so it is replaced rather than appended to; entry 0 has an empty number and entry
// i holds network i-1, numbered from 1.
TEST(CgiClient, ReadsALargeSurveyWhole) {
    constexpr int kNetworks = 2000;
    std::string body = "var waccess_points=" + std::to_string(kNetworks) + ";\r\n";
    for (int i = 0; i < kNetworks; ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        body += "wessid" + index + "=\"net " + std::to_string(i) + "\";\r\nwrssi" + index +
                "=\"-40\";\r\nwauth" + index + "=\"WPA2-PSK\";\r\nwenc" + index +
                "=\"AES\";\r\nwchannel" + index + "=\"6\";\r\n";
    }
    HttpFixture camera({{Pieces(OkAnswer(body), 1400), 0ms, true}});
    CCgiClient client;
    std::vector<WirelessAccessPoint> list(1);
    const auto start = Clock::now();
    ASSERT_EQ(client.SearchWireless(kLoopback, camera.Port(), "admin", "pw", 30000, &list), 0);
    EXPECT_LT(Since(start), 5000ms);
    ASSERT_EQ(list.size(), 1u + kNetworks);
    EXPECT_EQ(FieldText(list[0].number), "");
    EXPECT_EQ(FieldText(list[1].number), "1");
    EXPECT_EQ(FieldText(list[1].wessid), "net 0");
    EXPECT_EQ(FieldText(list[kNetworks].number), "2000");
    EXPECT_EQ(FieldText(list[kNetworks].wessid), "net 1999");
    EXPECT_EQ(FieldText(list[kNetworks].wchannel), "6");
}

// A camera that drips a 64 KB chunked survey a byte per segment: the client's thread spends CPU
// in proportion to the answer (a fraction of a second, sanitizers included), where reading the
// whole answer again after every piece took tens of seconds.
TEST(CgiClient, ADripOf64KiloBytesCostsLittleCpu) {
    // The body grows past 64 KiB with extra lines; since waccess_points is 1, only wessid[0] ends
    // up in the list.
    std::string body = "var waccess_points=1;\r\nwessid[0]=\"drip\";\r\n";
    for (int i = 1; body.size() < 64 * 1024; ++i)
        body += "wrssi[" + std::to_string(i) + "]=\"-40\";\r\n";
    HttpFixture camera({{Pieces(Chunked(body, 100), 1), 0ms, true}});
    CCgiClient client;
    std::vector<WirelessAccessPoint> list;
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's CPU time, so time spent waiting for bytes
    // does not count.
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    ASSERT_EQ(client.SearchWireless(kLoopback, camera.Port(), "admin", "pw", 30000, &list), 0);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(FieldText(list[0].wessid), "drip");
    const auto cpu = milliseconds((after.tv_sec - before.tv_sec) * 1000 +
                                  (after.tv_nsec - before.tv_nsec) / 1000000);
    // The figure goes into the test report and the output so it can be followed across runs; only
    // the 5 s bound can fail the test.
    RecordProperty("client_cpu_ms", static_cast<int>(cpu.count()));
    std::printf("client CPU for 64 KB dripped a byte per segment: %lld ms\n",
                static_cast<long long>(cpu.count()));
    EXPECT_LT(cpu, 5000ms);
}

// SendCgiCommand returns 0 only for kNone and -1 otherwise, while LastFailure tells the kinds
// apart: a 404 is rejected like [Error], and a connection closed or kept open without an answer,
// or with its head cut short, counts as no answer. The last case sends kMaxAnswerBytes of body
// after the head, so the total passes the limit by the head's length.
TEST(CgiClient, FailureKinds) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type:text/html\r\n\r\n";
    struct Case {
        const char* name;
        AnswerScript script;
        int timeoutMs;
        CgiFailure failure;
    };
    const Case cases[] = {
        {"accepted", {{OkAnswer("[Succeed]set ok.\r\n")}}, 1000, CgiFailure::kNone},
        {"[Error]", {{OkAnswer("[Error]bad parameter.\r\n")}}, 1000, CgiFailure::kRejected},
        {"not found",
         {{"HTTP/1.1 404 Not Found\r\nContent-Type:text/html\r\nContent-Length: 0\r\n\r\n"}},
         1000,
         CgiFailure::kRejected},
        {"closed without a word", {}, 1000, CgiFailure::kNoAnswer},
        {"kept open without a word", {{}, 0ms, true}, 200, CgiFailure::kNoAnswer},
        {"head cut short",
         {{"HTTP/1.1 200 OK\r\nContent-Ty"}, 0ms, true},
         200,
         CgiFailure::kNoAnswer},
        {"too large",
         {{head, std::string(kMaxAnswerBytes, 'x')}, 0ms, true},
         5000,
         CgiFailure::kTooLarge},
    };
    for (const Case& c : cases) {
        HttpFixture camera({c.script});
        CCgiClient client;
        const int32_t result = client.SendCgiCommand(kLoopback, camera.Port(), "admin", "pw",
                                                     kNetAttrLine, c.timeoutMs);
        EXPECT_EQ(result, c.failure == CgiFailure::kNone ? 0 : -1) << c.name;
        EXPECT_EQ(client.LastFailure(), c.failure) << c.name;
    }
}

// GetCheckWireless succeeds only on chkres=1; a missing chkres fails the check, and [Error]
// outranks chkres=1 as a rejection.
TEST(CgiClient, CheckResult) {
    const std::pair<std::string, CgiFailure> cases[] = {
        {OkAnswer("var chkres=1;\r\n"), CgiFailure::kNone},
        {OkAnswer("var chkres=0;\r\n"), CgiFailure::kCheckFailed},
        {OkAnswer("[Succeed]\r\n"), CgiFailure::kCheckFailed},
        {OkAnswer("var chkres=1;\r\n[Error]\r\n"), CgiFailure::kRejected},
    };
    for (const auto& [answer, failure] : cases) {
        HttpFixture camera({{{answer}}});
        CCgiClient client;
        EXPECT_EQ(client.GetCheckWireless(kLoopback, camera.Port(), "admin", "pw",
                                          "GET /cgi-bin/hi3510/param.cgi?cmd=getchkwireless", 1000),
                  failure == CgiFailure::kNone ? 0 : -1)
            << answer;
        EXPECT_EQ(client.LastFailure(), failure) << answer;
    }
}

// Each call lacks something required: a null record, host, user, password or command, port 0, or a
// command holding a line break or DEL that would change the request's shape. All return -1,
// LastFailure reflects the last of them, and the 50 ms pause gives any stray connection time to
// reach the fixture before its request list is checked.
TEST(CgiClient, MissingArgumentsSendNothing) {
    HttpFixture camera({{{OkAnswer("[Succeed]\r\n")}}});
    const uint16_t port = camera.Port();
    NetAttr net{};
    std::vector<WirelessAccessPoint> list;
    CCgiClient client;
    const int32_t results[] = {
        client.GetNetAttr(kLoopback, port, "admin", "pw", 1000, nullptr),
        client.GetNetAttr(nullptr, port, "admin", "pw", 1000, &net),
        client.GetWirelessAttr(kLoopback, port, "admin", "pw", 1000, nullptr),
        client.SearchWireless(nullptr, port, "admin", "pw", 1000, &list),
        client.SearchWireless(kLoopback, port, nullptr, "pw", 1000, &list),
        client.SearchWireless(kLoopback, port, "admin", nullptr, 1000, &list),
        client.GetCheckWireless(kLoopback, port, "admin", "pw", nullptr, 1000),
        client.SendCgiCommand(kLoopback, port, "admin", "pw", nullptr, 1000),
        client.GetNetAttr(kLoopback, 0, "admin", "pw", 1000, &net),
        client.SendCgiCommand(kLoopback, port, "admin", "pw", "GET /x\r\nX: y", 1000),
        client.SendCgiCommand(kLoopback, port, "admin", "pw", "GET /x\x7f", 1000),
    };
    for (std::size_t i = 0; i < std::size(results); ++i) EXPECT_EQ(results[i], -1) << i;
    EXPECT_EQ(client.LastFailure(), CgiFailure::kArguments);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(camera.Requests().empty());
}

TEST(CgiClient, UnreachableCameras) {
    CCgiClient client;
    // No connection succeeds on the port from ClosedPort, so the failure is kUnreachable rather
    // than a time-out.
    EXPECT_EQ(client.SendCgiCommand(kLoopback, ClosedPort(), "admin", "pw", kNetAttrLine, 1000),
              -1);
    EXPECT_EQ(client.LastFailure(), CgiFailure::kUnreachable);
    // Neither is a host name, so neither is handed to the resolver.
    for (const char* host : {"no such host!", ""}) {
        const auto start = Clock::now();
        EXPECT_EQ(client.SendCgiCommand(host, 80, "admin", "pw", kNetAttrLine, 1000), -1) << host;
        EXPECT_EQ(client.LastFailure(), CgiFailure::kUnreachable) << host;
        // The 100 ms bound shows the rejection involves no network wait.
        EXPECT_LT(Since(start), 100ms) << host;
    }
}

// A challenge holding CR, another C0 control, tab, DEL or a C1 control is refused with
// kBadChallenge, so only the first request reaches the fixture. A user name with a line break is
// refused as kArguments, also after the 401, since the single request was still sent.
TEST(CgiClient, ControlCharactersInTheChallengeAreNotAnswered) {
    struct Case {
        const char* name;
        std::string challenge;
        const char* user;
        CgiFailure failure;
    };
    const Case cases[] = {
        {"CR in the realm", "Digest realm=\"ca\rm\", nonce=\"n\", algorithm=SHA-256", "admin",
         CgiFailure::kBadChallenge},
        {"SOH in the nonce", "Digest realm=\"cam\", nonce=\"n\x01x\"", "admin",
         CgiFailure::kBadChallenge},
        {"tab in the nonce", "Digest realm=\"cam\", nonce=\"a\tb\"", "admin",
         CgiFailure::kBadChallenge},
        {"DEL in the opaque", "Digest realm=\"cam\", nonce=\"n\", opaque=\"o\x7f\"", "admin",
         CgiFailure::kBadChallenge},
        {"C1 in the realm", "Digest realm=\"cam\xC2\x85x\", nonce=\"n\"", "admin",
         CgiFailure::kBadChallenge},
        {"a line break in the user name", "Digest realm=\"cam\", nonce=\"n\"", "adm\r\nin",
         CgiFailure::kArguments},
    };
    for (const Case& c : cases) {
        HttpFixture camera({{{Unauthorized("WWW-Authenticate: " + c.challenge + "\r\n")}},
                            {{OkAnswer("[Succeed]\r\n")}}});
        CCgiClient client;
        EXPECT_EQ(client.SendCgiCommand(kLoopback, camera.Port(), c.user, "pw", kNetAttrLine, 1000),
                  -1)
            << c.name;
        EXPECT_EQ(client.LastFailure(), c.failure) << c.name;
        // The pause lets any request sent after the refusal arrive before the count is taken.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(camera.Requests().size(), 1u) << c.name;  // nothing sent after the 401
    }
    // Non-ASCII texts are no control characters.
    HttpFixture camera(
        {{{Unauthorized("WWW-Authenticate: Digest realm=\"Kamera \xC3\xA9\xC2\xA0\", "
                        "nonce=\"n\"\r\n")}},
         {{OkAnswer("[Succeed]\r\n")}}});
    CCgiClient client;
    EXPECT_EQ(client.SendCgiCommand(kLoopback, camera.Port(), "admin", "pw", kNetAttrLine, 1000),
              0);
}

// Content-Length covers only the first line, so the later wf_key line and the [Error] must be
// ignored: the call succeeds and wf_key stays empty.
TEST(CgiClient, BytesBehindContentLengthAreNoPartOfTheAnswer) {
    HttpFixture camera(
        {{{OkAnswer("var wf_ssid=\"home\";\r\n") + "var wf_key=\"forged\";\r\n[Error]\r\n"}}});
    CCgiClient client;
    WirelessAttr attr{};
    ASSERT_EQ(client.GetWirelessAttr(kLoopback, camera.Port(), "admin", "pw", 1000, &attr), 0);
    EXPECT_EQ(FieldText(attr.wf_ssid), "home");
    EXPECT_EQ(FieldText(attr.wf_key), "");
}

// A 400-byte body at one byte per 20 ms would take seconds; the overall deadline that
// CgiCallDeadlineMs derives from the time-out must end the call with kDeadline no earlier than
// that deadline and within 3 s after it.
TEST(CgiClient, ACameraThatDripsEndsOnTheCallsDeadline) {
    // A byte every 20 ms never lets the 300 ms wait for a piece run out.
    constexpr int kTimeoutMs = 300;
    HttpFixture camera({{Pieces(OkAnswer(std::string(400, 'x')), 1), 20ms}});
    CCgiClient client;
    const auto start = Clock::now();
    EXPECT_EQ(
        client.SendCgiCommand(kLoopback, camera.Port(), "admin", "pw", kNetAttrLine, kTimeoutMs),
        -1);
    const milliseconds took = Since(start);
    EXPECT_EQ(client.LastFailure(), CgiFailure::kDeadline);
    EXPECT_GE(took, milliseconds(CgiCallDeadlineMs(kTimeoutMs)));
    EXPECT_LT(took, milliseconds(CgiCallDeadlineMs(kTimeoutMs)) + 3000ms);
}

// localhost must be resolved and answered normally. A CgiCancel already triggered before the
// client is built makes its call fail with kCancelled; cancel is declared before cancelled, so it
// outlives the client holding its address.
TEST(CgiClient, AHostNameIsLookedUpAndACancelEndsTheLookup) {
    HttpFixture camera({{{OkAnswer("[Succeed]\r\n")}}});
    CCgiClient client;
    // From the hosts file: nothing leaves the machine.
    EXPECT_EQ(client.SendCgiCommand("localhost", camera.Port(), "admin", "pw", kNetAttrLine, 1000),
              0);
    CgiCancel cancel;
    cancel.Cancel();
    CCgiClient cancelled(&cancel);
    EXPECT_EQ(
        cancelled.SendCgiCommand("localhost", camera.Port(), "admin", "pw", kNetAttrLine, 1000),
        -1);
    EXPECT_EQ(cancelled.LastFailure(), CgiFailure::kCancelled);
}

// The fixture reads the request and never answers, so only the cancel from the other thread can
// end the 30 s wait. cancelledAt is written in that thread and read only after join, which orders
// the two accesses; the call must return within 1 s of the cancel.
TEST(CgiClient, CancelEndsALongWaitAtOnce) {
    HttpFixture camera({{{}, 0ms, true}});  // accepts, reads, never answers
    CgiCancel cancel;
    CCgiClient client(&cancel);
    Clock::time_point cancelledAt;
    std::thread canceller([&] {
        std::this_thread::sleep_for(200ms);
        cancelledAt = Clock::now();
        cancel.Cancel();
    });
    const int32_t result =
        client.SendCgiCommand(kLoopback, camera.Port(), "admin", "pw", kNetAttrLine, 30000);
    const auto returnedAt = Clock::now();
    canceller.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(client.LastFailure(), CgiFailure::kCancelled);
    EXPECT_LT(returnedAt - cancelledAt, 1000ms);
}

}  // namespace
