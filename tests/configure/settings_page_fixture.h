#pragma once
// The network settings page inside the real frame over fake services, for the page tests of
// our cameras and of ONVIF devices: the frame, the fake services and the boxes recorded, with
// the page's controls at hand. Clicks and keys go to the frame's window.

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/OrvaneDlg.h"
#include "base/settings.h"
#include "configure/DlgModifyIP.h"
#include "platform/dialog_builder.h"
#include "platform/message_box.h"
#include "platform/window_text.h"
#include "tests/configure/fake_settings_services.h"
#include "tests/frame/fake_pages.h"
#include "tests/support/user_input.h"

// The frame's buttons, and how the box that asks before Next writes anything begins.
inline constexpr int kNext = 1001, kBack = 1000;
inline constexpr const char* kConfirmation = "Write these settings to the camera?";

class SettingsPageFixture {
protected:
    QTemporaryDir m_dir;
    CallLog m_log;
    std::unique_ptr<FakeSettingsServices> m_fake;
    std::unique_ptr<MessageBoxRecorder> m_boxes;
    std::unique_ptr<COrvaneDlg> m_frame;
    CDlgMofifyIP* m_page = nullptr;

    QWidget* Control(int id) { return ControlById(m_page, id); }
    QString TextOf(int id) { return WindowText(Control(id)); }
    QWidget* FrameButton(int id) { return ControlById(m_frame->ClientArea(), id); }

    // The settings, string files and change log of the test stay in its own folder.
    void UseTestFolder() {
        g_strModuleDir = m_dir.path().toStdString();
        qputenv("XDG_STATE_HOME", m_dir.filePath("state").toUtf8());
    }

    // A frame whose settings page speaks to m_fake, not shown yet.
    void MakeFrame() {
        FrameServices services = FakeServices(m_log);
        auto pages = services.pages;
        FakeSettingsServices* fake = m_fake.get();
        services.pages = [pages, fake](int index, QWidget* parent) -> QDialog* {
            if (index == kSettingsPage) return new CDlgMofifyIP(parent, fake->Services());
            return pages(index, parent);
        };
        m_frame = std::make_unique<COrvaneDlg>(std::move(services));
        m_page = dynamic_cast<CDlgMofifyIP*>(m_frame->Page(kSettingsPage));
    }

    // Shows the frame and goes to the settings page with Next, Next, as a user does.
    void ShowSettingsPage() {
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        UserClick(FrameButton(kNext));
        UserClick(FrameButton(kNext));
        QVERIFY(m_page->isVisible());
    }
};
