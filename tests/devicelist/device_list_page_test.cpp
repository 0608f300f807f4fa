#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <QTimer>
#include <utility>

#include <optional>

#include "base/change_log.h"
#include "platform/desktop.h"
#include "platform/message_box.h"
#include "platform/save_file.h"
#include "platform/window_text.h"
#include "tests/devicelist/fake_search_library.h"
#include "tests/devicelist/page_fixture.h"
#include "tests/devicelist/record_fixture.h"
#include "tests/support/user_input.h"

namespace {

// "网络摄像机" (network camera) in UTF-8, as a camera reports its name.
const char kChineseName[] = "\xE7\xBD\x91\xE7\xBB\x9C\xE6\x91\x84\xE5\x83\x8F\xE6\x9C\xBA";

// How long the hint may wait for a search's end: five rounds of 200 ms, the answer window and a
// round trip of at most 2 s take under 4 s, and a sanitizer build on a busy machine stretches
// every step.
constexpr int kSearchEndMs = 20000;

constexpr const char* kUsualHint =
    "Please select the device list, and then click Next to modify the device";

DeviceRecord Camera(const char* id, const char* ip, const char* port = "80") {
    DeviceRecord record = MakeRecord(id, ip, std::string("UID-") + id, port);
    CopyToField(record.mac, "00:11:22:33:44:55");
    CopyToField(record.version, "1.2.3");
    CopyToField(record.name, kChineseName);
    return record;
}

}  // namespace

class DeviceListPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageTestFrame> frame;
    FakeSearchLibrary* library = nullptr;
    FakeAdapters adapters;
    CDlgSearchIP* page = nullptr;
    CMyListCtrl* list = nullptr;
    // Cameras that answer every probe on the channel probed.
    std::vector<DeviceRecord> cameras;

    void MakePage() {
        frame = std::make_unique<PageTestFrame>();
        page = new CDlgSearchIP(frame.get(), *library, adapters);
        list = DeviceList(page);
        frame->show();
    }
    // Shows the page, which searches, and waits until the search has run its five cycles.
    void ShowAndSearch() {
        const int before = library->Count("search broadcast");
        page->show();
        QTRY_COMPARE(library->Count("search broadcast"), before + 5);
    }
    QPoint RowCentre(int row) { return ::RowCentre(list, row); }
    QString ToolTipOver(int row) { return ::ToolTipOver(list, row); }
    QColor MarkPixel(int row) { return ::MarkPixel(list, row); }
    QPoint BelowTheRows() { return QPoint(40, list->viewport()->height() - 5); }
    void Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        UserClickAt(list->viewport(), RowCentre(row), Qt::LeftButton, modifiers);
    }
    // The ids of the devices the page hands on, in the order it hands them.
    QStringList ChosenIds() {
        QStringList ids;
        for (const ChosenDevice& device : page->ChosenDevices())
            ids << QString::fromStdString(DeviceId(device.record));
        return ids;
    }

private slots:
    void init() {
        library = new FakeSearchLibrary;
        library->onSearch = [this](VeskorHandle channel) {
            for (const DeviceRecord& camera : cameras) library->Answer(channel, &camera);
        };
        cameras.clear();
        adapters.adapters = {{"wlan0", {{"192.168.1.20", "255.255.255.0"}}, {}},
                             {"eth0", {{"10.0.0.2", "255.255.255.0"}}, {"10.0.0.1"}}};
        MakePage();
    }
    void cleanup() {
        page->OnDestroy();
        frame.reset();
        delete library;
    }

    void columnsAreFixedCentredAndScaledFromTheFloor() {
        // No settings file beside the tests: a missing "SCALE" gives the widths of 100 %.
        const int widths[] = {27, 130, 72, 144, 144, 144, 49};
        const char* titles[] = {"NO",  "IP Address", "Name", "MAC Address",
                                "UID", "Version",    "port"};
        QCOMPARE(list->model()->columnCount(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(list->GetColumnWidth(i), widths[i]);
            QCOMPARE(list->model()->headerData(i, Qt::Horizontal).toString(), QString(titles[i]));
        }
        cameras = {Camera("a", "10.0.0.5")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 1);
        const auto alignment =
            list->model()->index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        QVERIFY(alignment & Qt::AlignHCenter);
    }

    void columnWidthsFollowTheScale() {
        struct Case {
            int scale;
            std::vector<int> widths;
        };
        const std::vector<int> designed{27, 130, 72, 144, 144, 144, 49};
        for (const Case& c : {Case{100, designed}, Case{150, {42, 203, 112, 224, 224, 224, 77}},
                              Case{0, designed}, Case{-40, designed}, Case{5, designed}})
            QCOMPARE(DeviceListColumnWidths(c.scale), c.widths);
    }

    void showingSearchesAndListsEveryCameraOnce() {
        frame->m_device = Camera("old", "10.9.9.9");
        // Both answer on both channels in every cycle; "b2" repeats "b"'s id from elsewhere.
        cameras = {Camera("b", "10.0.0.7", ""), Camera("a", "172.16.5.5"),
                   Camera("b", "10.0.0.99")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 2);
        QCOMPARE(frame->m_device.id[0], '\0');  // cleared when shown
        QVERIFY(!frame->NextEnabled());
        const QStringList first{
            "1",     "10.0.0.7", QString::fromUtf8(kChineseName), "00:11:22:33:44:55", "UID-b",
            "1.2.3", ""};
        for (int column = 0; column < 7; ++column)
            QCOMPARE(list->GetItemText(0, column), first[column]);
        QCOMPARE(list->GetItemText(1, 1), QString("172.16.5.5"));  // a foreign subnet too
        // The channels went to the frame and the page; the adapter bound is the first of the
        // sorted box.
        QCOMPARE(frame->Channel(0), library->multicast);
        QCOMPARE(frame->Channel(1), library->broadcast);
        QCOMPARE(page->m_hBroadcastChannel.load(), library->broadcast);
        QCOMPARE(library->Count("bind 10.0.0.2/1"), 1);
    }

    void emptyIdsShareOneRow() {
        cameras = {Camera("", "10.0.0.8"), Camera("", "10.0.0.9")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 1);
        QTest::qWait(20);
        QCOMPARE(list->GetItemCount(), 1);
        QCOMPARE(list->GetItemText(0, 1), QString("10.0.0.8"));
    }

    void theCardIsBoundOnceFromTheBox() {
        auto* box = qobject_cast<QComboBox*>(ControlById(page, 1045));
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QString("eth0"));  // sorted
        box->setCurrentIndex(1);
        ShowAndSearch();
        box->setCurrentIndex(0);
        UserClick(ControlById(page, 1003));  // Refresh
        QTRY_COMPARE(library->Count("search broadcast"), 10);
        QCOMPARE(library->Count("bind 192.168.1.20/1"), 1);
        QCOMPARE(library->Count("bind 10.0.0.2/1"), 0);
    }

    void anEmptyAdapterTableBindsSlotZero() {
        adapters.adapters.clear();
        page->OnDestroy();
        delete page;
        page = new CDlgSearchIP(frame.get(), *library, adapters);
        list = DeviceList(page);
        ShowAndSearch();
        QCOMPARE(library->Count("bind /0"), 1);
    }

    void refreshEmptiesDisablesNextAndSearchesAgain() {
        cameras = {Camera("a", "10.0.0.5")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 1);
        Click(0);
        QVERIFY(frame->NextEnabled());
        cameras.clear();
        UserClick(ControlById(page, 1003));
        QCOMPARE(list->GetItemCount(), 0);
        QVERIFY(!frame->NextEnabled());
        QTRY_COMPARE(library->Count("search broadcast"), 10);
        QCOMPARE(library->Count("create 239.255.255.250:12109/5"), 1);  // opened once per run
        QCOMPARE(frame->m_device.id[0], 'a');  // the earlier choice stays until a new click
    }

    // A row is chosen however it is selected: a click, the arrow keys or a right click.
    void everySelectionChoosesARow() {
        cameras = {Camera("a", "10.0.0.5"), Camera("b", "10.0.0.6")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 2);
        Click(0);
        QCOMPARE(QByteArray(frame->m_device.id), QByteArray("a"));
        QVERIFY(frame->NextEnabled());
        UserKey(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        QCOMPARE(QByteArray(frame->m_device.id), QByteArray("b"));
        QVERIFY(frame->NextEnabled());
        UserClickAt(list->viewport(), RowCentre(0), Qt::RightButton);
        if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        QCOMPARE(QByteArray(frame->m_device.id), QByteArray("a"));
        UserClickAt(list->viewport(), BelowTheRows());
        QVERIFY(!frame->NextEnabled());
        QCOMPARE(QByteArray(frame->m_device.id), QByteArray("a"));
        // With nothing selected, the first arrow key selects the first row.
        UserKey(list, Qt::Key_Down);
        QVERIFY(frame->NextEnabled());
    }

    // Rows stand in address order whatever order the answers come in; Sort keeps it and the
    // selection, and a later answer goes in at its place with the rows numbered anew.
    void rowsStayInAddressOrderAndTheChoiceStays() {
        cameras = {Camera("a", "10.0.0.30"), Camera("b", "camera"), Camera("c", "10.0.0.4")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 3);
        const auto expectOrder = [this](const QStringList& order) {
            QCOMPARE(list->GetItemCount(), order.size());
            for (int row = 0; row < order.size(); ++row) {
                QCOMPARE(list->GetItemText(row, 0), QString::number(row + 1));
                QCOMPARE(list->GetItemText(row, 1), order[row]);
            }
        };
        expectOrder({"10.0.0.4", "10.0.0.30", "camera"});
        Click(1);
        UserClick(ControlById(page, 1005));  // Sort
        expectOrder({"10.0.0.4", "10.0.0.30", "camera"});
        QCOMPARE(list->GetSelectionMark(), 1);
        QCOMPARE(QByteArray(frame->m_device.id), QByteArray("a"));
        QVERIFY(frame->NextEnabled());
        DeviceRecord late = Camera("d", "1.1.1.1");
        library->Answer(library->multicast, &late);
        QTRY_COMPARE(list->GetItemCount(), 4);
        expectOrder({"1.1.1.1", "10.0.0.4", "10.0.0.30", "camera"});
        QCOMPARE(list->GetSelectionMark(), 2);
        QCOMPARE(QByteArray(frame->m_device.id), QByteArray("a"));
        QVERIFY(frame->NextEnabled());
    }

    // Refresh and coming back to the page search anew: the chosen camera is chosen again when
    // it answers, and until then nothing is; the hint line says a search runs.
    void theChoiceOutlivesRefreshAndBack() {
        cameras = {Camera("b", "10.0.0.6"), Camera("a", "10.0.0.5")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 2);
        Click(1);
        QCOMPARE(QByteArray(frame->m_device.id), QByteArray("b"));
        QWidget* hint = ControlById(page, 1014);
        QTRY_COMPARE_WITH_TIMEOUT(hint->property("text").toString(), QString(kUsualHint),
                                  kSearchEndMs);
        // The cameras answer the new search when the test says so, not before it looks.
        const std::vector<DeviceRecord> found = std::exchange(cameras, {});
        const int probes = library->Count("search broadcast");
        UserClick(ControlById(page, 1003));  // Refresh
        QCOMPARE(hint->property("text").toString(), QString("Searching..."));
        QVERIFY(!frame->NextEnabled());
        QTRY_VERIFY(library->Count("search broadcast") > probes);  // its channels listen
        QVERIFY(!frame->NextEnabled());
        for (const DeviceRecord& camera : found) library->Answer(library->multicast, &camera);
        QTRY_COMPARE(list->GetSelectionMark(), 1);
        QVERIFY(frame->NextEnabled());
        QCOMPARE(QByteArray(frame->m_device.id), QByteArray("b"));
        QTRY_COMPARE(library->Count("search broadcast"), 10);
        QTRY_COMPARE_WITH_TIMEOUT(hint->property("text").toString(), QString(kUsualHint),
                                  kSearchEndMs);
        cameras = found;  // the search has ended: no thread reads them now

        page->hide();  // Back to the welcome page, and Next again
        ShowAndSearch();
        QTRY_COMPARE(list->GetSelectionMark(), 1);
        QCOMPARE(QByteArray(frame->m_device.id), QByteArray("b"));
        QVERIFY(frame->NextEnabled());
    }

    // Ctrl- and Shift-click, Shift with the arrows and Ctrl+A choose several rows, handed on in
    // row order; a plain click or arrow goes back to one, the road of a single camera.
    void severalRowsAreChosenWithTheMouseAndTheKeys() {
        cameras = {Camera("d", "10.0.0.14"), Camera("b", "10.0.0.12"), Camera("c", "10.0.0.13"),
                   Camera("a", "10.0.0.11")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 4);
        QWidget* hint = ControlById(page, 1014);
        QTRY_COMPARE_WITH_TIMEOUT(WindowText(hint), QString(kUsualHint), kSearchEndMs);
        Click(2);
        Click(0, Qt::ControlModifier);
        QCOMPARE(ChosenIds(), QStringList({"a", "c"}));
        QVERIFY(frame->NextEnabled());
        QCOMPARE(WindowText(hint),
                 QString("2 devices chosen: Next gives them their addresses in one pass."));
        QVERIFY(hint->fontMetrics().horizontalAdvance(WindowText(hint)) <= hint->width());
        Click(3, Qt::ShiftModifier);  // from the row last clicked
        QCOMPARE(ChosenIds(), QStringList({"a", "b", "c", "d"}));
        Click(3, Qt::ControlModifier);  // off again
        QCOMPARE(ChosenIds(), QStringList({"a", "b", "c"}));
        QVERIFY(WindowText(hint).startsWith("3 devices chosen"));
        {
            MessageBoxRecorder boxes;
            QVERIFY(page->MayGoToSettings());
            QVERIFY(boxes.Boxes().empty());
        }

        Click(1);
        QCOMPARE(ChosenIds(), QStringList({"b"}));
        QCOMPARE(WindowText(hint), QString(kUsualHint));
        QCOMPARE(QByteArray(frame->m_device.id), QByteArray("b"));
        UserKey(list, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(ChosenIds(), QStringList({"b", "c"}));
        UserKey(list, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(ChosenIds(), QStringList({"b", "c", "d"}));
        UserKey(list, Qt::Key_Up);
        QCOMPARE(ChosenIds(), QStringList({"c"}));
        UserKey(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(ChosenIds(), QStringList({"a", "b", "c", "d"}));
        QVERIFY(frame->NextEnabled());
        // Each goes on with its latest record and the MAC addresses that answer to its id.
        const std::vector<ChosenDevice> chosen = page->ChosenDevices();
        QCOMPARE(FieldText(chosen[3].record.ip), std::string("10.0.0.14"));
        QCOMPARE(chosen[3].macs, std::vector<std::string>{"00:11:22:33:44:55"});
        QVERIFY(chosen[3].onvif.endpoint.empty());
        QCOMPARE(page->ListedAddresses(),
                 (std::vector<std::string>{"10.0.0.11", "10.0.0.12", "10.0.0.13", "10.0.0.14"}));

        // The current row taken out of several: the frame follows a row still chosen.
        Click(0);
        Click(1, Qt::ControlModifier);
        Click(1, Qt::ControlModifier);
        QCOMPARE(ChosenIds(), QStringList({"a"}));
        QCOMPARE(QByteArray(frame->m_device.id), QByteArray("a"));
        QVERIFY(frame->NextEnabled());
        QCOMPARE(WindowText(hint), QString(kUsualHint));
        Click(2, Qt::ControlModifier);
        // The row menu acts on the row clicked and leaves the chosen rows as they are.
        QApplication::clipboard()->clear();
        UserClickAt(list->viewport(), RowCentre(2), Qt::RightButton);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        menu->actions()[0]->trigger();  // Copy address
        menu->close();
        QCOMPARE(QApplication::clipboard()->text(), QString("10.0.0.13"));
        QCOMPARE(ChosenIds(), QStringList({"a", "c"}));
        // Ctrl or Shift held, a click below the rows keeps what is chosen; a plain one does not.
        UserClickAt(list->viewport(), BelowTheRows(), Qt::LeftButton, Qt::ControlModifier);
        UserClickAt(list->viewport(), BelowTheRows(), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(ChosenIds(), QStringList({"a", "c"}));
        UserClickAt(list->viewport(), BelowTheRows());
        QVERIFY(ChosenIds().isEmpty());
        QVERIFY(!frame->NextEnabled());
    }

    // The chosen rows stay chosen by their devices across Sort, an answer that goes in before
    // them, Refresh (each again as it answers) and Back.
    void theChosenRowsOutliveSortRefreshAndBack() {
        cameras = {Camera("a", "10.0.0.11"), Camera("b", "10.0.0.12"), Camera("c", "10.0.0.13")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 3);
        QWidget* hint = ControlById(page, 1014);
        QTRY_COMPARE_WITH_TIMEOUT(WindowText(hint), QString(kUsualHint), kSearchEndMs);
        Click(0);
        Click(2, Qt::ControlModifier);
        UserClick(ControlById(page, 1005));  // Sort
        QCOMPARE(ChosenIds(), QStringList({"a", "c"}));
        DeviceRecord late = Camera("e", "1.1.1.1");
        library->Answer(library->multicast, &late);
        QTRY_COMPARE(list->GetItemCount(), 4);
        QCOMPARE(ChosenIds(), QStringList({"a", "c"}));
        QCOMPARE(list->GetSelectedRows(), (std::vector<int>{1, 3}));

        const std::vector<DeviceRecord> found = std::exchange(cameras, {});
        const int probes = library->Count("search broadcast");
        UserClick(ControlById(page, 1003));  // Refresh
        QVERIFY(ChosenIds().isEmpty());
        QVERIFY(!frame->NextEnabled());
        QTRY_VERIFY(library->Count("search broadcast") > probes);
        library->Answer(library->multicast, &found[2]);
        QTRY_COMPARE(ChosenIds(), QStringList({"c"}));
        QVERIFY(frame->NextEnabled());
        QCOMPARE(QByteArray(frame->m_device.id), QByteArray("c"));
        library->Answer(library->multicast, &found[1]);
        library->Answer(library->multicast, &found[0]);
        QTRY_COMPARE(list->GetItemCount(), 3);
        QCOMPARE(ChosenIds(), QStringList({"a", "c"}));
        QTRY_COMPARE(library->Count("search broadcast"), probes + 5);
        QTRY_VERIFY_WITH_TIMEOUT(WindowText(hint).startsWith("2 devices chosen"), kSearchEndMs);
        cameras = found;  // the search has ended: no thread reads them now

        page->hide();  // Back to the welcome page, and Next again
        ShowAndSearch();
        QTRY_COMPARE(ChosenIds(), QStringList({"a", "c"}));
        QVERIFY(frame->NextEnabled());
    }

    void doubleClickOpensTheCamerasWebPage() {
        std::vector<std::string> opened;
        SetOpenUrlHandler([&](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // Only a real address with a port in 1-65535 makes a link.
        cameras = {Camera("a", "10.0.0.5", "8080"), Camera("b", "10.0.0.6", ""),
                   Camera("c", "10.0.0.7", "web"), Camera("d", "evil.example/x?", "80"),
                   Camera("e", "10.0.0.8", "65616")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 5);
        for (int row = 0; row < 5; ++row) UserDoubleClickAt(list->viewport(), RowCentre(row));
        UserDoubleClickAt(list->viewport(), BelowTheRows());
        SetOpenUrlHandler({});
        QCOMPARE(opened, (std::vector<std::string>{"http://10.0.0.5:8080"}));
    }

    void theRowMenuCopiesTheAddressOrUidAndOpensTheWebPage() {
        cameras = {Camera("a", "10.0.0.5"), Camera("b", "10.0.0.6")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 2);
        QApplication::clipboard()->clear();
        // A right click on the address column of row 1 copies that row's UID.
        UserClickAt(list->viewport(), RowCentre(1), Qt::RightButton);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions()) texts << action->text();
        QCOMPARE(texts, (QStringList{"Copy address", "Copy UID", "Open web page", "",
                                     "Save list as CSV..."}));
        menu->actions()[1]->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("UID-b"));
        menu->actions()[0]->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("10.0.0.6"));
        std::vector<std::string> opened;
        SetOpenUrlHandler([&](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        menu->actions()[2]->trigger();
        SetOpenUrlHandler({});
        menu->close();
        QCOMPARE(opened, (std::vector<std::string>{"http://10.0.0.6:80"}));

        UserClickAt(list->viewport(), BelowTheRows(), Qt::RightButton);
        QVERIFY(!QApplication::activePopupWidget());

        // The menu key opens the selected row's menu below the row (the window gets it from
        // the platform as a context menu event from the keyboard).
        Click(0);
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(frame->windowHandle(), &menuKey);
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(list->visualRect(list->model()->index(0, 0)).bottom() <=
                list->viewport()->mapFromGlobal(menu->pos()).y());
        menu->actions()[0]->trigger();
        menu->close();
        QCOMPARE(QApplication::clipboard()->text(), QString("10.0.0.5"));
    }

    void theListIsSavedAsCsvFromTheRowMenuOrCtrlS() {
        QTemporaryDir folder;
        std::vector<std::string> asked;
        std::string answer;
        SetSaveFileChooser([&](const std::string& suggested) -> std::optional<std::string> {
            asked.push_back(suggested);
            if (answer.empty()) return std::nullopt;  // the user cancels
            return answer;
        });
        auto restore = qScopeGuard([] { SetSaveFileChooser({}); });
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        const auto ctrlS = [this] {
            QTest::keyClick(frame->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        };
        const auto read = [](const std::string& path) {
            QFile file(QString::fromStdString(path));
            return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
        };

        // Nothing listed: the hint says so and no dialog opens.
        QWidget* hint = ControlById(page, 1014);
        ShowAndSearch();
        QTRY_VERIFY_WITH_TIMEOUT(WindowText(hint) != "Searching...", kSearchEndMs);
        ctrlS();
        QVERIFY(asked.empty());
        QCOMPARE(WindowText(hint), QString("No device is listed yet: nothing to save."));

        cameras = {Camera("b", "10.0.0.6"), Camera("a", "10.0.0.5")};
        UserClick(ControlById(page, 1003));  // Refresh
        QTRY_COMPARE(list->GetItemCount(), 2);
        // Until the search ends its hint line says that it searches.
        QTRY_VERIFY_WITH_TIMEOUT(WindowText(hint) != "Searching...", kSearchEndMs);
        // From the row menu, clicked as a user clicks it; a cancelled dialog writes nothing.
        const std::string path = folder.filePath("site.csv").toStdString();
        for (const std::string& given : {std::string(), path}) {
            answer = given;
            UserClickAt(list->viewport(), RowCentre(0), Qt::RightButton);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction* save = menu->actions().back();
            UserClickAt(menu, menu->actionGeometry(save).center());
        }
        QCOMPARE(asked.size(), 2u);
        QVERIFY(QString::fromStdString(asked[0]).endsWith(".csv"));
        const std::string expected =
            "no,ip,name,mac,uid,version,port,id,mask,gateway,flags,source,endpoint\r\n"
            "1,10.0.0.5," +
            std::string(kChineseName) +
            ",00:11:22:33:44:55,UID-a,1.2.3,80,a,,,,veskor,\r\n"
            "2,10.0.0.6," +
            std::string(kChineseName) + ",00:11:22:33:44:55,UID-b,1.2.3,80,b,,,,veskor,\r\n";
        QCOMPARE(read(path), expected);
        QCOMPARE(WindowText(hint), "Saved 2 devices to " + QString::fromStdString(path));

        // Ctrl+S with the focus anywhere in the window; a folder that is not there leaves the
        // file saved before as it was and says why in a box.
        MessageBoxRecorder boxes;
        answer = folder.filePath("gone/site.csv").toStdString();
        ctrlS();
        QCOMPARE(asked.size(), 3u);
        QCOMPARE(boxes.Boxes().size(), 1u);
        QVERIFY(
            boxes.Boxes()[0].text.starts_with("The device list could not be saved to " + answer));
        QVERIFY(
            boxes.Boxes()[0].text.ends_with("Choose another folder or file name and save again."));
        answer = path;
        cameras.pop_back();
        UserClick(ControlById(page, 1003));  // the file follows what is listed now
        QTRY_COMPARE(library->Count("search broadcast"), 15);
        QTRY_COMPARE(list->GetItemCount(), 1);
        ctrlS();
        QCOMPARE(read(path), expected.substr(0, expected.find("1,10.0.0.5")) +
                                 expected.substr(expected.find("2,10.0.0.6")).replace(0, 1, "1"));
    }

    void channelsThatCannotOpenGiveOneMessageAndNoProbe() {
        MessageBoxRecorder boxes;
        library->failMulticast = library->failBroadcast = true;
        page->show();
        QTRY_COMPARE(boxes.Boxes().size(), std::size_t(1));
        QCOMPARE(boxes.Boxes()[0].text, std::string("Initialize search service failed!"));
        QCOMPARE(boxes.Boxes()[0].caption, std::string("Installation Wizard"));
        QVERIFY(boxes.Boxes()[0].owner == nullptr);
        page->OnDestroy();  // waits for the search thread
        QCOMPARE(library->Count("search multicast") + library->Count("search broadcast"), 0);
    }

    void destroyStopsTheSearchAndDropsLaterAnswers() {
        page->m_search.m_nMaxTimes = 5000;
        page->m_search.m_nInterval = 5;
        page->show();
        QTRY_VERIFY(library->Count("search broadcast") > 0);
        page->OnDestroy();
        const int probes = library->Count("search broadcast");
        QTest::qWait(30);
        QCOMPARE(library->Count("search broadcast"), probes);  // the thread has ended
        DeviceRecord late = Camera("z", "10.0.0.1");
        library->Answer(library->broadcast, &late);
        QTest::qWait(10);
        QCOMPARE(list->GetItemCount(), 0);
    }

    void aRefreshDuringTheStopOfAnotherStartsOneSearch() {
        page->m_search.m_nMaxTimes = 5000;  // a search that would run for minutes
        page->m_search.m_nInterval = 20;
        page->show();
        QTRY_VERIFY(library->Count("search broadcast") > 0);
        // The second click lands while the first waits for the running search to stop.
        QWidget* refresh = ControlById(page, 1003);
        QTimer::singleShot(0, refresh, [refresh] { UserClick(refresh); });
        QElapsedTimer clock;
        clock.start();
        UserClick(refresh);
        QVERIFY(clock.elapsed() < 5000);  // not held up by the search the second click began
        const int probes = library->Count("search broadcast");
        QTRY_VERIFY(library->Count("search broadcast") > probes);  // one new search runs
    }

    // A camera listed with the settings an earlier change asked for confirms that change.
    void aSearchConfirmsTheChangesItShows() {
        QTemporaryDir state;
        const QByteArray usualState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", usualState); });
        std::string error;
        for (const char* ip : {"10.0.0.5", "10.0.0.9"}) {
            ChangeEntry change = NewChangeEntry("orvane-cli");
            change.cameraId = "a";
            change.outcome = ChangeOutcome::kDone;
            change.requested = {.ip = ip, .port = "80"};
            QVERIFY(AppendChangeLine(ChangeLogPath(), ChangeEntryLine(change), error));
        }
        cameras = {Camera("a", "10.0.0.5")};
        ShowAndSearch();
        QTRY_COMPARE(ReadChangeLog(ChangeLogPath())[0].confirmedBy, std::string("search"));
        QCOMPARE(ReadChangeLog(ChangeLogPath())[1].confirmedBy, std::string());
    }

    void anEmptySearchSaysWhyInTheHintLine() {
        QWidget* hint = ControlById(page, 1014);
        const QString usual = WindowText(hint);
        const auto fits = [hint] {
            return hint->fontMetrics().horizontalAdvance(WindowText(hint)) <= hint->width();
        };
        ShowAndSearch();  // nothing answers, and not even the page's own probes come back
        QTRY_VERIFY(WindowText(hint).contains("firewall"));
        QVERIFY(fits());
        QVERIFY(hint->toolTip().contains(
            "sudo nft insert rule inet filter input udp dport { 12109, 12222 } accept"));

        library->onSearch = [this](VeskorHandle channel) {
            library->ReportProbe(channel, VESKOR_PROBE_NOT_SENT, "Network is unreachable");
        };
        UserClick(ControlById(page, 1003));  // Refresh
        QTRY_COMPARE(WindowText(hint),
                     QString("Probes not sent (Network is unreachable): choose another network "
                             "card."));
        QVERIFY(fits());

        DeviceRecord late = Camera("z", "10.0.0.1");
        library->Answer(library->broadcast, &late);
        QTRY_COMPARE(list->GetItemCount(), 1);
        QCOMPARE(WindowText(hint), usual);
        QVERIFY(hint->toolTip().isEmpty());

        // A search that finds a camera leaves the hint as it is.
        library->onSearch = [this](VeskorHandle channel) {
            DeviceRecord camera = Camera("a", "10.0.0.5");
            library->Answer(channel, &camera);
        };
        UserClick(ControlById(page, 1003));
        QTRY_COMPARE(library->Count("search broadcast"), 15);
        // Once its last answers could all have come (the round trip after the last probe).
        QTRY_COMPARE_WITH_TIMEOUT(WindowText(hint), usual, kSearchEndMs);
    }

    void rowsAreMarkedAndALaterAnswerUpdatesAnEarlierRow() {
        DeviceRecord dhcp = Camera("c", "10.0.0.7");
        dhcp.dhcp = 1;
        cameras = {Camera("a", "10.0.0.5"), Camera("b", "172.16.5.5"), dhcp};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 3);
        const QColor grey(69, 69, 69), amber(255, 184, 77), blue(128, 200, 255),
            green(150, 220, 150);
        // In address order: a, c (DHCP), b (another subnet).
        QCOMPARE(MarkPixel(0), grey);
        QCOMPARE(ToolTipOver(0), QString());
        QCOMPARE(MarkPixel(2), blue);
        QCOMPARE(ToolTipOver(2),
                 QString("Other subnet: Next gives it an address the PC can reach."));
        QCOMPARE(MarkPixel(1), green);
        QVERIFY(ToolTipOver(1).startsWith("DHCP:"));

        // A second camera on "a"'s address, and a clone of "a" with its own MAC elsewhere.
        DeviceRecord second = Camera("d", "10.0.0.5");
        library->Answer(library->broadcast, &second);
        DeviceRecord clone = Camera("a", "10.0.0.99");
        CopyToField(clone.mac, "00:11:22:33:44:66");
        library->Answer(library->multicast, &clone);
        QTRY_COMPARE(list->GetItemCount(), 4);
        QTRY_COMPARE(MarkPixel(0), amber);
        QCOMPARE(ToolTipOver(0), QString("Address conflict: another device answers at this "
                                         "address.\nShared id: more than one device answers to "
                                         "this id."));
        QCOMPARE(MarkPixel(1), amber);  // "d", after "a" on the same address
        QCOMPARE(list->GetItemText(0, 1), QString("10.0.0.5"));  // still one row, the first

        // Sorting keeps the marks with their cameras; a Refresh takes them from new answers.
        UserClick(ControlById(page, 1005));
        QCOMPARE(list->GetItemText(3, 1), QString("172.16.5.5"));
        QCOMPARE(MarkPixel(3), blue);
        cameras = {Camera("a", "10.0.0.5")};
        UserClick(ControlById(page, 1003));
        QTRY_COMPARE(list->GetItemCount(), 1);
        QCOMPARE(MarkPixel(0), grey);
    }

    void theHintLineExplainsTheSelectedRow() {
        QWidget* hint = ControlById(page, 1014);
        const QString usual = WindowText(hint);
        cameras = {Camera("a", "10.0.0.5"), Camera("b", "172.16.5.5")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(WindowText(hint), usual, kSearchEndMs);  // the search has ended
        Click(1);
        QCOMPARE(WindowText(hint),
                 QString("Other subnet: Next gives it an address the PC can reach."));
        QVERIFY(hint->fontMetrics().horizontalAdvance(WindowText(hint)) <= hint->width());
        Click(0);
        QCOMPARE(WindowText(hint), usual);
        // The selected row turns into a conflict while it is selected.
        DeviceRecord second = Camera("c", "10.0.0.5");
        library->Answer(library->broadcast, &second);
        QTRY_COMPARE(WindowText(hint),
                     QString("Address conflict: another device answers at this address."));
        QVERIFY(hint->fontMetrics().horizontalAdvance(WindowText(hint)) <= hint->width());
        UserClick(ControlById(page, 1005));  // Sort: the row stays selected
        QCOMPARE(WindowText(hint),
                 QString("Address conflict: another device answers at this address."));
        UserClickAt(list->viewport(), BelowTheRows());
        QCOMPARE(WindowText(hint), usual);
    }

    void aConflictRowsWebPageOpensOnlyAfterAWarning() {
        std::vector<std::string> opened;
        SetOpenUrlHandler([&](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        MessageBoxRecorder boxes(kMessageBoxCancel);
        cameras = {Camera("a", "10.0.0.5"), Camera("b", "10.0.0.5", "8080"),
                   Camera("c", "10.0.0.6")};
        ShowAndSearch();
        QTRY_COMPARE(list->GetItemCount(), 3);
        UserDoubleClickAt(list->viewport(), RowCentre(1));
        QCOMPARE(opened, std::vector<std::string>{});
        QCOMPARE(boxes.Boxes().size(), std::size_t(1));
        QCOMPARE(boxes.Boxes()[0].text,
                 std::string("Another device also answers at this address: 10.0.0.5\nThe page "
                             "that opens may be that device's. Open it anyway?"));
        QCOMPARE(boxes.Boxes()[0].buttons, MessageBoxButtons::OkCancel);
        boxes.SetAnswer(kMessageBoxOk);
        UserDoubleClickAt(list->viewport(), RowCentre(1));
        UserDoubleClickAt(list->viewport(), RowCentre(2));  // no conflict: no question
        SetOpenUrlHandler({});
        QCOMPARE(opened, (std::vector<std::string>{"http://10.0.0.5:8080", "http://10.0.0.6:80"}));
        QCOMPARE(boxes.Boxes().size(), std::size_t(2));
    }

    void escapeAndEnterDoNotEndThePage() {
        page->show();
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(page, key);  // the page itself swallows them, frame or not
            QVERIFY(page->isVisible());
        }
    }
};

QTEST_MAIN(DeviceListPageTest)
#include "device_list_page_test.moc"
