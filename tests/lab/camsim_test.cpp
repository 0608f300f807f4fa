// camsim's own pieces: its options, the request reading and the CGI answers the wizard reads.
// The web server runs on 127.0.0.1 only.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

#include "answer_schedule.h"
#include "camera_control.h"
#include "cgi_handler.h"
#include "device_record.h"
#include "digest_auth.h"
#include "http_request.h"
#include "key_values.h"
#include "lab_env.h"
#include "link_crowd.h"
#include "sim_options.h"
#include "web_server.h"

using namespace camsim;

namespace {

// Takes the arguments by value so each case can pass a braced list of strings straight through to
// ParseOptions.
ParsedOptions Parse(std::vector<std::string> args) {
    return ParseOptions(args);
}

// The request exactly as the wizard's CGI client writes it.
std::string WizardRequest(const std::string& requestLine, const std::string& account) {
    // The head ends in an empty line, so FindHeadEnd finds its end. The account is Base64-encoded
    // exactly as given, so an account with no colon, or an empty one, still yields a Basic header;
    // the refusal cases rely on that.
    return requestLine +
           " HTTP/1.1\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
           "Accept-Encoding: gzip, deflate\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; "
           "Windows NT 5.1; SV1; .NET CLR 2.0.50727)\r\nHost: 127.0.0.1\r\n"
           "Connection: Keep-Alive\r\nAuthorization: Basic " +
           labtest::Base64Encode(account) + "\r\n\r\n";
}

// What the wizard's client accepts as a successful answer.
bool Accepted(const std::string& answer) {
    // All three checks must hold. "Content-Type:text/html" has no blank after the colon. A 200
    // answer that carries the "[Error]" marker still counts as refused, which is how CGI errors
    // and unknown commands show up.
    return answer.find("200 OK") != std::string::npos &&
           answer.find("Content-Type:text/html") != std::string::npos &&
           answer.find("[Error]") == std::string::npos;
}

// Each test gets a fresh camera and Behaviour. Tests change behaviour between calls to Ask, and
// each answer reflects the values at that moment.
struct CgiFixture : ::testing::Test {
    SimCamera camera;
    Behaviour behaviour;

    // These settings are the values that getnetattr must echo back. The password pairs with the
    // default account of Ask.
    CgiFixture() {
        camera.settings.ip = "10.77.1.1";
        camera.settings.mask = "255.255.0.0";
        camera.settings.gateway = "10.77.0.1";
        camera.settings.mac = "02:0C:00:00:00:01";
        camera.settings.password = "ruvok";
    }

    // The whole request is built, cut at the end of its head, parsed and answered against the
    // fixture's own camera, so set commands change state that later asks read back. If parsing
    // fails, a failure is recorded and the empty string comes back, which Accepted treats as
    // refused.
    std::string Ask(const std::string& query, const std::string& account = "admin:ruvok") {
        const std::string text =
            WizardRequest("GET /cgi-bin/hi3510/param.cgi?cmd=" + query, account);
        auto request = ParseRequestHead(text.substr(0, FindHeadEnd(text)));
        EXPECT_TRUE(request.has_value()) << text;
        return request ? AnswerRequest(*request, camera, behaviour) : "";
    }
};

}  // namespace

// The config file lives in gtest's temporary directory and is rewritten on each run.
TEST(CamsimOptions, CameraKeysDefaultsAndConfigFile) {
    const std::string path = ::testing::TempDir() + "camsim_test.conf";
    // The file mixes a comment line, a value with a backslash-escaped comma, a CRLF line end,
    // leading blanks and option lines written without dashes.
    std::ofstream(path)
        << "# lab cameras\n"
           "camera id=A1,name=门口\\, 东,ip=10.77.1.1,mask=255.255.0.0,port=8080\r\n"
           "  http-delay 250\n"
           "auth digest-md5\n"
           "wifi-network ssid=Home,rssi=75,auth=WPA2-PSK,enc=AES,channel=6\n";
    // Cameras from --config come before the one given on the command line, so the file's camera is
    // index 0 and the other is index 1.
    auto parsed = Parse({"--netns", "lab-cam", "--config", path, "--camera", "ip=10.77.1.2"});
    ASSERT_EQ(parsed.error, "");
    const auto& cameras = parsed.options.cameras;
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].id, "A1");
    EXPECT_EQ(cameras[0].name, "门口, 东");
    EXPECT_EQ(cameras[0].port, 8080);
    // The second camera gave only its ip, so its id, name and MAC are all derived from its
    // position 2: "CAMSIM0002", "Camera 2" and a MAC ending in 02. Its user falls back to admin.
    EXPECT_EQ(cameras[1].id, "CAMSIM0002");
    EXPECT_EQ(cameras[1].name, "Camera 2");
    EXPECT_EQ(cameras[1].mac, "02:0C:00:00:00:02");
    EXPECT_EQ(cameras[1].user, "admin");
    EXPECT_EQ(parsed.options.behaviour.httpDelayMs, 250);
    EXPECT_EQ(parsed.options.behaviour.auth, AuthMode::DigestMd5);
    ASSERT_EQ(parsed.options.behaviour.survey.size(), 1u);
    EXPECT_EQ(parsed.options.behaviour.survey[0].auth, "WPA2-PSK");
}

TEST(CamsimOptions, PlaysClonesOfOneIdAndTwoCamerasOnOneAddress) {
    const auto parsed = Parse({"--netns", "n", "--camera", "id=A,ip=10.0.0.1", "--camera",
                               "id=A,ip=10.0.0.2", "--camera", "id=B,ip=10.0.0.1,port=8080"});
    ASSERT_EQ(parsed.error, "");
    const auto& cameras = parsed.options.cameras;
    ASSERT_EQ(cameras.size(), 3u);
    // Cameras that share an id still need different MACs, since the MAC is what tells them apart.
    EXPECT_NE(cameras[0].mac, cameras[1].mac);  // clones differ by their MACs
}

TEST(CamsimOptions, RefusesWhatItCannotPlay) {
    // Each case pairs arguments with a fragment the error text must contain. The zero-byte strings
    // are built with explicit lengths (18 and 22) so the embedded NUL is kept rather than ending
    // the literal.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--camera", "ip=10.0.0.1"}, "--netns"},
        {{"--netns", "n"}, "no camera"},
        {{"--netns", "n", "--camera", "ip=10.0.0.300"}, "ip is missing"},
        {{"--netns", "n", "--camera", "ip=10.0.0.1,mask=255.0.255.0"}, "mask"},
        {{"--netns", "n", "--camera", "ip=10.0.0.1,port=0"}, "port"},
        {{"--netns", "n", "--camera", "ip=10.0.0.1,colour=red"}, "unknown key"},
        {{"--netns", "n", "--camera", "ip=10.0.0.1,name=" + std::string(41, 'x')}, "longer"},
        {{"--netns", "n", "--camera", "id=A,mac=M,ip=10.0.0.1", "--camera",
          "id=A,mac=M,ip=10.0.0.2"},
         "used twice"},
        {{"--loopback-only", "--camera", "ip=10.0.0.1"}, "127.0.0.0/8"},
        {{"--netns", "n", "--camera", "ip=10.0.0.1", "--wifi-check", "maybe"}, "--wifi-check"},
        {{"--netns", "n", "--camera", "ip=10.0.0.1", "--auth", "ntlm"}, "--auth"},
        {{"--netns", "n", "--camera", "ip=10.0.0.1", "--http-delay", "-5"}, "milliseconds"},
        {{"--netns", "n", "--camera"}, "needs a value"},
        {{"--netns", "n", "--camera", "ip=10.0.0.1", "--dhcp-mask", "255.0.0.0"}, "--dhcp-pool"},
        {{"--netns", "n", "--camera", std::string("id=A\0B,ip=10.0.0.1", 18)}, "zero byte"},
        {{"--netns", "n", "--camera", std::string("ip=10.0.0.1,name=Hall\0", 22)}, "zero byte"},
    };
    // If an entry parsed without error, find on the empty error returns npos for any non-empty
    // fragment, so every entry must fail.
    for (const auto& [args, expected] : cases) {
        const auto parsed = Parse(args);
        EXPECT_NE(parsed.error.find(expected), std::string::npos)
            << "error \"" << parsed.error << "\" lacks \"" << expected << "\"";
    }
}

// AnswerSchedule(kCameras, 2) is built for 200 cameras on two channels (0 and 1). Plan returns
// true only when it sets a new pending answer for a camera and channel.
TEST(CamsimAnswerSchedule, SpreadsAnswersWithinTheWindowAndAPendingOneCoversItsChannel) {
    using Clock = AnswerSchedule::Clock;
    constexpr size_t kCameras = 200;
    AnswerSchedule schedule(kCameras, 2);
    const auto start = Clock::now();
    const auto window = std::chrono::milliseconds(500);
    for (size_t camera = 0; camera < kCameras; ++camera)
        ASSERT_TRUE(schedule.Plan(camera, 0, start, window));
    // Already pending on channel 0: covered; channel 1 is planned on its own.
    EXPECT_FALSE(schedule.Plan(7, 0, start, window));
    EXPECT_TRUE(schedule.Pending(7, 0));
    EXPECT_FALSE(schedule.Pending(7, 1));

    // The two takes split the planned answers by due time. Their sizes summing to 200 shows that
    // every answer fell within start + window and that none came back twice.
    const auto firstHalf = schedule.TakeDue(start + window / 2);
    const auto rest = schedule.TakeDue(start + window);
    EXPECT_EQ(firstHalf.size() + rest.size(), kCameras);
    // Uniform over the window: far from all at once (each half holds 100 on average).
    EXPECT_GT(firstHalf.size(), 50u);
    EXPECT_GT(rest.size(), 50u);
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end(),
                               [](const auto& a, const auto& b) { return a.at < b.at; }));
    EXPECT_FALSE(schedule.Next());
    EXPECT_FALSE(schedule.Pending(7, 0));
    EXPECT_TRUE(schedule.Plan(7, 0, start + window, window));
}

// A camera spreads its answers once it knows of 64 devices on its link, itself included: its
// own process's cameras that have sent something and the other devices it heard; a paced probe
// asks for its own pace in place of the 80 µs, within the same bound.
TEST(CamsimLinkCrowd, TheWindowGrowsWithTheDevicesHeard) {
    using std::chrono::microseconds;
    // window and pacedBy40 are camera 0's expected results after the case's own senders and heard
    // ids are applied. For example, 63 own senders plus camera 0 itself make 64 known devices,
    // giving 64 × 80 = 5120 µs.
    struct Case {
        const char* name;
        size_t ownSent;  // cameras 1 ... ownSent of this process have sent something
        std::vector<std::string> heard;
        microseconds window;     // of camera 0
        microseconds pacedBy40;  // for a paced probe asking for 40 µs a device
    };
    std::vector<std::string> manyOthers;
    // There are 7000 distinct foreign ids, enough that the 80 µs rate would pass the half-second
    // cap.
    for (int i = 0; i < 7000; ++i) manyOthers.push_back("OTHER" + std::to_string(i));
    // "OWN5" is camera 5's own id heard 70 times. Camera 5 is among cameras 1..62 that have sent,
    // so the echoes add nothing.
    const std::vector<std::string> ownEcho(70, "OWN5");
    // Traced counts: 62 sent + self = 63, so 0. X, Y, X give two others + self = 3, so 0. 40 +
    // self + 30 others = 71, giving 5680 µs. 7000 others + self = 7001, so 7001 × 80 = 560080 is
    // capped at 500000, while 7001 × 40 = 280040 stays under it.
    const Case cases[] = {
        {"a small site answers at once", 62, {}, microseconds(0), microseconds(0)},
        {"the 64th device, itself included", 63, {}, microseconds(64 * 80), microseconds(64 * 40)},
        {"devices of other processes count once each",
         0,
         {"X", "Y", "X"},
         microseconds(0),
         microseconds(0)},
        {"our own answers coming back are not counted again", 62, ownEcho, microseconds(0),
         microseconds(0)},
        {"others and our own together", 40,
         std::vector<std::string>(manyOthers.begin(), manyOthers.begin() + 30),
         microseconds(71 * 80), microseconds(71 * 40)},
        {"never more than half a second", 0, manyOthers, microseconds(500'000),
         microseconds(7001 * 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ids;
        for (int i = 0; i < 100; ++i) ids.push_back("OWN" + std::to_string(i));
        // Each case starts from a fresh crowd that knows the 100 ids OWN0..OWN99 as its own, which
        // is why a heard "OWN5" is recognised.
        LinkCrowd crowd(ids);
        for (size_t camera = 1; camera <= c.ownSent; ++camera) crowd.OwnSent(camera);
        for (const std::string& id : c.heard) crowd.Heard(id);
        EXPECT_EQ(crowd.Window(0), c.window);
        EXPECT_EQ(crowd.Window(0, microseconds(40)), c.pacedBy40);
        // Once camera 0 has sent too, it is not counted twice.
        const size_t known = crowd.Known(0);
        crowd.OwnSent(0);
        crowd.OwnSent(0);
        EXPECT_EQ(crowd.Known(0), known);
    }
}

// A value holding a comma, an equals sign and a backslash survives EscapeValue then SplitKeyValues
// unchanged. A trailing "x=" yields an empty value.
TEST(CamsimKeyValues, EscapesRoundTripAndMalformedListsFail) {
    const std::string value = "a,b=c\\d";
    auto items = SplitKeyValues("name=" + EscapeValue(value) + ",x=");
    ASSERT_TRUE(items);
    EXPECT_EQ((*items)[0].second, value);
    EXPECT_EQ((*items)[1].second, "");
    // Refused inputs: an item with no '=', an empty key, an empty item between commas, and a lone
    // backslash at the end.
    for (const char* bad : {"novalue", "=v", "a=1,,b=2", "a=1\\"})
        EXPECT_FALSE(SplitKeyValues(bad)) << bad;
}

// The target contains a blank yet is read whole up to the version, so the request line is not
// simply split at every space. The account "a:" has a colon followed by nothing.
TEST(CamsimHttp, ReadsTheWizardsRequestAlsoWithBlanksInTheTarget) {
    const std::string text =
        WizardRequest("GET /cgi-bin/hi3510/param.cgi?cmd=setwirelessattr&-wf_ssid=My Net", "a:");
    auto request = ParseRequestHead(text.substr(0, FindHeadEnd(text)));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->target, "/cgi-bin/hi3510/param.cgi?cmd=setwirelessattr&-wf_ssid=My Net");
    auto credentials = BasicCredentials(*request);
    ASSERT_TRUE(credentials);
    EXPECT_EQ(credentials->user, "a");
    EXPECT_EQ(credentials->password, "");  // an empty password still carries the colon
    // The %26 escape decodes to '&' while the malformed %zz is kept as written. An item without
    // '=' is kept as a key ("flag") and stays the third item after cmd and -wf_key.
    auto items = QueryItems("/p?cmd=x&-wf_key=a%26b%zz&flag");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].second, "a&b%zz");
    EXPECT_EQ(items[2].first, "flag");
}

TEST(CamsimHttp, RefusesMalformedHeads) {
    // Refused heads: empty, no target or version, HTTP/2, a target not starting with '/', a method
    // with a non-token character, a header line without a colon, and an empty header name.
    for (const char* head :
         {"", "GET\r\n\r\n", "GET / HTTP/2\r\n\r\n", "GET nopath HTTP/1.1\r\n\r\n",
          "G(T / HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\nNoColon\r\n\r\n",
          "GET / HTTP/1.1\r\n: empty\r\n\r\n"})
        EXPECT_FALSE(ParseRequestHead(head)) << head;
    std::string many = "GET / HTTP/1.1\r\n";
    // The loop runs kMaxHeaderLines + 1 times, one header line more than allowed, so the whole
    // head is refused.
    for (size_t i = 0; i <= kMaxHeaderLines; ++i) many += "X-A: 1\r\n";
    EXPECT_FALSE(ParseRequestHead(many + "\r\n"));
    // Base64Decode refuses lengths that are not a multiple of four, misplaced padding and
    // characters outside the alphabet. Only "YWRtaW46" is checked as valid, decoding to "admin:".
    for (const char* bad : {"abc", "ab=c", "a===", "!!!!", "YQ=A"}) EXPECT_FALSE(Base64Decode(bad));
    EXPECT_EQ(Base64Decode("YWRtaW46"), "admin:");
}

TEST_F(CgiFixture, NetworkAttributesInTheClientsFormat) {
    const std::string answer = Ask("getnetattr");
    EXPECT_TRUE(Accepted(answer)) << answer;
    // Each line must appear exactly, with quotes, semicolon and CRLF, because the wizard reads the
    // answer as lines of variable assignments.
    for (const char* line : {"var dhcpflag=\"off\";\r\n", "var ip=\"10.77.1.1\";\r\n",
                             "var netmask=\"255.255.0.0\";\r\n", "var gateway=\"10.77.0.1\";\r\n",
                             "var macaddress=\"02:0C:00:00:00:01\";\r\n", "var dnsstat=1;\r\n",
                             "var networktype=\"LAN\";\r\n"})
        EXPECT_NE(answer.find(line), std::string::npos) << line;
    // networktype follows behaviour.connectedByWifi at the moment of asking, not anything stored
    // in the camera.
    behaviour.connectedByWifi = true;
    EXPECT_NE(Ask("getnetattr").find("var networktype=\"WiFi\";\r\n"), std::string::npos);
}

TEST_F(CgiFixture, WrongAccountIsRefusedAndChangesNothing) {
    // The accounts cover a wrong password, a wrong user, no colon and an empty account. Each must
    // start with a 401 status line.
    for (const char* account : {"admin:wrong", "root:ruvok", "admin", ""}) {
        const std::string answer = Ask("setwirelessattr&-wf_ssid=Evil&-wf_enable=1", account);
        EXPECT_EQ(answer.rfind("HTTP/1.1 401 ", 0), 0u) << account;
        EXPECT_FALSE(Accepted(answer));
    }
    // The wifi fields keep their defaults (empty ssid, enable 0), which shows that no refused
    // request wrote anything.
    EXPECT_EQ(camera.wifi.ssid, "");
    EXPECT_EQ(camera.wifi.enable, 0);
}

TEST_F(CgiFixture, WifiSettingsAreStoredAndReadBack) {
    // %20 in the ssid is decoded to a blank. The key's ';' and quote character are kept as given
    // and read back inside the quoted value.
    EXPECT_TRUE(
        Accepted(Ask("setwirelessattr&-wf_ssid=Home%20Net&-wf_enable=1&-wf_auth=3&-wf_key="
                     "k;ey'1&-wf_enc=1&-wf_mode=0")));
    const std::string answer = Ask("getwirelessattr");
    for (const char* line :
         {"var wf_enable=1;\r\n", "var wf_ssid=\"Home Net\";\r\n", "var wf_auth=3;\r\n",
          "var wf_key=\"k;ey'1\";\r\n", "var wf_enc=1;\r\n", "var wf_mode=0;\r\n"})
        EXPECT_NE(answer.find(line), std::string::npos) << line;
    // The wizard sends -1 for a list with nothing chosen; values out of range change nothing,
    // and neither does text that would break the answer's lines or end a value early, whether
    // it comes to be kept or to be checked.
    for (const char* bad :
         {"-wf_enc=-1", "-wf_auth=4", "-wf_enable=x", "-wf_ssid=a%0D%0Avar b=1",
          "-wf_ssid=a%22;var wf_key=%22forged", "-wf_key=%22", "-wf_key=a\";var x=\"b",
          "-wf_key=0123456789012345678901234567890123456789012345678901234567890123"}) {
        for (const char* command : {"setwirelessattr&", "chkwirelessattr&"}) {
            const std::string refused = Ask(std::string(command) + bad);
            EXPECT_NE(refused.find("[Error]"), std::string::npos) << command << bad;
        }
    }
    // After all the refusals, the camera still holds what the first accepted set stored.
    EXPECT_EQ(camera.wifi.ssid, "Home Net");
    EXPECT_EQ(camera.wifi.enc, 1);
}

TEST_F(CgiFixture, SurveyListsEveryNetworkByIndex) {
    // Each survey entry lists ssid, rssi, auth, enc and channel, the order matching the w*-arrays
    // of the answer. The second network's empty enc must still appear as an empty quoted string.
    behaviour.survey = {{"Home", "40", "WPA2-PSK", "AES", "6"}, {"Cafe", "75", "None", "", "11"}};
    const std::string answer = Ask("searchwireless");
    EXPECT_TRUE(Accepted(answer));
    for (const char* line :
         {"var waccess_points=2;\r\n", "wessid[0]=\"Home\";\r\n", "wrssi[1]=\"75\";\r\n",
          "wauth[1]=\"None\";\r\n", "wenc[1]=\"\";\r\n", "wchannel[1]=\"11\";\r\n"})
        EXPECT_NE(answer.find(line), std::string::npos) << line;
    behaviour.survey.clear();
    // An empty survey still answers, with a count of zero and no array lines.
    EXPECT_NE(Ask("searchwireless").find("var waccess_points=0;\r\n"), std::string::npos);
}

TEST_F(CgiFixture, WifiCheckOutcomes) {
    // For each outcome, checkAccepted says whether chkwirelessattr succeeds, and result is what
    // getchkwireless reports afterwards.
    struct Case {
        WifiCheckOutcome outcome;
        bool checkAccepted;
        const char* result;
    };
    for (const Case& c : {Case{WifiCheckOutcome::Success, true, "var chkres=1;\r\n"},
                          Case{WifiCheckOutcome::Failure, true, "var chkres=0;\r\n"},
                          Case{WifiCheckOutcome::Error, false, "var chkres=0;\r\n"}}) {
        // Clearing wifiCheckRan resets the camera so that getchkwireless reports 0 before any
        // check in this round. Without it, the previous round's success would show.
        camera.wifiCheckRan = false;
        behaviour.wifiCheck = c.outcome;
        EXPECT_NE(Ask("getchkwireless").find("var chkres=0;\r\n"), std::string::npos);
        // Only the Error outcome makes the check request itself fail. Failure is accepted but
        // reports 0, and only Success reports 1.
        EXPECT_EQ(Accepted(Ask("chkwirelessattr&-wf_ssid=Home&-wf_auth=3&-wf_key=k&-wf_enc=1&"
                               "-wf_mode=0")),
                  c.checkAccepted);
        EXPECT_NE(Ask("getchkwireless").find(c.result), std::string::npos);
    }
    // A check the camera refuses leaves no result of an earlier, successful one behind.
    behaviour.wifiCheck = WifiCheckOutcome::Success;
    Ask("chkwirelessattr&-wf_ssid=Home&-wf_auth=3&-wf_key=k&-wf_enc=1&-wf_mode=0");
    // wf_auth=9 is out of range, so the check is refused. The refusal clears the success recorded
    // by the check just before.
    EXPECT_FALSE(Accepted(Ask("chkwirelessattr&-wf_auth=9")));
    EXPECT_NE(Ask("getchkwireless").find("var chkres=0;\r\n"), std::string::npos);
}

TEST_F(CgiFixture, ErrorsUnknownCommandsAndOtherPaths) {
    // With cgiError set, the answer keeps the 200 status but carries the error marker, so Accepted
    // is false.
    behaviour.cgiError = true;
    const std::string busy = Ask("getnetattr");
    EXPECT_NE(busy.find("200 OK"), std::string::npos);
    EXPECT_FALSE(Accepted(busy));
    behaviour.cgiError = false;
    EXPECT_FALSE(Accepted(Ask("reboot")));
    // A plain request for "/" carries no Authorization header and still gets the home page.
    HttpRequest page{"GET", "/", "HTTP/1.1", {}};
    // The camera name holds HTML markup, and the page must show it escaped rather than as tags.
    camera.settings.name = "<b>Hall</b>";
    const std::string home = AnswerRequest(page, camera, behaviour);
    EXPECT_NE(home.find("&lt;b&gt;Hall"), std::string::npos);
    EXPECT_EQ(home.find("ruvok"), std::string::npos);  // the page never shows the password
    page.target = "/etc/passwd";
    EXPECT_EQ(AnswerRequest(page, camera, behaviour).rfind("HTTP/1.1 404 ", 0), 0u);
    // With POST on the same unknown path the answer is 405, not 404, so the method is judged
    // before the path.
    page.method = "POST";
    EXPECT_EQ(AnswerRequest(page, camera, behaviour).rfind("HTTP/1.1 405 ", 0), 0u);
}

// Only the first occurrence is replaced. A missing `from` records a failure and returns the text
// unchanged, so a typo in a case cannot slip through quietly.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The request has only the given Authorization header, which is all that DigestParameters and
// DigestProves read here.
HttpRequest WithAuthorization(const std::string& target, const std::string& authorization) {
    return HttpRequest{"GET", target, "HTTP/1.1", {{"Authorization", authorization}}};
}

// The worked examples of RFC 7616 section 3.9.1 (SHA-256 and MD5) and of RFC 2617 (MD5, with
// and without qop), and what breaks them.
TEST(CamsimDigest, TheRfcExamplesProveTheAccountAndAlteredOnesDoNot) {
    const std::string sha256 =
        R"(Digest username="Mufasa", realm="http-auth@example.org", uri="/dir/index.html", )"
        R"(algorithm=SHA-256, nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", )"
        R"(nc=00000001, cnonce="f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", qop=auth, )"
        R"(response="753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1", )"
        R"(opaque="FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS")";
    // The MD5 variant reuses the SHA-256 header and swaps only the algorithm name and the expected
    // response.
    const std::string md5 =
        Replaced(Replaced(sha256, "SHA-256", "MD5"),
                 "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1",
                 "8ca523f5e9506fed4657c9700eebdbec");
    const std::string rfc2617 =
        R"(Digest username="Mufasa",realm="testrealm@host.com",)"
        R"(nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093",uri="/dir/index.html",qop=auth,)"
        R"(nc=00000001,cnonce="0a4f113b",response="6629fae49393a05397450978507c4ef1")";
    const std::string noQop =
        R"(Digest username="Mufasa", realm="testrealm@host.com", )"
        R"(nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", uri="/dir/index.html", )"
        R"(response="670fd8c2df070c60b045671b8b24ff02")";
    // The two accounts differ in the case of "Of", matching the password each worked example uses.
    const DigestAccount rfc7616{"http-auth@example.org", "Mufasa", "Circle of Life"};
    const DigestAccount older{"testrealm@host.com", "Mufasa", "Circle Of Life"};
    struct Case {
        const char* what;
        std::string header;
        DigestAccount account;
        AuthMode mode;
        bool proves;
    };
    // Every header parses. Only `proves` differs: the mode limits the algorithms allowed, a
    // missing algorithm is taken as MD5, hex responses match regardless of case, and a Basic
    // camera accepts no Digest proof at all.
    const Case cases[] = {
        {"SHA-256", sha256, rfc7616, AuthMode::Digest, true},
        {"MD5", md5, rfc7616, AuthMode::Digest, true},
        {"MD5 where only MD5 is offered", md5, rfc7616, AuthMode::DigestMd5, true},
        {"SHA-256 where only MD5 is offered", sha256, rfc7616, AuthMode::DigestMd5, false},
        {"no algorithm means MD5", Replaced(md5, "algorithm=MD5, ", ""), rfc7616, AuthMode::Digest,
         true},
        {"upper-case response", Replaced(md5, "8ca523f5e9506fed", "8CDA1C012E16110B"), rfc7616,
         AuthMode::Digest, true},
        {"RFC 2617 with qop", rfc2617, older, AuthMode::DigestMd5, true},
        {"RFC 2069, no qop", noQop, older, AuthMode::Digest, true},
        {"wrong password",
         sha256,
         {rfc7616.realm, "Mufasa", "Circle of life"},
         AuthMode::Digest,
         false},
        {"other user", Replaced(sha256, "\"Mufasa\"", "\"mufasa\""), rfc7616, AuthMode::Digest,
         false},
        {"other realm", sha256, {"camsim", "Mufasa", "Circle of Life"}, AuthMode::Digest, false},
        {"uri not the target", Replaced(sha256, "/dir/index.html", "/dir/index.html?a=1"), rfc7616,
         AuthMode::Digest, false},
        {"qop auth-int", Replaced(sha256, "qop=auth", "qop=auth-int"), rfc7616, AuthMode::Digest,
         false},
        {"nc not 8 hex digits", Replaced(sha256, "nc=00000001", "nc=1"), rfc7616, AuthMode::Digest,
         false},
        {"qop without cnonce",
         Replaced(sha256, "cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", ", ""), rfc7616,
         AuthMode::Digest, false},
        {"cnonce without qop", Replaced(noQop, "uri=", "cnonce=\"0a4f113b\", uri="), older,
         AuthMode::Digest, false},
        {"hashed user name", sha256 + ", userhash=true", rfc7616, AuthMode::Digest, false},
        {"SHA-512-256", Replaced(sha256, "SHA-256", "SHA-512-256"), rfc7616, AuthMode::Digest,
         false},
        {"Basic camera", md5, rfc7616, AuthMode::Basic, false},
    };
    // DigestParameters must read every header, altered ones included, so that refusals come from
    // DigestProves alone and not from parsing.
    for (const Case& c : cases) {
        const HttpRequest request = WithAuthorization("/dir/index.html", c.header);
        auto parameters = DigestParameters(request);
        ASSERT_TRUE(parameters) << c.what;
        EXPECT_EQ(DigestProves(*parameters, request, c.account, c.mode), c.proves) << c.what;
    }
}

TEST(CamsimDigest, ReadsQuotedParametersAndRefusesMalformedOnes) {
    // The scheme is matched in any case and parameter names are lowered ("UserName" becomes
    // "username"). A quoted value keeps its escaped quote and its comma, and blanks around the
    // comma are skipped.
    auto parameters =
        DigestParameters(WithAuthorization("/", R"(digest UserName="Mu\"fa, sa" ,nc=00000001)"));
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->at("username"), "Mu\"fa, sa");
    EXPECT_EQ(parameters->at("nc"), "00000001");
    // Refused: no parameters, a trailing blank only, another scheme, an unclosed quote, an empty
    // name, an empty item, a missing comma, a repeated name, an empty unquoted value and a quote
    // left open after a backslash.
    for (const char* bad :
         {"Digest", "Digest ", "Basic YWRtaW46cnV2b2s=", R"(Digest username="open)", "Digest =x",
          "Digest a=1,,b=2", "Digest a=1 b=2", "Digest a=1, a=2", "Digest a=", R"(Digest a="\)"})
        EXPECT_FALSE(DigestParameters(WithAuthorization("/", bad))) << bad;
}

// A camera that asks for Digest, as a client meets it: a 401 with fresh nonces first.
struct DigestFixture : CgiFixture {
    // The same target serves as the request target and as the digest uri; the "uri not the target"
    // case shows they must match.
    const std::string target = "/cgi-bin/hi3510/param.cgi?cmd=getnetattr";

    // Plain Digest mode offers both algorithms, unlike DigestMd5.
    DigestFixture() { behaviour.auth = AuthMode::Digest; }

    std::string Answer(const std::string& authorization) {
        HttpRequest request{"GET", target, "HTTP/1.1", {}};
        // An empty argument sends no Authorization header at all, which draws a fresh challenge.
        if (!authorization.empty()) request.headers.emplace_back("Authorization", authorization);
        return AnswerRequest(request, camera, behaviour);
    }

    // The algorithms of the answer's challenges in their order, and their nonce.
    static std::pair<std::vector<std::string>, std::string> Challenges(const std::string& answer) {
        static const std::string prefix =
            "WWW-Authenticate: Digest realm=\"camsim\", qop=\"auth\", algorithm=";
        std::vector<std::string> algorithms;
        std::string nonce;
        for (size_t at = answer.find(prefix); at != std::string::npos;
             at = answer.find(prefix, at + 1)) {
            const size_t start = at + prefix.size();
            const size_t comma = answer.find(", nonce=\"", start);
            const size_t end = answer.find('"', comma + 9);
            // A header cut short stops the scan rather than taking a substring from npos.
            if (comma == std::string::npos || end == std::string::npos) break;
            algorithms.push_back(answer.substr(start, comma - start));
            const std::string found = answer.substr(comma + 9, end - comma - 9);
            EXPECT_EQ(found.size(), 32u) << "a 128-bit nonce in hex";
            EXPECT_TRUE(nonce.empty() || nonce == found) << "one nonce per answer";
            nonce = found;
        }
        return {algorithms, nonce};
    }

    // The response is computed as a client would: ha1 over "admin:camsim:password", ha2 over
    // "GET:target". With qop, nc 00000001 and cnonce c0ffee join the hash; without qop, only nonce
    // and ha2 do.
    std::string Authorization(const std::string& algorithm, const std::string& nonce,
                              const std::string& password, bool withQop = true) {
        const std::string ha1 = DigestHex(algorithm, "admin:camsim:" + password);
        const std::string ha2 = DigestHex(algorithm, "GET:" + target);
        const std::string response =
            withQop ? DigestHex(algorithm, ha1 + ":" + nonce + ":00000001:c0ffee:auth:" + ha2)
                    : DigestHex(algorithm, ha1 + ":" + nonce + ":" + ha2);
        return "Digest username=\"admin\", realm=\"camsim\", uri=\"" + target +
               "\", algorithm=" + algorithm + ", nonce=\"" + nonce + "\", response=\"" + response +
               "\"" + (withQop ? ", qop=auth, nc=00000001, cnonce=\"c0ffee\"" : "");
    }
};

TEST_F(DigestFixture, EachRefusalOffersBothAlgorithmsWithAFreshNonceAndBasicIsRefused) {
    const std::string basic = "Basic " + labtest::Base64Encode("admin:ruvok");
    // A Basic header sent to a Digest camera is answered with 401 and a challenge instead of being
    // accepted.
    const std::string first = Answer(basic);
    EXPECT_EQ(first.rfind("HTTP/1.1 401 ", 0), 0u);
    const auto [algorithms, nonce] = Challenges(first);
    EXPECT_EQ(algorithms, (std::vector<std::string>{"SHA-256", "MD5"}));
    // A second refusal carries a new nonce, unlike the first one's.
    const std::string second = Challenges(Answer("")).second;
    EXPECT_NE(second, nonce);

    EXPECT_TRUE(Accepted(Answer(Authorization("SHA-256", nonce, "ruvok"))));
    // The first nonce still proves an account after a second one was issued, because several
    // nonces are kept at once.
    EXPECT_TRUE(Accepted(Answer(Authorization("MD5", nonce, "ruvok"))));  // older nonces stay
    EXPECT_TRUE(Accepted(Answer(Authorization("MD5", second, "ruvok", false))));
    // A wrong password with a known nonce is a plain 401 without stale, so a client asks the user
    // again rather than retrying silently.
    const std::string wrong = Answer(Authorization("SHA-256", second, "wrong"));
    EXPECT_EQ(wrong.rfind("HTTP/1.1 401 ", 0), 0u);
    EXPECT_EQ(wrong.find("stale"), std::string::npos);

    // A right answer for a nonce the camera never issued, or has forgotten, is stale.
    EXPECT_NE(Answer(Authorization("SHA-256", std::string(32, 'a'), "ruvok")).find("stale=true"),
              std::string::npos);
    // Four nonces so far (two challenges, the refusals of the wrong and the stale answer);
    // with kKept + 1 the first one is forgotten, the second is still kept.
    for (size_t issued = 4; issued < NonceRing::kKept + 1; ++issued) Answer("");
    // Despite the kKept + 1 issues, the second nonce is still accepted; only the very first has
    // dropped out.
    EXPECT_TRUE(Accepted(Answer(Authorization("SHA-256", second, "ruvok"))));
    EXPECT_NE(Answer(Authorization("SHA-256", nonce, "ruvok")).find("stale=true"),
              std::string::npos);
}

TEST_F(DigestFixture, AnMd5CameraOffersAndTakesOnlyMd5) {
    // In DigestMd5 mode, a single MD5 challenge is offered, and a correct SHA-256 response is
    // still refused with 401.
    behaviour.auth = AuthMode::DigestMd5;
    const auto [algorithms, nonce] = Challenges(Answer(""));
    EXPECT_EQ(algorithms, std::vector<std::string>{"MD5"});
    EXPECT_EQ(Answer(Authorization("SHA-256", nonce, "ruvok")).rfind("HTTP/1.1 401 ", 0), 0u);
    EXPECT_TRUE(Accepted(Answer(Authorization("MD5", nonce, "ruvok"))));
}

// Mutated copies of real requests (bytes changed, cut, repeated): whatever comes, reading and
// answering stay within bounds (the sanitizer build checks every access).
TEST_F(CgiFixture, MutatedRequestsAreHandledSafely) {
    // The seeds are a full Basic request with a broken %-escape, a short Basic request, and a
    // Digest head with an escaped quote in cnonce, so all three readers get exercised.
    const std::vector<std::string> seeds = {
        WizardRequest("GET /cgi-bin/hi3510/param.cgi?cmd=setwirelessattr&-wf_ssid=a b&-wf_enable=1"
                      "&-wf_auth=3&-wf_key=%41%&-wf_enc=1&-wf_mode=0",
                      "admin:ruvok"),
        WizardRequest("GET /cgi-bin/hi3510/param.cgi?cmd=searchwireless", "admin:ruvok"),
        "GET /cgi-bin/hi3510/param.cgi?cmd=getnetattr HTTP/1.1\r\nAuthorization: Digest "
        "username=\"admin\", realm=\"camsim\", uri=\"/cgi-bin/hi3510/param.cgi?cmd=getnetattr\", "
        "algorithm=SHA-256, nonce=\"00\", nc=00000001, cnonce=\"a\\\"b\", qop=auth, "
        "response=\"00\"\r\n\r\n"};
    behaviour.survey = {{"Home", "40", "WPA2-PSK", "AES", "6"}};
    // A fixed seed makes every run mutate the same way, so a failing round can be repeated.
    std::mt19937 random(20261213);
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[round % seeds.size()];
        // Odd rounds answer as a Digest camera and even rounds as Basic, so each seed meets both
        // ways of checking the account.
        behaviour.auth = round % 2 ? AuthMode::Digest : AuthMode::Basic;
        const int edits = 1 + static_cast<int>(random() % 8);
        // Between one and eight edits; the empty check stops further edits once erasing has
        // removed everything, since `% text.size()` needs a non-empty text.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            // The edits: overwrite one byte, erase up to 15 bytes, duplicate up to 63 bytes in
            // place, or insert one of nine bytes that matter to the parsers, the ninth being the
            // literal's explicit NUL.
            switch (random() % 4) {
                case 0:
                    text[at] = static_cast<char>(random());
                    break;
                case 1:
                    text.erase(at, random() % 16);
                    break;
                case 2:
                    text.insert(at, text.substr(at, random() % 64));
                    break;
                default:
                    text.insert(at, 1, "\r\n:%=&?\"\0"[random() % 9]);
            }
        }
        const size_t end = FindHeadEnd(text);
        auto request = ParseRequestHead(std::string_view(text).substr(0, end));
        // Only heads that parse are answered. Each answer must still begin with a status line,
        // whatever the input.
        if (request) {
            const std::string answer = AnswerRequest(*request, camera, behaviour);
            ASSERT_EQ(answer.rfind("HTTP/1.1 ", 0), 0u);
        }
    }
    // However the ssid was mutated, anything stored stays within 32 bytes.
    EXPECT_LE(camera.wifi.ssid.size(), 32u);
}

TEST(CamsimNames, OnlyNamesTheCameraCanKeep) {
    // Multi-byte names pass, and 40 ASCII bytes is the longest accepted; 41 is refused.
    EXPECT_TRUE(IsAcceptableName("Camera 1"));
    EXPECT_TRUE(IsAcceptableName("门口摄像头"));
    EXPECT_TRUE(IsAcceptableName(std::string(40, 'n')));
    EXPECT_TRUE(IsAcceptableName("caf\xc3\xa9 \xc2\xa0"));  // U+00A0 is no control
    // The bad list mixes the empty name, an over-long one, characters that act as separators or
    // quotes in key lists, queries and answers (backslash, '=', '"', '&'), control characters, and
    // byte sequences that are not well-formed UTF-8.
    for (const std::string& bad :
         {std::string(), std::string(41, 'n'), std::string("a\\b"), std::string("a=b"),
          std::string("a\"b"), std::string("a&b"), std::string("a\nb"), std::string("a\x7f"),
          std::string("a\xc2\x85"
                      "b"),
          std::string("\xc2\x9f"), std::string("\xe9\x97"), std::string("\xc0\xaf"),
          // Not well-formed: overlong '"' and '=', the older three-byte form, a surrogate, a
          // code point above U+10FFFF.
          std::string("a\xe0\x80\xa2"), std::string("a\xf0\x80\x80\xbd"),
          std::string("\xe0\x83\xa9"), std::string("\xed\xa0\x80"),
          std::string("\xf4\x90\x80\x80")})
        EXPECT_FALSE(IsAcceptableName(bad)) << bad;
}

// The web server on loopback: a real connection, bounds and the behaviour options.
struct WebFixture : ::testing::Test {
    Behaviour behaviour;
    // A single camera on 127.0.0.1. Its port starts at 0 and is set by StartOnFreePort once the
    // server is listening.
    CameraSet cameras{{SimCamera{
        {"A1", "Cam", "", "", "V1", 0, "127.0.0.1", "255.0.0.0", "", false, "admin", "ruvok"},
        {},
        false,
        {}}}};
    // The server is built from the same cameras and behaviour the tests change, and behaviour is
    // set before StartOnFreePort starts it.
    WebServer web{cameras, behaviour};
    uint16_t port = 0;

    void StartOnFreePort() {
        // Candidates start at 20000 plus the pid modulo 20000, so test processes running side by
        // side begin on different ports, and it steps up until Listen succeeds.
        for (uint16_t candidate = 20000 + static_cast<uint16_t>(getpid() % 20000); !port;
             ++candidate) {
            std::string error;
            if (web.Listen(0, "127.0.0.1", candidate, error)) port = candidate;
        }
        // The camera's own settings get the chosen port, so its record matches where it actually
        // listens. Start comes only after Listen.
        cameras.With(0, [&](SimCamera& c) { c.settings.port = port; });
        web.Start();
    }

    // Returns -1 when nothing listens on the port, which the port-move case uses for the old port.
    // The 3-second receive timeout keeps reads from hanging.
    int Connect(uint16_t to) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(to);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        timeval timeout{3, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        return fd;
    }

    // Sends text and reads until the server closes or stays silent for `silenceMs`.
    std::string Exchange(const std::string& text, int silenceMs = 3000, bool* closed = nullptr) {
        const int fd = Connect(port);
        if (fd < 0) return "no connection";
        send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        // Milliseconds become a timeval, e.g. 500 gives {0, 500000}, and 3000 gives {3, 0}.
        timeval timeout{silenceMs / 1000, (silenceMs % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string answer;
        char buffer[4096];
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
        if (closed) *closed = n == 0;
        close(fd);
        return answer;
    }
};

// By default the server closes the connection after its answer, so the read ends well before the
// 3-second wait.
TEST_F(WebFixture, AnswersAndCloses) {
    StartOnFreePort();
    bool closed = false;
    const std::string answer =
        Exchange(WizardRequest("GET /cgi-bin/hi3510/param.cgi?cmd=getnetattr", "admin:ruvok"), 3000,
                 &closed);
    EXPECT_TRUE(Accepted(answer)) << answer;
    EXPECT_TRUE(closed);
}

TEST_F(WebFixture, OversizedOrGarbageHeadsGetBadRequestAndTheServerGoesOn) {
    StartOnFreePort();
    // A head longer than kMaxRequestHeadBytes, and one of raw bytes given with an explicit length
    // so its leading NUL is kept, each get 400. The last request shows the server still answers
    // afterwards.
    EXPECT_EQ(Exchange(std::string(kMaxRequestHeadBytes + 10, 'A')).rfind("HTTP/1.1 400 ", 0), 0u);
    EXPECT_EQ(Exchange(std::string("\0\x01\xff garbage\r\n\r\n", 16)).rfind("HTTP/1.1 400 ", 0),
              0u);
    EXPECT_TRUE(Accepted(
        Exchange(WizardRequest("GET /cgi-bin/hi3510/param.cgi?cmd=getnetattr", "admin:ruvok"))));
}

TEST_F(WebFixture, KeepsTheConnectionOpenAfterTheAnswerWhenAsked) {
    // The connection stays open 2000 ms, longer than the client's 500 ms wait, so recv times out
    // with -1 and `closed` stays false.
    behaviour.keepOpenMs = 2000;
    StartOnFreePort();
    bool closed = true;
    const std::string answer = Exchange(
        WizardRequest("GET /cgi-bin/hi3510/param.cgi?cmd=getnetattr", "admin:ruvok"), 500, &closed);
    EXPECT_TRUE(Accepted(answer));
    EXPECT_FALSE(closed);  // the client's wait ran out; the camera did not close
}

TEST_F(WebFixture, SetPortMovesTheWebServer) {
    StartOnFreePort();
    // SetPort both moves the listener and stores the new port in the camera's settings.
    CameraControl control(cameras, web, nullptr, std::nullopt);
    const uint16_t old = port;
    const uint16_t moved = old + 1;
    ASSERT_EQ(control.SetPort(0, std::to_string(moved)), CommandStatus::Done);
    EXPECT_EQ(cameras.Get(0).settings.port, moved);
    port = moved;
    EXPECT_TRUE(Accepted(
        Exchange(WizardRequest("GET /cgi-bin/hi3510/param.cgi?cmd=getnetattr", "admin:ruvok"))));
    // Nothing listens on the old port after the move, so the connection is refused.
    const int stale = Connect(old);
    EXPECT_LT(stale, 0);
    if (stale >= 0) close(stale);
    // Refused ports: zero, above 65535, trailing letters, empty, a sign, a leading blank and a hex
    // form. Each must be BadValue, leaving the port unchanged.
    for (const char* bad : {"0", "65536", "80x", "", "+80", " 80", "-80", "0x50"})
        EXPECT_EQ(control.SetPort(0, bad), CommandStatus::BadValue) << bad;
    // Leading zeros are decimal all the same, and the record shows the plain number.
    ASSERT_EQ(control.SetPort(0, "0" + std::to_string(old)), CommandStatus::Done);
    EXPECT_EQ(cameras.Get(0).settings.port, old);
    // MakeRecord's port is a C string compared by content, and it shows no leading zero.
    EXPECT_STREQ(MakeRecord(cameras.Get(0).settings).port, std::to_string(old).c_str());
}
