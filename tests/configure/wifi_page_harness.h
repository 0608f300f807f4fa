#pragma once
// The WiFi page inside the real frame, reached as a user reaches it: the device list (a fake
// page) hands over the camera, the settings page shows it with the default account, "WIFI
// Settings" and its confirmation open the WiFi page. Input goes to the frame's window. The
// settings page's search library is a fake; the WiFi page's services are the caller's.

#include <QAbstractItemView>
#include <QComboBox>
#include <QtTest>

#include <memory>

#include "app/OrvaneDlg.h"
#include "configure/DlgModifyIP.h"
#include "configure/DlgWIFISettings.h"
#include "controls/MyListCtrl.h"
#include "platform/dialog_builder.h"
#include "platform/message_box.h"
#include "platform/window_text.h"
#include "tests/configure/fake_settings_services.h"
#include "tests/frame/fake_pages.h"
#include "tests/support/user_input.h"

namespace wifi_ids {
inline constexpr int kSsid = 1002, kSearch = 1054, kKey = 1055, kAuth = 1056, kEnc = 1057,
                     kMode = 1058, kEnable = 1059, kCheck = 1060, kList = 1061, kReturn = 1069,
                     kApply = 1070, kStatus = 1071;
inline constexpr int kFrameButtons[] = {1000, 1001, 1002};
inline constexpr int kWifiSettingsButton = 1053;
inline constexpr int kSettingsPassword = 1042;
}  // namespace wifi_ids

class WifiPageHarness {
public:
    // Opens the WiFi page for the camera at `ip`:`port`. A `password` replaces the proposed one
    // on the settings page first. QVERIFY-style: check QTest::currentTestFailed() after it.
    void Open(const std::string& ip, const std::string& port, WifiPageServices services,
              const QString& password = {}) {
        using namespace wifi_ids;
        boxes = std::make_unique<MessageBoxRecorder>();
        FrameServices frameServices = FakeServices(m_log);
        auto pages = frameServices.pages;
        frameServices.pages = [this, pages, services](int index, QWidget* parent) -> QDialog* {
            if (index == kSettingsPage) return new CDlgMofifyIP(parent, m_settings.Services());
            if (index == kWifiPage) return new DlgWIFISettings(parent, services);
            return pages(index, parent);
        };
        frame = std::make_unique<COrvaneDlg>(std::move(frameServices));
        page = dynamic_cast<DlgWIFISettings*>(frame->Page(kWifiPage));
        DeviceRecord camera{};
        CopyToField(camera.id, "CAM-0001");
        CopyToField(camera.ip, ip);
        CopyToField(camera.mask, "255.255.0.0");
        CopyToField(camera.port, port);
        frame->m_device = camera;
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        for (int i = 0; i < 2; ++i) UserClick(ControlById(frame->ClientArea(), 1001));
        QWidget* settingsPage = frame->Page(kSettingsPage);
        if (!password.isNull()) UserType(ControlById(settingsPage, kSettingsPassword), password);
        UserClick(ControlById(settingsPage, kWifiSettingsButton));
        QVERIFY(page->isVisible());
        QCOMPARE(BoxTexts(), {"Please confirm the password is correct, continue?"});
        // The page reads the camera's WiFi settings on entry; Search WIFI waits meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(Control(wifi_ids::kSearch)->isEnabled(), 40000);
    }

    void Close() {
        frame.reset();
        boxes.reset();
    }

    QWidget* Control(int id) { return ControlById(page, id); }
    QComboBox* Combo(int id) { return qobject_cast<QComboBox*>(Control(id)); }
    CMyListCtrl* List() { return qobject_cast<CMyListCtrl*>(Control(wifi_ids::kList)); }
    QString TextOf(int id) { return WindowText(Control(id)); }
    QStringList BoxTexts() {
        QStringList texts;
        for (const MessageBoxRequest& box : boxes->Boxes())
            texts << QString::fromStdString(box.text);
        return texts;
    }
    // The texts of one column, top row first.
    QStringList Column(int column) {
        QStringList texts;
        for (int row = 0; row < List()->GetItemCount(); ++row)
            texts << List()->GetItemText(row, column);
        return texts;
    }
    void ClickRow(int row) {
        UserClickAt(List()->viewport(),
                    List()->visualRect(List()->model()->index(row, 1)).center());
    }

    // Picks item `index` of a list of choices: a click on its arrow, then on the item.
    void Choose(int id, int index) {
        QComboBox* combo = Combo(id);
        UserClickAt(combo, QPoint(combo->width() - 4, combo->height() / 2));
        QAbstractItemView* view = combo->view();
        QTRY_VERIFY(view->isVisible());
        const QRect item = view->visualRect(view->model()->index(index, 0));
        UserClickAt(view->viewport(), item.center());
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(combo->currentIndex(), index);
    }

    // "Search WIFI", and its end (the button usable again).
    void Search() {
        UserClick(Control(wifi_ids::kSearch));
        QTRY_VERIFY_WITH_TIMEOUT(Control(wifi_ids::kSearch)->isEnabled(), 40000);
    }

    // "Wifi Check", and the box of its outcome.
    QString Check() {
        const int before = static_cast<int>(boxes->Boxes().size());
        UserClick(Control(wifi_ids::kCheck));
        [&] { QTRY_VERIFY_WITH_TIMEOUT(BoxTexts().size() > before, 90000); }();
        return BoxTexts().value(before);
    }

    std::unique_ptr<MessageBoxRecorder> boxes;
    std::unique_ptr<COrvaneDlg> frame;
    DlgWIFISettings* page = nullptr;

private:
    CallLog m_log;
    FakeSettingsServices m_settings;
};
