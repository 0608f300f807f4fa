// lab_devicelist_time: what the user waits for on the wizard's device list page in a lab: from
// the page shown, and from a click on Refresh, until every camera of the lab is a row of the
// list and the list has been painted with all of them. The page is the wizard's own, with the
// real search library and the PC's adapters, offscreen; run it inside a lab's PC namespace
// (bench/lab/run-devicelist-bench does).
//
//   lab_devicelist_time --cameras N [--runs R]
//
// settings.ini beside the program gives the search's rounds, as it does for the wizard. Each
// Refresh comes after the search before it has ended. At the end it prints the namespace's UDP
// receive-buffer errors that came during the runs.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/lab/udp_counters.h"
#include "controls/MyListCtrl.h"
#include "tests/devicelist/page_fixture.h"

namespace {

constexpr int kRefreshButton = 1003;
constexpr qint64 kLimitMs = 30000;
// Past the end of a search with a few extra rounds: the next Refresh starts afresh.
constexpr int kSearchEndMs = 5000;

// Runs the event loop until the list holds `cameras` rows, then paints it as the event loop
// would next; the milliseconds from `clock`'s start, or -1 past the limit. The loop sleeps
// between events as the wizard's does (a tick wakes it for the limit), so that the bench takes
// no processor time from the search.
double UntilListedAndPainted(CMyListCtrl* list, int cameras, const QElapsedTimer& clock) {
    QTimer tick;
    tick.start(50);
    while (clock.elapsed() < kLimitMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (list->GetItemCount() >= cameras) {
            list->viewport()->repaint();
            return clock.nsecsElapsed() / 1e6;
        }
    }
    return -1;
}

void Report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%s: min %.1f ms, median %.1f ms, max %.1f ms\n", what, values.front(),
                values[values.size() / 2], values.back());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int cameras = 0;
    int runs = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cameras")
            cameras = std::atoi(argv[i + 1]);
        else if (option == "--runs")
            runs = std::atoi(argv[i + 1]);
    }
    if (cameras < 1 || runs < 1) {
        std::fprintf(stderr, "usage: lab_devicelist_time --cameras N [--runs R]\n");
        return 2;
    }
    const long long errorsBefore = ReceiveBufferErrors();
    PageTestFrame frame;
    frame.show();
    auto* page = new CDlgSearchIP(&frame);
    CMyListCtrl* list = DeviceList(page);
    QWidget* refresh = ControlById(page, kRefreshButton);

    QElapsedTimer clock;
    clock.start();
    page->show();
    const double shown = UntilListedAndPainted(list, cameras, clock);
    if (shown < 0) {
        std::fprintf(stderr, "the page listed %d of %d cameras within %lld s\n",
                     list->GetItemCount(), cameras, kLimitMs / 1000);
        return 1;
    }
    std::vector<double> refreshes;
    for (int run = 0; run < runs; ++run) {
        QTest::qWait(kSearchEndMs);
        clock.restart();
        QTest::mouseClick(refresh, Qt::LeftButton);
        const double ms = UntilListedAndPainted(list, cameras, clock);
        if (ms < 0) {
            std::fprintf(stderr, "run %d: the page listed %d of %d cameras within %lld s\n",
                         run + 1, list->GetItemCount(), cameras, kLimitMs / 1000);
            return 1;
        }
        refreshes.push_back(ms);
    }
    std::printf("cameras %d: page shown to all listed and painted: %.1f ms\n", cameras, shown);
    Report("Refresh clicked to all listed and painted", refreshes);
    std::printf("UDP receive buffer errors during the runs: %lld\n",
                ReceiveBufferErrors() - errorsBefore);
    page->OnDestroy();
    return 0;
}
