/*
 * Shows the outcome of applying new settings to one camera and, after a confirmed change, checks
 * that the camera answers where it should. SetResult posts each outcome to the user-interface
 * thread, where ShowOutcome bumps a serial and chooses a waiting, failure or check view. A check
 * runs on one worker thread: it tries the web page for up to 5 seconds and, for an ONVIF device,
 * listens with WS-Discovery for its endpoint. The result returns as a queued call to OnCheckEnded,
 * which shows success with a link and logs the change, or shows a failure. After no reply, a
 * separate locate thread searches for the camera by id, and OnLocated reports where it was found.
 */
#include "pages/CompleteInstall.h"

#include <QProgressBar>
#include <QTimerEvent>

#include "base/change_log.h"
#include "base/settings.h"
#include "base/text_field.h"
#include "controls/HyperLink.h"
#include "controls/MyStatic.h"
#include "controls/XPGroupBox.h"
#include "onvif/onvif_locate.h"
#include "pages/page_address.h"

namespace {

constexpr int kTemplateId = 135;
constexpr int kGroupBox = 1033;
constexpr int kHeadlineId = 1014;
constexpr int kLinkId = 1010;
constexpr int kProgressId = 1009;
constexpr int kNoteId = 1015;
constexpr int kProgressStep = 5;
// The bar advances kProgressStep every 200 ms, which is 25 units per second.
constexpr int kProgressPeriodMs = 200;
// This limit bounds both the web page tries and each WS-Discovery wait; ShowOnvifVerdict derives
// its seconds from it, while the "Tried ... for 5 s" texts state 5 s literally.
constexpr auto kCheckLimit = std::chrono::milliseconds(5000);

// The page's layout entries, in the order they are made.
constexpr LayoutEntry kLayout[] = {
    {kGroupBox, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {1016, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {1015, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {1014, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {kLinkId, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {kProgressId, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
};

QString Translated(const char* english) {
    return QString::fromStdString(LookupText(english));
}

QString Endpoint(const std::string& address, int port) {
    return QString::fromStdString(address + ":" + std::to_string(port));
}

// address:port of a record, or the address alone when it names no port.
QString RecordEndpoint(const DeviceRecord& record) {
    const std::string port = FieldText(record.port);
    return QString::fromStdString(FieldText(record.ip) + (port.empty() ? "" : ":" + port));
}

}  // namespace

CCompleteInstall::CCompleteInstall(QWidget* parent, ConnectTest tryConnect, Locate locate,
                                   OnvifLocate onvifLocate)
    : CWizardPage(parent, kTemplateId, kLayout,
                  [](const ControlTemplate& control, QWidget* parent) -> QWidget* {
                      // Only the link control is created here, as a CHyperLink; every other id
                      // gets null.
                      return control.id == kLinkId ? new CHyperLink(parent) : nullptr;
                  }),
      m_tryConnect(std::move(tryConnect)),
      m_locate(std::move(locate)),
      m_onvifLocate(std::move(onvifLocate)) {
    m_progress = qobject_cast<QProgressBar*>(ControlById(this, kProgressId));
    m_link = qobject_cast<CHyperLink*>(ControlById(this, kLinkId));
    m_headline = qobject_cast<CMyStatic*>(ControlById(this, kHeadlineId));
    m_note = qobject_cast<CMyStatic*>(ControlById(this, kNoteId));
    // The template's own headline and note texts are kept as the texts shown when a check
    // succeeds.
    m_strSuccess = m_headline->text();
    m_strNote = m_note->text();

    UseTiledBackground();
    StyleGroupBox(qobject_cast<CXPGroupBox*>(ControlById(this, kGroupBox)));
    // Until an apply says more, nothing is known: no success is claimed.
    ShowOutcome({});
}

CCompleteInstall::~CCompleteInstall() {
    OnDestroy();
}

void CCompleteInstall::OnDestroy() {
    // Both stop flags are set before either join, so the two workers wind down together rather
    // than one after the other.
    m_bStopCheck = true;
    m_bStopLocate = true;
    if (m_hCheckThread.joinable()) m_hCheckThread.join();
    if (m_hLocateThread.joinable()) m_hLocateThread.join();
    // Cleared so that an OnCheckEnded still queued does not start another check.
    m_bCheckPending = false;
    CWizardPage::OnDestroy();
}

void CCompleteInstall::SetResult(ApplyOutcome outcome) {
    // May come from any thread: the page's state and controls belong to the user-interface
    // thread, so the call is posted there, never waited for. The page is the receiver: a call
    // still queued when the page is freed is dropped.
    QMetaObject::invokeMethod(
        this, [this, outcome = std::move(outcome)] { ShowOutcome(outcome); }, Qt::QueuedConnection);
}

void CCompleteInstall::ShowOutcome(const ApplyOutcome& outcome) {
    // The serial marks which outcome stands on the page, and OnLocated drops a search result that
    // belongs to an older one.
    ++m_nSerial;
    m_strAddress = outcome.address;
    m_nPort = outcome.port;
    const QString sentTo = Endpoint(outcome.address, outcome.port);
    switch (outcome.kind) {
        case ApplyOutcome::kWaiting:
            // A waitSeconds of 0 or less gives the text without a time bound.
            ShowWaiting(
                outcome.waitSeconds > 0
                    ? Translated("Waiting for the camera to confirm the new settings (at most "
                                 "%1 s)...")
                          .arg(outcome.waitSeconds)
                    : Translated("Waiting for the camera to confirm the new settings..."),
                QString());
            break;
        case ApplyOutcome::kDone: {
            // A camera told to take its address by DHCP need not say which it got: only an
            // ONVIF device can be looked for without one (by its endpoint); otherwise there is
            // no address to check, and claiming one fails would be untrue.
            const std::string endpoint = OnvifEndpoint();
            if (outcome.address.empty() && endpoint.empty()) {
                ShowUnknownAddress();
                break;
            }
            // An empty address here means an ONVIF endpoint is known, so the text announces the
            // WS-Discovery search; otherwise the new address is checked.
            ShowWaiting(
                outcome.address.empty()
                    ? Translated("The camera confirmed the new settings. Looking for it (%1) "
                                 "with WS-Discovery to learn the address it took by DHCP...")
                          .arg(QString::fromStdString(endpoint))
                    : Translated("The camera confirmed the new settings. Checking that it "
                                 "answers at %1 ...")
                          .arg(sentTo),
                QString());
            StartCheck();
            break;
        }
        case ApplyOutcome::kRefused:
            ShowFailure(
                Translated("The camera refused the user name or password: nothing was changed."),
                Translated("Press Back, enter the camera's user and password, and press Next "
                           "again."));
            break;
        case ApplyOutcome::kRejected:
            ShowFailure(Translated("The camera refused the new settings: %1")
                            .arg(QString::fromStdString(outcome.reason)),
                        Translated("Press Back to correct the settings and press Next again."));
            break;
        case ApplyOutcome::kNoReply:
            ShowFailure(
                Translated("The camera did not reply in time: nothing is known to have changed.") +
                    (outcome.reason.empty() ? QString()
                                            : "\n" + QString::fromStdString(outcome.reason)),
                QString());
            // Only after no reply is the camera searched for by id, since its settings may or may
            // not have changed.
            StartLocate(outcome);
            break;
    }
}

void CCompleteInstall::ShowWaiting(const QString& headline, const QString& note) {
    m_headline->SetText(headline);
    m_note->SetText(note);
    m_link->hide();
    m_progress->show();
    m_progressTimer.start(kProgressPeriodMs, this);
}

void CCompleteInstall::ShowUnknownAddress() {
    // Progress is stopped and hidden and no link is shown, because there is no address to link to.
    m_progressTimer.stop();
    m_progress->hide();
    m_link->hide();
    m_headline->SetText(
        Translated("The camera confirmed the new settings. It takes its address "
                   "by DHCP and did not say which."));
    m_note->SetText(Translated("A new search on the device list shows where it is now."));
}

void CCompleteInstall::ShowFailure(const QString& headline, const QString& note) {
    m_progressTimer.stop();
    m_headline->SetText(headline);
    m_note->SetText(note);
    m_progress->hide();
    m_link->SetLinkText(Translated("失败"));
    m_link->show();
}

void CCompleteInstall::StartCheck() {
    // A check still running finishes first; the new one starts when it has ended.
    if (m_hCheckThread.joinable()) {
        // OnCheckEnded later starts the pending check with the page's address and port as they
        // stand then, so only the latest outcome is checked after the running one.
        m_bCheckPending = true;
        return;
    }
    const CWizardFrame* frame = FindWizardFrame(this);
    // The previous address is passed so that a DHCP check can ignore the camera while it still
    // answers there.
    const std::string before = frame ? FieldText(frame->m_devicePrevious.ip) : std::string();
    // The arguments are copied into the thread, so it never reads members that the user-interface
    // thread may change.
    m_hCheckThread = std::thread(&CCompleteInstall::RunCheck, this, m_strAddress, m_nPort,
                                 OnvifEndpoint(), before);
}

std::string CCompleteInstall::OnvifEndpoint() const {
    const CWizardFrame* frame = FindWizardFrame(this);
    // Empty without an ONVIF locator or without a wizard frame, which sends the check down the
    // plain web page path.
    return m_onvifLocate && frame ? frame->m_onvifDevice.endpoint : std::string();
}

bool CCompleteInstall::TryWebPage(const std::string& address, int port) {
    const auto start = std::chrono::steady_clock::now();
    // A port outside 1-65535 names no web page: it is never tried as a 16-bit cut of itself.
    const bool usablePort = port >= 1 && port <= 65535;
    // A new try starts at once after each failed attempt, until one connects, a stop is asked or 5
    // s have passed since the first. The time is tested only after a try, so the last try may end
    // past 5 s.
    while (usablePort && !m_bStopCheck) {
        if (m_tryConnect(address, static_cast<std::uint16_t>(port))) return true;
        if (std::chrono::steady_clock::now() - start >= kCheckLimit) break;
    }
    return false;
}

void CCompleteInstall::RunCheck(std::string address, int port, std::string endpoint,
                                std::string before) {
    CheckResult result{.address = address, .port = port, .endpoint = endpoint, .heard = {}};
    // There are three paths: an endpoint with no address is DHCP, an endpoint with an address runs
    // both checks, and no endpoint tries the web page only.
    if (!result.endpoint.empty() && address.empty()) {
        // DHCP: first where it went, then its web page there. It may still answer at its old
        // address for a moment, so that is taken only when nothing else was heard in time.
        result.heard = m_onvifLocate(
            endpoint,
            [&before](const OnvifDevice& d) { return !d.host.empty() && d.host != before; },
            kCheckLimit, m_bStopCheck);
        // The web page is tried only at the host heard; when nothing was heard, the address stays
        // empty and ShowOnvifVerdict reports it as unknown.
        if (result.heard && !result.heard->host.empty()) {
            result.address = result.heard->host;
            result.reachable = TryWebPage(result.address, port);
        }
    } else if (!result.endpoint.empty()) {
        // The web page and WS-Discovery side by side, both within the check's 5 seconds.
        std::optional<OnvifDevice> heard;
        // Only the probe thread writes heard, and it is read only after join, so the two threads
        // never touch it at once.
        std::thread probes([&] {
            heard = m_onvifLocate(
                endpoint, [&address](const OnvifDevice& d) { return HasXAddrOn(d, address); },
                kCheckLimit, m_bStopCheck);
        });
        result.reachable = TryWebPage(address, port);
        probes.join();
        result.heard = std::move(heard);
    } else {
        result.reachable = TryWebPage(address, port);
    }
    // On a stop nothing is posted: the page may be going away while OnDestroy joins this thread.
    if (m_bStopCheck) return;
    QMetaObject::invokeMethod(
        this, [this, result = std::move(result)] { OnCheckEnded(result); }, Qt::QueuedConnection);
}

void CCompleteInstall::OnCheckEnded(const CheckResult& result) {
    // Joining here lets StartCheck see no joinable thread and start a pending check; the worker
    // has already posted, so it is about to end.
    if (m_hCheckThread.joinable()) m_hCheckThread.join();  // it has handed over its outcome
    const std::string& address = result.address;
    const int port = result.port;
    const bool reachable = result.reachable;
    // The link is that of the camera this check tried, also when a newer change is waiting.
    if (!result.endpoint.empty()) {
        ShowOnvifVerdict(result);
    } else if (reachable) {
        m_progressTimer.stop();
        m_headline->SetText(m_strSuccess);
        m_note->SetText(m_strNote);
        ShowLink(PageAddress(address, port));
        // Only a confirmed answer is logged as a seen change.
        ConfirmChange(address, port);
    } else {
        const CWizardFrame* frame = FindWizardFrame(this);
        // A "Before:" line appears only when the frame holds a previous record with a non-empty
        // id.
        const QString before = frame && frame->m_devicePrevious.id[0] != '\0'
                                   ? RecordEndpoint(frame->m_devicePrevious)
                                   : QString();
        ShowFailure(
            Translated("The camera took the new settings but does not answer at its new "
                       "address."),
            Translated("Tried: %1 for 5 s.").arg(Endpoint(address, port)) +
                (before.isEmpty() ? QString() : "\n" + Translated("Before: %1").arg(before)));
    }
    // A newer outcome that arrived during this check is checked now, with the address it set.
    if (m_bCheckPending) {
        m_bCheckPending = false;
        StartCheck();
    }
}

void CCompleteInstall::ShowOnvifVerdict(const CheckResult& result) {
    const QString endpoint = QString::fromStdString(result.endpoint);
    const QString at = Endpoint(result.address, result.port);
    // kCheckLimit is 5000 ms, so the text says 5 s.
    const QString notHeard = Translated("WS-Discovery did not hear %1 within %2 s.")
                                 .arg(endpoint)
                                 .arg(kCheckLimit.count() / 1000);
    // The address is empty here only on the DHCP path when nothing was heard, and the not-heard
    // line is put in front of the unknown-address note.
    if (result.address.empty()) {  // DHCP, and WS-Discovery did not hear where it went
        ShowUnknownAddress();
        m_note->SetText(notHeard + "\n" + m_note->text());
        return;
    }
    // Success needs both conditions: the web page answered and the device was heard with an XAddr
    // on that address.
    const bool heardThere = result.heard && HasXAddrOn(*result.heard, result.address);
    if (result.reachable && heardThere) {
        m_progressTimer.stop();
        m_headline->SetText(m_strSuccess);
        m_note->SetText(Translated("WS-Discovery hears %1 at %2.")
                            .arg(endpoint, QString::fromStdString(result.address)) +
                        "\n" + m_strNote);
        ShowLink(PageAddress(result.address, result.port));
        ConfirmChange(result.address, result.port);
        return;
    }
    // When the device was heard, the note lists every XAddr it gave, separated by spaces, in place
    // of the not-heard line.
    QString seen = notHeard;
    if (result.heard) {
        QString xaddrs;
        for (const std::string& xaddr : result.heard->xaddrs)
            xaddrs += (xaddrs.isEmpty() ? "" : " ") + QString::fromStdString(xaddr);
        seen = Translated("WS-Discovery hears %1 at %2.")
                   .arg(endpoint, xaddrs.isEmpty() ? Translated("no address") : xaddrs);
    }
    // A page that answers while the device was not heard there may belong to another device, so it
    // is not claimed as success.
    const QString headline =
        result.reachable
            ? Translated(
                  "A web page answers at %1, but the device was not heard there: it may "
                  "be another device's page.")
                  .arg(at)
            : Translated(
                  "The camera took the new settings but does not answer at its new "
                  "address.");
    ShowFailure(headline, Translated("Tried: %1 for 5 s.").arg(at) + "\n" + seen);
}

void CCompleteInstall::StartLocate(const ApplyOutcome& outcome) {
    const CWizardFrame* frame = FindWizardFrame(this);
    // With no locate function, no frame or an empty camera id there is nothing to search for, and
    // the page keeps the failure text.
    if (!m_locate || !frame || frame->m_device.id[0] == '\0') return;
    const std::string id = FieldText(frame->m_device.id);
    m_note->SetText(
        Translated("Searching for the camera (id %1) to say where it is now (at most %2 s)...")
            .arg(QString::fromStdString(id))
            .arg(kLocateLimit.count()));
    m_progress->show();
    m_progressTimer.start(kProgressPeriodMs, this);
    // One search at a time: an older one is ended first (it stops within a moment).
    if (m_hLocateThread.joinable()) {
        m_bStopLocate = true;
        m_hLocateThread.join();
    }
    // The flag is cleared only after the older search has joined, so the new search does not see
    // the old stop request.
    m_bStopLocate = false;
    // The serial at the start travels with the search, so OnLocated can tell a stale result.
    m_hLocateThread = std::thread([this, id, serial = m_nSerial, outcome] {
        std::optional<DeviceRecord> found = m_locate(id, kLocateLimit, m_bStopLocate);
        // A search told to stop posts nothing, whether or not it found the camera.
        if (m_bStopLocate) return;
        QMetaObject::invokeMethod(
            this, [this, serial, found, outcome] { OnLocated(serial, found, outcome); },
            Qt::QueuedConnection);
    });
}

void CCompleteInstall::OnLocated(int serial, const std::optional<DeviceRecord>& found,
                                 const ApplyOutcome& outcome) {
    if (serial != m_nSerial) return;  // a newer outcome stands on the page
    m_progressTimer.stop();
    m_progress->hide();
    const CWizardFrame* frame = FindWizardFrame(this);
    // When the camera is not found, the note says so, adds the previous endpoint when it is known,
    // and names the address the settings were sent to.
    if (!found) {
        QString note = Translated("A search found no camera with id %1 within %2 s.")
                           .arg(QString::fromStdString(frame ? FieldText(frame->m_device.id) : ""))
                           .arg(kLocateLimit.count());
        if (frame && frame->m_devicePrevious.id[0] != '\0')
            note += "\n" + Translated("Before: %1").arg(RecordEndpoint(frame->m_devicePrevious));
        m_note->SetText(note + "   " +
                        Translated("Sent to: %1").arg(Endpoint(outcome.address, outcome.port)));
        return;
    }
    const std::string ip = FieldText(found->ip);
    const bool atNew = ip == outcome.address;
    const bool atOld = frame && frame->m_devicePrevious.id[0] != '\0' &&
                       ip == FieldText(frame->m_devicePrevious.ip);
    const char* where =
        atNew ? TextKey(
                    "A search found the camera at %1, the address sent: it took the new "
                    "address.")
        : atOld ? TextKey(
                      "A search found the camera at %1, its address before: the new address "
                      "was not taken.")
                : TextKey("A search found the camera at %1.");
    m_note->SetText(Translated(where).arg(RecordEndpoint(*found)));
    // Only a found port that parses to 1-65535 gives a link.
    const int port = ParseDecimal(FieldText(found->port));
    if (port >= 1 && port <= 65535) ShowLink(PageAddress(ip, port));
}

void CCompleteInstall::ShowLink(const std::string& pageAddress) {
    const QString text = QString::fromStdString(pageAddress);
    m_link->setText(text);
    // The link shows the page address and opens that same text.
    m_link->SetTarget(text);
    m_progress->hide();
    m_link->show();
}

void CCompleteInstall::ConfirmChange(const std::string& address, int port) {
    const CWizardFrame* frame = FindWizardFrame(this);
    if (!frame) return;
    // The settings page has said already when the log cannot be written.
    std::string error;
    // An ONVIF device's changes are logged under its endpoint.
    const std::string id = frame->m_onvifDevice.endpoint.empty() ? FieldText(frame->m_device.id)
                                                                 : frame->m_onvifDevice.endpoint;
    // One entry is logged: the id with the address and port that answered, tagged
    // "completion-page".
    ConfirmSeenCameras({{id, {.ip = address, .port = std::to_string(port)}}}, "completion-page",
                       error);
}

void CCompleteInstall::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_progressTimer.timerId()) {
        // Past the end the bar starts again from the beginning: one round every 4 seconds.
        int next = m_progress->value() + kProgressStep;
        // The value wraps by the width of the range: with a range of 0-100 and a value of 98, the
        // next value 103 becomes 3.
        if (next > m_progress->maximum()) next -= m_progress->maximum() - m_progress->minimum();
        m_progress->setValue(next);
    }
    // Other timers are passed on to the base page.
    CWizardPage::timerEvent(event);
}
