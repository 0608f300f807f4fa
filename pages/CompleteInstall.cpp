#include "pages/CompleteInstall.h"

#include <QProgressBar>
#include <QTimer>
#include <QTimerEvent>

#include <chrono>
#include <cstring>

#include "base/change_log.h"
#include "base/settings.h"
#include "base/text_field.h"
#include "controls/HyperLink.h"
#include "controls/MyStatic.h"
#include "controls/XPGroupBox.h"
#include "pages/page_address.h"

namespace {

constexpr int kTemplateId = 135;
constexpr int kGroupBox = 1033;
constexpr int kLinkId = 1010;
constexpr int kProgressId = 1009;
constexpr int kNoteId = 1015;
constexpr int kProgressStep = 5;
constexpr int kProgressPeriodMs = 200;
constexpr auto kCheckLimit = std::chrono::milliseconds(5000);
constexpr int kRefusalDelayMs = 100;

// The page's layout entries, in the order they are made.
constexpr LayoutEntry kLayout[] = {
    {kGroupBox, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {1016, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {1015, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {1014, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {kLinkId, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {kProgressId, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
};

// Failed, in the string file's wording.
std::string FailureText() {
    return LookupText("失败");
}

// address:port, or the address alone when the port is not known.
std::string AddressText(const std::string& address, const std::string& port) {
    return port.empty() ? address : address + ":" + port;
}

}  // namespace

CCompleteInstall::CCompleteInstall(QWidget* parent, ConnectTest tryConnect)
    : CWizardPage(parent, kTemplateId, kLayout,
                  [](const ControlTemplate& control, QWidget* parent) -> QWidget* {
                      return control.id == kLinkId ? new CHyperLink(parent) : nullptr;
                  }),
      m_tryConnect(std::move(tryConnect)) {
    m_progress = qobject_cast<QProgressBar*>(ControlById(this, kProgressId));
    m_link = qobject_cast<CHyperLink*>(ControlById(this, kLinkId));
    m_note = qobject_cast<CMyStatic*>(ControlById(this, kNoteId));
    m_strNote = m_note->text();

    m_link->hide();
    m_progress->show();  // 0 to 100, at 0, as the template makes it
    UseTiledBackground();
    StyleGroupBox(qobject_cast<CXPGroupBox*>(ControlById(this, kGroupBox)));
}

CCompleteInstall::~CCompleteInstall() {
    OnDestroy();
}

void CCompleteInstall::OnDestroy() {
    m_bStopCheck = true;
    if (m_hCheckThread.joinable()) m_hCheckThread.join();
    m_bCheckPending = false;
    CWizardPage::OnDestroy();
}

void CCompleteInstall::SetResult(int success, std::string address, int port) {
    // Called on the search library's reply thread: the page's state and controls belong to the
    // user-interface thread, so the call is posted there, never waited for (closing the
    // channels waits for a running reply, so a reply waiting for the user-interface thread
    // could deadlock with it). The page is the receiver: a call still queued when the page is
    // freed is dropped. The page outlives every reply: the frame closes the channels first.
    QMetaObject::invokeMethod(
        this,
        [this, success, address = std::move(address), port] {
            m_strAddress = address;
            m_nPort = port;
            if (success != 0) {
                StartCheck();
                return;
            }
            QTimer::singleShot(kRefusalDelayMs, this, [this] {
                m_progressTimer.stop();
                ShowFailure();
            });
        },
        Qt::QueuedConnection);
}

void CCompleteInstall::StartCheck() {
    // A check still running finishes first; the new one starts when it has ended.
    if (m_hCheckThread.joinable()) {
        m_bCheckPending = true;
        return;
    }
    m_hCheckThread = std::thread(&CCompleteInstall::RunCheck, this, m_strAddress, m_nPort);
}

void CCompleteInstall::RunCheck(std::string address, int port) {
    const auto start = std::chrono::steady_clock::now();
    bool reachable = false;
    // A port outside 1-65535 names no web page: it is never tried as a 16-bit cut of itself.
    const bool usablePort = port >= 1 && port <= 65535;
    while (usablePort && !m_bStopCheck) {
        reachable = m_tryConnect(address, static_cast<std::uint16_t>(port));
        if (reachable || std::chrono::steady_clock::now() - start >= kCheckLimit) break;
    }
    if (m_bStopCheck) return;
    QMetaObject::invokeMethod(
        this,
        [this, reachable, address = std::move(address), port] {
            OnCheckEnded(reachable, address, port);
        },
        Qt::QueuedConnection);
}

void CCompleteInstall::OnCheckEnded(bool reachable, const std::string& address, int port) {
    if (m_hCheckThread.joinable()) m_hCheckThread.join();  // it has handed over its outcome
    // The link is that of the camera this check tried, also when a newer change is waiting.
    if (reachable) {
        ShowLink(PageAddress(address, port));
        ConfirmChange(address, port);
    } else {
        ShowFailure();
        ShowWhereToLook(address, port);
    }
    m_progressTimer.stop();
    if (m_bCheckPending) {
        m_bCheckPending = false;
        StartCheck();
    }
}

void CCompleteInstall::ShowLink(const std::string& pageAddress) {
    const QString text = QString::fromStdString(pageAddress);
    m_link->setText(text);
    m_link->SetTarget(text);
    m_progress->hide();
    m_link->show();
}

void CCompleteInstall::ShowFailure() {
    m_link->show();
    m_progress->hide();
    m_link->SetLinkText(QString::fromStdString(FailureText()));
}

void CCompleteInstall::ShowWhereToLook(const std::string& address, int port) {
    const CWizardFrame* frame = FindWizardFrame(this);
    if (!frame || frame->m_devicePrevious.id[0] == '\0') return;
    const DeviceRecord& before = frame->m_devicePrevious;
    m_note->SetText(QString::fromStdString(
        LookupText("The camera does not answer at its new address.") + "\n" +
        LookupText("Before:") + " " + AddressText(FieldText(before.ip), FieldText(before.port)) +
        "   " + LookupText("Sent to:") + " " + AddressText(address, std::to_string(port))));
}

void CCompleteInstall::ConfirmChange(const std::string& address, int port) {
    const CWizardFrame* frame = FindWizardFrame(this);
    if (!frame) return;
    // The settings page has said already when the log cannot be written.
    std::string error;
    ConfirmSeenCameras(
        {{FieldText(frame->m_device.id), {.ip = address, .port = std::to_string(port)}}},
        "completion-page", error);
}

void CCompleteInstall::ShowWaiting() {
    m_note->SetText(m_strNote);
    m_progress->show();
    m_link->hide();
    m_progressTimer.start(kProgressPeriodMs, this);
}

void CCompleteInstall::showEvent(QShowEvent* event) {
    CWizardPage::showEvent(event);
    ShowWaiting();
}

void CCompleteInstall::hideEvent(QHideEvent* event) {
    CWizardPage::hideEvent(event);
    ShowWaiting();
}

void CCompleteInstall::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_progressTimer.timerId()) {
        // Past the end the bar starts again from the beginning: one round every 4 seconds.
        int next = m_progress->value() + kProgressStep;
        if (next > m_progress->maximum()) next -= m_progress->maximum() - m_progress->minimum();
        m_progress->setValue(next);
    }
    CWizardPage::timerEvent(event);
}
