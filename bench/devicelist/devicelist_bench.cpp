// devicelist_bench [RUNS]: how fast the device list page lists cameras and how long its
// user-interface thread can stall meanwhile. The page runs offscreen with the search library
// replaced by simulated cameras that answer from threads of their own, as the library's receive
// threads do.
//
//   refresh: from a click on Refresh after a finished search until 1000 cameras are listed
//            (each answers every probe on both channels)
//   stall:   the longest gap between two turns of the event loop while 5000 cameras answer as
//            fast as two threads can deliver, until all are listed

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/devicelist/fake_search_library.h"
#include "tests/devicelist/page_fixture.h"
#include "tests/devicelist/record_fixture.h"

namespace {

std::vector<DeviceRecord> Cameras(int count) {
    std::vector<DeviceRecord> cameras;
    for (int i = 0; i < count; ++i)
        cameras.push_back(
            MakeRecord("SIM" + std::to_string(i),
                       "10.77." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250),
                       "UID-" + std::to_string(i)));
    return cameras;
}

// Runs the event loop until `done` holds; returns the longest gap between two turns of it.
template <typename Done>
qint64 RunUntil(Done done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
    return longest;
}

// A page with simulated cameras. Each probe can be answered from a thread of its own, as the
// library's receive threads do; those threads end before the page and the library go.
struct Bench {
    FakeSearchLibrary library;
    FakeAdapters adapters;
    PageTestFrame frame;
    CDlgSearchIP* page;
    CMyListCtrl* list;
    std::vector<DeviceRecord> cameras;
    std::mutex answerersMutex;
    std::vector<std::thread> answerers;

    Bench() : page(new CDlgSearchIP(&frame, library, adapters)), list(DeviceList(page)) {
        frame.show();
    }
    ~Bench() {
        page->OnDestroy();
        std::lock_guard lock(answerersMutex);
        for (std::thread& answerer : answerers) answerer.join();
    }
    // Every camera answers every probe on the channel probed.
    void AnswerEveryProbe() {
        library.onSearch = [this](VeskorHandle channel) {
            std::lock_guard lock(answerersMutex);
            answerers.emplace_back([this, channel] {
                for (const DeviceRecord& camera : cameras) library.Answer(channel, &camera);
            });
        };
    }
};

double RefreshUntil1000Listed() {
    Bench bench;
    bench.cameras = Cameras(1000);
    bench.AnswerEveryProbe();
    bench.page->show();
    // The first search runs to its end, so that Refresh measures listing, not stopping.
    RunUntil([&] { return bench.library.Count("search broadcast") == 5; });
    QTest::qWait(100);

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(ControlById(bench.page, 1003), Qt::LeftButton);
    RunUntil([&] { return bench.list->GetItemCount() == 1000; });
    return clock.nsecsElapsed() / 1e6;
}

double LongestStallWhile5000Stream() {
    Bench bench;
    bench.page->show();
    RunUntil([&] { return bench.library.Count("search broadcast") == 5; });
    const std::vector<DeviceRecord> cameras = Cameras(5000);
    std::vector<std::thread> channels;
    for (VeskorHandle channel : {bench.library.multicast, bench.library.broadcast})
        channels.emplace_back([&, channel] {
            for (const DeviceRecord& camera : cameras) bench.library.Answer(channel, &camera);
        });
    const qint64 longest = RunUntil([&] { return bench.list->GetItemCount() == 5000; });
    for (std::thread& t : channels) t.join();
    return longest / 1e6;
}

void Report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-44s min %7.1f ms  median %7.1f ms  max %7.1f ms\n", what, values.front(),
                values[values.size() / 2], values.back());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<double> refresh, stall;
    for (int i = 0; i < runs; ++i) {
        refresh.push_back(RefreshUntil1000Listed());
        stall.push_back(LongestStallWhile5000Stream());
    }
    Report("Refresh until 1000 cameras are listed", refresh);
    Report("longest UI stall while 5000 answers stream", stall);
    return 0;
}
