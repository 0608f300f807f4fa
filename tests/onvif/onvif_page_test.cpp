// The device list page with ONVIF devices beside our cameras, through the top-level window: one
// row per device, a source column, Hello adding a row and Bye taking it away, and what double
// click, Copy and Next do on a row of an ONVIF device alone. The page's WS-Discovery watch runs
// on 127.0.0.1 against a scripted responder; nothing leaves the machine.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>

#include "base/text_field.h"
#include "onvif/onvif_reader.h"
#include "onvif/onvif_watch.h"
#include "platform/desktop.h"
#include "platform/message_box.h"
#include "platform/window_text.h"
#include "tests/devicelist/fake_search_library.h"
#include "tests/devicelist/page_fixture.h"
#include "tests/devicelist/record_fixture.h"
#include "tests/onvif/onvif_samples.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/user_input.h"

namespace {

constexpr const char* kUsualHint =
    "Please select the device list, and then click Next to modify the device";

const QColor kGrey(69, 69, 69);
const QColor kViolet(200, 150, 255);

// Answers every Probe with a ProbeMatches for each device it plays; sends Hello and Bye to the
// page's announcement port.
class Responder {
public:
    struct Device {
        std::string endpoint;
        std::string xaddr;
        std::string scopes;
    };
    Responder() {
        m_fd = BindLoopback(SOCK_DGRAM, m_port);
        close(BindLoopback(SOCK_DGRAM, m_announcePort));  // a free port for the page to hear on
        m_thread = std::thread([this] { Run(); });
    }
    ~Responder() {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    std::uint16_t Port() const { return m_port; }
    std::uint16_t AnnouncePort() const { return m_announcePort; }
    void Play(std::vector<Device> devices) {
        std::lock_guard lock(m_mutex);
        m_devices = std::move(devices);
    }
    void Announce(const std::string& text) {
        std::lock_guard lock(m_mutex);
        Send(text);
    }
    // A device that says Bye is gone, as a real one is: it answers no later Probe. Without this
    // a Probe of a search still running (rounds stretch on a busy machine) would bring it back.
    void SayBye(const std::string& endpoint) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_devices, [&](const Device& d) { return d.endpoint == endpoint; });
        Send(onvif_samples::Announcement("Bye", endpoint, ""));
    }

private:
    void Send(const std::string& text) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(m_announcePort);
        sendto(m_fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    }

    void Run() {
        timeval wait{0, 50000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::vector<char> buffer(kOnvifMaxDatagram);
        while (!m_stop) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(m_fd, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0) continue;
            const auto probe =
                ReadDiscoveryMessage(std::span(buffer.data(), static_cast<std::size_t>(n)));
            if (!probe || probe->kind != DiscoveryKind::kProbe) continue;
            std::lock_guard lock(m_mutex);
            for (const Device& d : m_devices) {
                const std::string match =
                    onvif_samples::ProbeMatches(probe->messageId, d.endpoint, d.xaddr, d.scopes);
                sendto(m_fd, match.data(), match.size(), 0, reinterpret_cast<sockaddr*>(&from),
                       length);
            }
        }
    }

    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::uint16_t m_announcePort = 0;
    std::mutex m_mutex;
    std::vector<Device> m_devices;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

DeviceRecord Camera(const char* id, const char* ip) {
    DeviceRecord record = MakeRecord(id, ip, std::string("UID-") + id, "80");
    CopyToField(record.mac, "00:11:22:33:44:55");
    return record;
}

}  // namespace

class OnvifPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageTestFrame> frame;
    std::unique_ptr<FakeSearchLibrary> library;
    std::unique_ptr<Responder> responder;
    FakeAdapters adapters;
    CDlgSearchIP* page = nullptr;
    CMyListCtrl* list = nullptr;
    std::vector<DeviceRecord> cameras;
    std::vector<std::string> openedOn;  // the adapter addresses the page watched

    QPoint RowCentre(int row) { return ::RowCentre(list, row); }
    int RowOf(const QString& ip) {
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 1) == ip) return row;
        return -1;
    }

private slots:
    void init() {
        library = std::make_unique<FakeSearchLibrary>();
        library->onSearch = [this](VeskorHandle channel) {
            for (const DeviceRecord& camera : cameras) library->Answer(channel, &camera);
        };
        responder = std::make_unique<Responder>();
        adapters.adapters = {{"eth0", {{"10.0.0.2", "255.255.255.0"}}, {"10.0.0.1"}}};
        frame = std::make_unique<PageTestFrame>();
        page = new CDlgSearchIP(frame.get(), *library, adapters);
        page->SetOnvifOpener([this](const std::string& address, std::function<void()> onChange) {
            openedOn.push_back(address);
            std::string error;
            return OnvifWatch::Open(OnvifOnLoopback(responder->Port(), responder->AnnouncePort()),
                                    std::move(onChange), error);
        });
        list = DeviceList(page);
        frame->show();
        // "b" is also an ONVIF device (its XAddr host is its address); "Yard" is ONVIF alone.
        cameras = {Camera("a", "10.0.0.5"), Camera("b", "10.0.0.7")};
        responder->Play({{"urn:uuid:b-side", "http://10.0.0.7/onvif/device_service", ""},
                         {"urn:uuid:yard", "http://[fe80::9]/onvif http://10.0.0.50:8080/onvif",
                          "onvif://www.onvif.org/name/Yard onvif://www.onvif.org/hardware/NV-9"}});
        page->show();
        QTRY_COMPARE(list->GetItemCount(), 3);
        // The search over (its probes would bring back a device that said Bye): the hint line
        // says what to do instead of "Searching...".
        QTRY_COMPARE(WindowText(ControlById(page, 1014)), QString(kUsualHint));
    }
    void cleanup() {
        page->OnDestroy();
        frame.reset();
        responder.reset();
        library.reset();
        openedOn.clear();
    }

    void listsEveryDeviceOnceWithItsSource() {
        QCOMPARE(openedOn, (std::vector<std::string>{"10.0.0.2"}));  // the adapter chosen
        // One of ours that is also an ONVIF device is one row, marked violet.
        QTRY_COMPARE(MarkPixel(list, RowOf("10.0.0.7")), kViolet);
        QCOMPARE(ToolTipOver(list, RowOf("10.0.0.7")),
                 QString("Also an ONVIF device: it answers WS-Discovery too."));
        QCOMPARE(MarkPixel(list, RowOf("10.0.0.5")), kGrey);
        const int yard = RowOf("10.0.0.50");
        QCOMPARE(yard, 2);  // after our cameras
        QCOMPARE(list->GetItemText(yard, 0), QString("3"));
        QCOMPARE(list->GetItemText(yard, 2), QString("Yard"));
        QCOMPARE(list->GetItemText(yard, 4), QString("urn:uuid:yard"));
        QCOMPARE(list->GetItemText(yard, 5), QString("NV-9"));
        QCOMPARE(list->GetItemText(yard, 6), QString("8080"));
        QCOMPARE(MarkPixel(list, yard), kViolet);
        QVERIFY(ToolTipOver(list, yard).startsWith("ONVIF device: it answers WS-Discovery"));
        // A camera found later keeps our rows first.
        const DeviceRecord late = Camera("c", "10.0.0.9");
        library->Answer(library->multicast, &late);
        QTRY_COMPARE(list->GetItemCount(), 4);
        QCOMPARE(RowOf("10.0.0.9"), 2);
        QCOMPARE(RowOf("10.0.0.50"), 3);
        QCOMPARE(list->GetItemText(3, 0), QString("4"));
    }

    void helloAddsARowAndByeTakesItAway() {
        responder->Announce(onvif_samples::Announcement("Hello", "urn:uuid:gate",
                                                        "http://10.0.0.60/onvif/device_service"));
        QTRY_COMPARE(list->GetItemCount(), 4);
        QCOMPARE(list->GetItemText(RowOf("10.0.0.60"), 2), QString("Gate"));
        responder->SayBye("urn:uuid:gate");
        QTRY_COMPARE(list->GetItemCount(), 3);
        QCOMPARE(RowOf("10.0.0.60"), -1);
        // A Bye of a camera's ONVIF side leaves the camera, without the mark.
        responder->SayBye("urn:uuid:b-side");
        QTRY_COMPARE(MarkPixel(list, RowOf("10.0.0.7")), kGrey);
        QCOMPARE(ToolTipOver(list, RowOf("10.0.0.7")), QString());
        QCOMPARE(list->GetItemCount(), 3);
    }

    void anOnvifRowOpensItsPageCopiesItsEndpointAndGoesToSettings() {
        QWidget* hint = ControlById(page, 1014);
        const QString usual = WindowText(hint);
        const int yard = RowOf("10.0.0.50");
        std::vector<std::string> opened;
        SetOpenUrlHandler([&](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        UserDoubleClickAt(list->viewport(), RowCentre(yard));
        SetOpenUrlHandler({});
        QCOMPARE(opened, (std::vector<std::string>{"http://10.0.0.50:8080/"}));

        QApplication::clipboard()->clear();
        UserClickAt(list->viewport(), RowCentre(yard), Qt::RightButton);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        menu->actions()[1]->trigger();  // Copy UID: its endpoint
        QCOMPARE(QApplication::clipboard()->text(), QString("urn:uuid:yard"));
        menu->actions()[0]->trigger();  // Copy address
        menu->close();
        QCOMPARE(QApplication::clipboard()->text(), QString("10.0.0.50"));

        // Chosen, it goes to the network settings page as the frame's ONVIF device, with its
        // address, port and name as the frame's camera; the hint line says how Next changes it.
        UserClickAt(list->viewport(), RowCentre(yard));
        QVERIFY(frame->NextEnabled());
        QVERIFY(WindowText(hint).contains("device service"));
        QVERIFY(hint->fontMetrics().horizontalAdvance(WindowText(hint)) <= hint->width());
        {
            MessageBoxRecorder boxes;
            QVERIFY(page->MayGoToSettings());
            QVERIFY(boxes.Boxes().empty());
        }
        QCOMPARE(frame->m_onvifDevice.endpoint, std::string("urn:uuid:yard"));
        QCOMPARE(FieldText(frame->m_device.ip), std::string("10.0.0.50"));
        QCOMPARE(FieldText(frame->m_device.port), std::string("8080"));
        UserClickAt(list->viewport(), RowCentre(RowOf("10.0.0.7")));
        QVERIFY(frame->NextEnabled());
        QCOMPARE(WindowText(hint), usual);
        QVERIFY(frame->m_onvifDevice.endpoint.empty());
        {
            MessageBoxRecorder boxes;
            QVERIFY(page->MayGoToSettings());
            QVERIFY(boxes.Boxes().empty());
        }
    }

    void aDeviceOnNoneOfThePcsSubnetsSaysSoAndHowToReachIt() {
        // A camera out of the box on its own default subnet, heard on the link (PC: 10.0.0.2/24).
        responder->Announce(onvif_samples::Announcement(
            "Hello", "urn:uuid:gate", "http://192.168.1.64/onvif/device_service"));
        QTRY_VERIFY(RowOf("192.168.1.64") >= 0);
        QWidget* hint = ControlById(page, 1014);
        UserClickAt(list->viewport(), RowCentre(RowOf("192.168.1.64")));
        QCOMPARE(WindowText(hint),
                 QString("The PC cannot reach this device: it is on none of the PC's subnets."));
        // The exact address to take for a while and where; the commands' form depends on
        // whether NetworkManager manages the adapter on this machine.
        const QString tip = hint->toolTip();
        QVERIFY2(tip.contains("192.168.1.250/24") && tip.contains("eth0") &&
                     tip.contains("remove it afterwards"),
                 qPrintable(tip));
        {
            MessageBoxRecorder boxes;
            QVERIFY(!page->MayGoToSettings());  // stays on the list
            QCOMPARE(boxes.Boxes().size(), std::size_t{1});
            QCOMPARE(QString::fromStdString(boxes.Boxes()[0].text), tip);
        }
        responder->SayBye("urn:uuid:gate");
        QTRY_COMPARE(RowOf("192.168.1.64"), -1);
    }

    // An ONVIF device alone goes on among several chosen as it does alone, and Next takes them
    // all, one out of the PC's reach too: their pass tells of each it cannot reach.
    void anOnvifRowAmongSeveralChosen() {
        responder->Announce(onvif_samples::Announcement(
            "Hello", "urn:uuid:gate", "http://192.168.1.64/onvif/device_service"));
        QTRY_COMPARE(list->GetItemCount(), 4);
        const int yard = RowOf("10.0.0.50"), gate = RowOf("192.168.1.64");
        UserClickAt(list->viewport(), RowCentre(RowOf("10.0.0.7")));
        UserClickAt(list->viewport(), RowCentre(yard), Qt::LeftButton, Qt::ControlModifier);
        UserClickAt(list->viewport(), RowCentre(gate), Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(frame->NextEnabled());
        {
            MessageBoxRecorder boxes;
            QVERIFY(page->MayGoToSettings());
            QVERIFY(boxes.Boxes().empty());
        }
        const std::vector<ChosenDevice> chosen = page->ChosenDevices();
        QCOMPARE(chosen.size(), std::size_t{3});
        QCOMPARE(QByteArray(chosen[0].record.id), QByteArray("b"));  // a camera, ONVIF too
        QVERIFY(chosen[0].onvif.endpoint.empty());
        QCOMPARE(chosen[1].onvif.endpoint, std::string("urn:uuid:yard"));
        QCOMPARE(FieldText(chosen[1].record.ip), std::string("10.0.0.50"));
        QCOMPARE(FieldText(chosen[1].record.port), std::string("8080"));
        QCOMPARE(FieldText(chosen[1].record.name), std::string("Yard"));
        QVERIFY(chosen[1].macs.empty());
        QCOMPARE(chosen[2].onvif.endpoint, std::string("urn:uuid:gate"));
        // Each device's address once, a camera that is also an ONVIF device included.
        QCOMPARE(page->ListedAddresses(),
                 (std::vector<std::string>{"10.0.0.5", "10.0.0.7", "10.0.0.50", "192.168.1.64"}));
        // A chosen device that goes away leaves the others chosen, through the rows built anew.
        responder->SayBye("urn:uuid:gate");
        QTRY_COMPARE(list->GetItemCount(), 3);
        QCOMPARE(page->ChosenDevices().size(), std::size_t{2});
        QCOMPARE(page->ChosenDevices()[1].onvif.endpoint, std::string("urn:uuid:yard"));
        QVERIFY(frame->NextEnabled());
    }

    void aChosenOnvifDeviceThatSaysByeLeavesNothingForNext() {
        UserClickAt(list->viewport(), RowCentre(RowOf("10.0.0.50")));
        QVERIFY(frame->NextEnabled());
        responder->SayBye("urn:uuid:yard");
        QTRY_COMPARE(list->GetItemCount(), 2);
        QVERIFY(!frame->NextEnabled());
    }
};

QTEST_MAIN(OnvifPageTest)
#include "onvif_page_test.moc"
