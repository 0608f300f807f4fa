#include "discovery/device_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/devicelist/fake_search_library.h"
#include "tests/devicelist/record_fixture.h"

namespace {

class RecordingHost : public SearchHost {
public:
    void HandOverChannels(SearchLibrary::Handle multicast,
                          SearchLibrary::Handle broadcast) override {
        handedMulticast = multicast;
        handedBroadcast = broadcast;
    }
    std::string ChosenAdapterText() override { return adapterText; }
    void ReportOpenFailure() override { ++failures; }
    void PostFoundRecord(SearchChannel channel, std::unique_ptr<DeviceRecord> copy) override {
        std::lock_guard lock(mutex);
        posted.emplace_back(channel, std::move(copy));
    }
    void ReportSearchEnd(const SearchFacts& facts) override { ends.push_back(facts); }
    SearchLibrary::Handle handedMulticast = nullptr;
    SearchLibrary::Handle handedBroadcast = nullptr;
    std::string adapterText;
    int failures = 0;
    std::mutex mutex;
    std::vector<std::pair<SearchChannel, std::unique_ptr<DeviceRecord>>> posted;
    std::vector<SearchFacts> ends;
};

void SetAdapter(AdapterTable& table, int slot, const char* description, const char* address) {
    AdapterEntry& entry = table[slot];
    std::strncpy(entry.description, description, sizeof entry.description - 1);
    std::strncpy(entry.addressBlock.address[0], address, sizeof entry.addressBlock.address[0] - 1);
    entry.addressCount = 1;
}

class DeviceSearchTest : public ::testing::Test {
protected:
    FakeSearchLibrary library;
    RecordingHost host;
    DeviceSearch search{library, host};
};

TEST(SearchSettingsTest, CyclesAndPausesAreClamped) {
    struct Case {
        int value, cycles, pause;
    };
    for (const Case& c : {Case{0, 5, 1}, Case{-7, 5, 1}, Case{1, 5, 1}, Case{200, 200, 200},
                          Case{1000, 1000, 1000}, Case{99999, 5000, 1000}}) {
        EXPECT_EQ(ClampSearchCycles(c.value), c.cycles) << c.value;
        EXPECT_EQ(ClampSearchInterval(c.value), c.pause) << c.value;
    }
}

TEST(ChooseAdapterTest, FirstExactMatchElseSlotZero) {
    AdapterTable table{};
    EXPECT_EQ(&ChooseAdapter(table, "eth0"), &table[0]);  // empty table: all-zero slot 0
    EXPECT_EQ(table[0].addressCount, 0);
    SetAdapter(table, 0, "eth0", "10.0.0.2");
    SetAdapter(table, 1, "wlan0", "192.168.1.2");
    SetAdapter(table, 2, "wlan0", "192.168.2.2");
    EXPECT_EQ(&ChooseAdapter(table, "wlan0"), &table[1]);
    EXPECT_EQ(&ChooseAdapter(table, "WLAN0"), &table[0]);
    EXPECT_EQ(&ChooseAdapter(table, ""), &table[0]);  // nothing selected, empty slots
}

TEST_F(DeviceSearchTest, MissingSettingsGiveFiveCyclesOfMulticastThenBroadcast) {
    SetAdapter(search.m_adapters, 0, "eth0", "10.0.0.2");
    host.adapterText = "eth0";
    search.RunSearch();
    std::vector<std::string> expected{"create 239.255.255.250:12109/5",
                                      "create 255.255.255.255:12222/5", "bind 10.0.0.2/1",
                                      "handler multicast", "handler broadcast"};
    for (int i = 0; i < 5; ++i) {
        expected.push_back("search multicast");
        expected.push_back("search broadcast");
    }
    EXPECT_EQ(library.Calls(), expected);
    EXPECT_EQ(search.m_nMaxTimes, 5);
    EXPECT_EQ(search.m_nInterval, 1);
    EXPECT_EQ(host.handedMulticast, library.multicast);
    EXPECT_EQ(host.handedBroadcast, library.broadcast);
}

TEST_F(DeviceSearchTest, ChannelsOpenAndBindOnlyAtTheFirstSearchOfTheRun) {
    SetAdapter(search.m_adapters, 0, "eth0", "10.0.0.2");
    SetAdapter(search.m_adapters, 1, "eth1", "172.16.0.2");
    host.adapterText = "eth1";
    search.RunSearch();
    host.adapterText = "eth0";  // the user changes the card afterwards
    search.RunSearch();
    EXPECT_EQ(library.Count("create 239.255.255.250:12109/5"), 1);
    EXPECT_EQ(library.Count("bind 172.16.0.2/1"), 1);
    EXPECT_EQ(library.Count("bind 10.0.0.2/1"), 0);
    EXPECT_EQ(library.Count("handler multicast"), 1);
    EXPECT_EQ(library.Count("search broadcast"), 10);
}

TEST_F(DeviceSearchTest, NoChannelMeansAMessageAndNoProbe) {
    library.failMulticast = library.failBroadcast = true;
    search.RunSearch();
    EXPECT_EQ(host.failures, 1);
    EXPECT_EQ(library.Count("search multicast") + library.Count("search broadcast"), 0);
    EXPECT_EQ(library.Calls().size(), 2u);  // the two opens: no bind, no handler
}

TEST_F(DeviceSearchTest, AfterAPartlyFailedOpeningTheNextSearchOpensTheMissingChannel) {
    library.failBroadcast = true;
    search.RunSearch();
    EXPECT_EQ(host.failures, 1);
    EXPECT_EQ(host.handedMulticast, library.multicast);  // so the frame closes it at its end
    EXPECT_EQ(library.Calls().size(), 2u);  // the two opens: no bind, no handler, no probe

    library.failBroadcast = false;
    search.RunSearch();
    EXPECT_EQ(host.failures, 1);
    EXPECT_EQ(library.Count("create 239.255.255.250:12109/5"), 1);
    EXPECT_EQ(library.Count("create 255.255.255.255:12222/5"), 2);
    EXPECT_EQ(host.handedBroadcast, library.broadcast);
    EXPECT_EQ(library.Count("handler multicast") + library.Count("handler broadcast"), 2);
    EXPECT_EQ(library.Count("search broadcast"), 5);
}

TEST_F(DeviceSearchTest, NoHandlerRegisteredMeansNoProbe) {
    library.failHandlers = true;
    search.RunSearch();
    EXPECT_EQ(host.failures, 0);
    EXPECT_EQ(library.Count("search multicast"), 0);
}

TEST_F(DeviceSearchTest, StopEndsTheSearchAtTheEndOfTheCycle) {
    search.m_nMaxTimes = 100;
    library.onSearch = [&](SearchLibrary::Handle handle) {
        if (handle == library.multicast) search.RequestStop();
    };
    search.RunSearch();
    EXPECT_EQ(library.Count("search multicast"), 1);
    EXPECT_EQ(library.Count("search broadcast"), 1);
    EXPECT_TRUE(host.ends.empty());  // a stopped search says nothing of why nothing came
}

TEST_F(DeviceSearchTest, ASearchThatRanToItsEndReportsWhatBecameOfItsProbes) {
    library.onSearch = [&](SearchLibrary::Handle handle) {
        if (handle == library.multicast) {
            library.ReportProbe(handle, VESKOR_PROBE_NOT_SENT, "Network is unreachable");
        } else {
            library.ReportProbe(handle, VESKOR_PROBE_HEARD);
        }
    };
    search.RunSearch();  // an empty adapter table
    SetAdapter(search.m_adapters, 3, "eth0", "10.0.0.2");
    library.onSearch = nullptr;
    search.RunSearch();  // each search starts from nothing
    ASSERT_EQ(host.ends.size(), 2u);
    EXPECT_FALSE(host.ends[0].adapterWithAddress);
    EXPECT_EQ(host.ends[0].unsentReason, "Network is unreachable");
    EXPECT_TRUE(host.ends[0].probesHeard);
    EXPECT_TRUE(host.ends[1].adapterWithAddress);
    EXPECT_EQ(host.ends[1].unsentReason, "");
    EXPECT_FALSE(host.ends[1].probesHeard);
    EXPECT_TRUE(host.posted.empty());  // reports of probes are no devices
}

// A search asks for answers at once until a probe has brought AnswerWindows::kSpreadFrom of
// them, and for answers spread over the library's window from then on. Devices may answer the
// last probe until its window and the round trip have passed: only then has the search heard
// all it asked for, and a stop meanwhile still ends it.
TEST(DeviceSearchEndTest, ProbesSpreadTheAnswersOfALargeSiteAndTheEndWaitsForThem) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    FakeSearchLibrary library;
    library.answerWindow = milliseconds(300);
    RecordingHost host;
    DeviceSearch search(library, host);
    Clock::time_point lastProbe;
    library.onSearch = [&](SearchLibrary::Handle) { lastProbe = Clock::now(); };
    search.RunSearch();  // nobody answers: a small site
    Clock::time_point ended = Clock::now();
    ASSERT_EQ(host.ends.size(), 1u);
    EXPECT_EQ(library.Windows(), std::vector<milliseconds>(10, milliseconds(0)));
    EXPECT_GE(ended - lastProbe, AnswerWindows::kMinRoundTrip);

    // The first probe brings kSpreadFrom answers (they come in before the second leaves).
    std::vector<DeviceRecord> site;
    for (int i = 0; i < AnswerWindows::kSpreadFrom; ++i)
        site.push_back(MakeRecord("cam-" + std::to_string(i), "10.0.0.9"));
    int probes = 0;
    library.onSearch = [&](SearchLibrary::Handle handle) {
        lastProbe = Clock::now();
        if (++probes == 2)
            for (const DeviceRecord& record : site) library.Answer(handle, &record);
    };
    search.RunSearch();
    ended = Clock::now();
    ASSERT_EQ(host.ends.size(), 2u);
    std::vector<milliseconds> expected(2, milliseconds(0));
    expected.resize(10, library.answerWindow);
    const std::vector<milliseconds> windows = library.Windows();
    EXPECT_EQ(std::vector<milliseconds>(windows.begin() + 10, windows.end()), expected);
    EXPECT_GE(ended - lastProbe, library.answerWindow + AnswerWindows::kMinRoundTrip);

    // A multicast probe that asked for answers at once brings them: the spread probe follows on
    // that channel at once, not after the pause.
    search.m_nInterval = 200;
    probes = 0;
    Clock::time_point burst;
    Clock::time_point spread;
    std::thread answers;
    library.onSearch = [&](SearchLibrary::Handle handle) {
        lastProbe = Clock::now();
        if (++probes == 1) {
            burst = lastProbe;
            answers = std::thread([&, handle] {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                for (const DeviceRecord& record : site) library.Answer(handle, &record);
            });
        }
        if (probes == 2) spread = lastProbe;
    };
    search.RunSearch();
    answers.join();
    const std::vector<std::string> calls = library.Calls();
    const std::vector<std::string> searches(calls.end() - 11, calls.end());
    EXPECT_EQ(searches[0], "search multicast");
    EXPECT_EQ(searches[1], "search multicast");
    EXPECT_EQ(searches[2], "search broadcast");
    EXPECT_EQ(library.Windows()[20], milliseconds(0));
    EXPECT_EQ(library.Windows()[21], library.answerWindow);
    EXPECT_LT(spread - burst, milliseconds(100));

    // Stopped while it waits for the last answers: it ends without reporting an end.
    std::thread stopper;
    probes = 0;
    library.onSearch = [&](SearchLibrary::Handle handle) {
        lastProbe = Clock::now();
        if (++probes == 2)
            for (const DeviceRecord& record : site) library.Answer(handle, &record);
        if (probes == 10)
            stopper = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                search.RequestStop();
            });
    };
    search.RunSearch();
    stopper.join();
    EXPECT_LT(Clock::now() - lastProbe, library.answerWindow);
    EXPECT_EQ(host.ends.size(), 3u);
}

// A camera first heard after the last probe left lost its earlier answers (a busy PC's buffer
// overflowed), and others may have lost theirs: the search adds a round, and goes on adding one,
// at most AnswerWindows::kMaxExtraRounds, while the last brought a camera not heard before.
TEST(DeviceSearchEndTest, ACameraFirstHeardAfterTheLastProbeAddsARound) {
    struct Case {
        const char* name;
        int lateCameras;  // so many of the search's last probes each bring a new camera
        bool heardAgain;  // the tenth probe brings again the camera heard at the first
        int probes;
    };
    const int most = AnswerWindows::kMaxExtraRounds;
    const Case cases[] = {
        {"everything heard in the rounds", 0, false, 10},
        {"a camera heard again adds nothing", 0, true, 10},
        {"one late camera: one round more", 1, false, 12},
        {"a new camera after every round: five rounds more", most + 1, false, 10 + 2 * most},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSearchLibrary library;
        RecordingHost host;
        DeviceSearch search(library, host);
        search.m_nInterval = 40;  // the first answer comes within the first round
        const DeviceRecord first = MakeRecord("cam-first", "10.0.0.9");
        std::vector<DeviceRecord> late;
        for (int i = 0; i < c.lateCameras; ++i)
            late.push_back(MakeRecord("cam-late-" + std::to_string(i), "10.0.0.9"));
        int probes = 0;
        std::vector<std::thread> answers;
        // These answers come a moment after the probe left, as over a link.
        const auto answerSoon = [&](SearchLibrary::Handle handle, const DeviceRecord* record) {
            answers.emplace_back([&library, handle, record] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                library.Answer(handle, record);
            });
        };
        library.onSearch = [&](SearchLibrary::Handle handle) {
            if (++probes == 1) answerSoon(handle, &first);
            if (probes == 10 && c.heardAgain) answerSoon(handle, &first);
            // A round's last probe is the broadcast probe: the 10th, 12th, ...
            const int lateIndex = (probes - 10) / 2;
            if (probes >= 10 && probes % 2 == 0 && lateIndex < c.lateCameras)
                answerSoon(handle, &late[lateIndex]);
        };
        search.RunSearch();
        for (std::thread& answer : answers) answer.join();
        EXPECT_EQ(probes, c.probes);
        EXPECT_EQ(host.ends.size(), 1u);
    }
}

TEST_F(DeviceSearchTest, AnswersArePostedAsCopiesUntilAStop) {
    search.RunSearch();
    DeviceRecord record = MakeRecord("cam-1", "10.0.0.7");
    library.Answer(library.broadcast, &record);
    library.Answer(library.multicast, &record);
    library.Answer(library.multicast, nullptr);
    ASSERT_EQ(host.posted.size(), 2u);
    EXPECT_EQ(host.posted[0].first, SearchChannel::kBroadcast);
    EXPECT_EQ(host.posted[1].first, SearchChannel::kMulticast);
    EXPECT_NE(host.posted[0].second.get(), &record);
    EXPECT_EQ(std::memcmp(host.posted[0].second.get(), &record, sizeof record), 0);

    search.RequestStop();  // a search that ended leaves the flag at 0; a stop drops answers
    library.Answer(library.broadcast, &record);
    EXPECT_EQ(host.posted.size(), 2u);
}

// Answers stream in from several library threads while the search probes and the user
// interface stops it: run under ThreadSanitizer.
TEST_F(DeviceSearchTest, AnswersOnLibraryThreadsRaceAStop) {
    search.RunSearch();  // opens the channels and registers the callbacks
    search.m_nMaxTimes = 5000;
    std::thread searcher([&] { search.RunSearch(); });
    std::vector<std::thread> answerers;
    std::atomic<bool> stopped{false};
    for (int t = 0; t < 3; ++t)
        answerers.emplace_back([&, t] {
            DeviceRecord record = MakeRecord("cam-" + std::to_string(t), "10.0.0.9");
            for (int i = 0; i < 2000; ++i) {
                // An answer sent once the stop is known is marked; none may be posted.
                if (stopped.load()) record.version[0] = 'S';
                library.Answer(t % 2 ? library.broadcast : library.multicast, &record);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    search.RequestStop();
    stopped.store(true);
    searcher.join();
    for (std::thread& t : answerers) t.join();
    std::lock_guard lock(host.mutex);
    for (const auto& [channel, copy] : host.posted) ASSERT_NE(copy->version[0], 'S');
    EXPECT_LT(library.Count("search multicast"), 5000 + 5);
}

}  // namespace
