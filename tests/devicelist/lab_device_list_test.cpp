// The device list page against the lab's cameras, run in the lab's PC namespace: the real
// search library, the system's adapters, camsim answering on both channels.
#include <QApplication>
#include <QTest>

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "lab_env.h"
#include "tests/devicelist/page_fixture.h"
#include "tests/devicelist/record_fixture.h"
#include "wire.h"

namespace {

// Sends answers with the given records from the cameras' namespace to the broadcast channel,
// in order, as further cameras would.
bool AnswerFromCameraNetwork(const std::string& netns, const std::vector<DeviceRecord>& records) {
    // Only the last sendto sets the result, so true means the final datagram left; it stays false
    // when the namespace cannot be entered or no records are given.
    bool sent = false;
    // The namespace is entered on a thread of its own that is joined before returning, so the test
    // thread and the page's search stay in the PC namespace.
    std::thread sender([&] {
        labtest::NetnsScope scope(netns);
        if (!scope.ok()) return;
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // Binding to "eth0" (length 5, with its terminator) makes the broadcast leave by that
        // interface of the cameras' namespace.
        setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, "eth0", 5);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(12222);
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        // One datagram per record, in the given order, so for a repeated id the page hears the
        // earlier record first.
        for (const DeviceRecord& record : records) {
            const auto datagram = veskor::wire::EncodeAnswer(record);
            sent = sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                          sizeof to) > 0;
        }
        close(fd);
    });
    sender.join();
    return sent;
}

}  // namespace

class LabDeviceListTest : public QObject {
    Q_OBJECT

    std::optional<labtest::LabInfo> lab;
    // The page is parented to the frame, so resetting the frame in cleanup also deletes the page.
    std::unique_ptr<PageTestFrame> frame;
    CDlgSearchIP* page = nullptr;
    CMyListCtrl* list = nullptr;

    // Collects column 1, the address cell, of every row; as a set it hides duplicate rows, so the
    // tests compare counts separately.
    std::set<QString> ListedAddresses() {
        std::set<QString> addresses;
        for (int row = 0; row < list->GetItemCount(); ++row)
            addresses.insert(list->GetItemText(row, 1));
        return addresses;
    }
    // The first row whose address cell equals ip, or -1 when no row does.
    int RowOf(const QString& ip) {
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 1) == ip) return row;
        return -1;
    }
    // Waits until every lab camera is listed and the search has had time to repeat itself.
    void WaitForAllCameras() {
        // Waits up to 10 s for as many rows as lab cameras; the half second after it lets repeated
        // answers arrive, so a duplicate row would show in the later checks.
        QTRY_COMPARE_WITH_TIMEOUT(list->GetItemCount(), int(lab->cameras.size()), 10000);
        QTest::qWait(500);
    }

private slots:
    void initTestCase() {
        lab = labtest::CurrentLab();
        // Without lab information every test in the case is skipped rather than failed.
        if (!lab) QSKIP("no lab (run through run_in_lab.sh)");
    }
    void init() {
        frame = std::make_unique<PageTestFrame>();
        page = new CDlgSearchIP(frame.get());
        list = DeviceList(page);
        frame->show();
        page->show();
    }
    // As the frame ends: the page stops its search, then the channels close, then the page goes
    // (the library's callbacks hold the page until their channel is closed).
    void cleanup() {
        page->OnDestroy();
        // Slot 1 is closed before slot 0, the order the frame's own end keeps in the navigation
        // test; a null handle means that channel was never opened and is skipped.
        for (int slot : {1, 0})
            if (VeskorHandle channel = frame->Channel(slot)) VeskorDestroy(channel);
        frame.reset();
    }

    void everyCameraIsListedOnceWithItsName() {
        WaitForAllCameras();
        QCOMPARE(list->GetItemCount(), int(lab->cameras.size()));  // both channels, every cycle
        std::set<QString> expected;
        for (const labtest::LabCamera& camera : lab->cameras) {
            expected.insert(QString::fromStdString(camera.ip));
            // Each camera's row is found by its address and must carry the camera's name in column
            // 2.
            const int row = RowOf(QString::fromStdString(camera.ip));
            QVERIFY(row >= 0);
            QCOMPARE(list->GetItemText(row, 2), QString::fromStdString(camera.name));
        }
        QCOMPARE(ListedAddresses(), expected);  // the foreign-subnet camera included
        // Both channel handles are set, so the page opened both channels.
        QVERIFY(frame->Channel(0) && frame->Channel(1));
    }

    void repeatedIdsKeepTheFirstAnswerAndEmptyIdsShareOneRow() {
        WaitForAllCameras();
        const labtest::LabCamera& first = lab->cameras.front();
        // Five extra answers: .9.1 reuses the first camera's id and must get no row; the two TWIN
        // answers make one row at .9.2; the two empty ids make one row at .9.4. The list grows by
        // exactly two.
        const std::vector<DeviceRecord> answers{
            MakeRecord(first.id, "10.77.9.1"), MakeRecord("TWIN", "10.77.9.2"),
            MakeRecord("TWIN", "10.77.9.3"), MakeRecord("", "10.77.9.4"),
            MakeRecord("", "10.77.9.5")};
        QVERIFY(AnswerFromCameraNetwork(first.netns, answers));
        const int cameras = int(lab->cameras.size());
        QTRY_COMPARE(list->GetItemCount(), cameras + 2);
        // The count is checked again after 300 ms, so a late duplicate row would fail the test.
        QTest::qWait(300);
        QCOMPARE(list->GetItemCount(), cameras + 2);
        QVERIFY(RowOf(QString::fromStdString(first.ip)) >= 0);
        QCOMPARE(RowOf("10.77.9.1"), -1);
        QVERIFY(RowOf("10.77.9.2") >= 0);
        QVERIFY(RowOf("10.77.9.4") >= 0);
    }

    void rowsAreFlaggedFromTheAnswersAndThePcsAdapters() {
        WaitForAllCameras();
        const labtest::LabCamera& first = lab->cameras.front();
        // SECOND shares the first camera's address, the clone repeats its id under a new address,
        // and DHCPCAM has the dhcp flag; each has its own MAC. Only SECOND and DHCPCAM add rows,
        // so two new rows.
        DeviceRecord second = MakeRecord("SECOND", first.ip);  // another id on its address
        CopyToField(second.mac, "02:0C:00:00:99:01");
        DeviceRecord clone = MakeRecord(first.id, "10.77.9.8");  // its id, another MAC
        CopyToField(clone.mac, "02:0C:00:00:99:02");
        DeviceRecord dhcp = MakeRecord("DHCPCAM", "10.77.200.9");
        CopyToField(dhcp.mac, "02:0C:00:00:99:03");
        dhcp.dhcp = 1;
        QVERIFY(AnswerFromCameraNetwork(first.netns, {second, clone, dhcp}));
        const int cameras = int(lab->cameras.size());
        QTRY_COMPARE(list->GetItemCount(), cameras + 2);
        // Reads the address cell's tooltip from the model's role directly, without showing a
        // tooltip.
        const auto tip = [this](int row) {
            return list->model()->index(row, 1).data(Qt::ToolTipRole).toString();
        };
        const int firstRow = RowOf(QString::fromStdString(first.ip));
        // QTRY, because the flags may be set after the row appears; the first camera's row must
        // show both the address conflict and the shared id.
        QTRY_VERIFY(tip(firstRow).contains("Address conflict") &&
                    tip(firstRow).contains("Shared id"));
        // SECOND, right after the first camera: the rows stand in address order.
        QCOMPARE(list->GetItemText(firstRow + 1, 1), QString::fromStdString(first.ip));
        QVERIFY(tip(firstRow + 1).contains("Address conflict"));
        QVERIFY(tip(RowOf("10.77.200.9")).startsWith("DHCP"));
        for (const labtest::LabCamera& camera : lab->cameras) {
            if (&camera == &first) continue;
            // rfind with position 0 is a prefix test: any address outside 10.77. counts as
            // foreign, and only foreign rows get an "Other subnet" tooltip and a valid mark, while
            // other rows get neither.
            const bool foreign = camera.ip.rfind("10.77.", 0) != 0;
            const QString flags = tip(RowOf(QString::fromStdString(camera.ip)));
            QCOMPARE(flags.startsWith("Other subnet"), foreign);
            QCOMPARE(flags.isEmpty(), !foreign);
            QCOMPARE(list->GetItemMark(RowOf(QString::fromStdString(camera.ip))).isValid(),
                     foreign);
        }
    }

    void refreshEmptiesTheListDisablesNextAndSearchesAgain() {
        WaitForAllCameras();
        // A click at the centre of row 0's address cell chooses that camera, which enables Next.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 1)).center());
        QVERIFY(frame->NextEnabled());
        // Control 1003 refreshes: the list empties at once, Next is disabled, and the repeated
        // search fills the list again.
        QTest::mouseClick(ControlById(page, 1003), Qt::LeftButton);
        QCOMPARE(list->GetItemCount(), 0);
        QVERIFY(!frame->NextEnabled());
        WaitForAllCameras();
    }
};

QTEST_MAIN(LabDeviceListTest)
#include "lab_device_list_test.moc"
