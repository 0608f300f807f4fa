/*
 * Builds the wizard's frameless top-level window, sizes and centres it, paints its caption bar and
 * borders, and drives page navigation. The constructor applies the frame template and wires Back,
 * Next and Cancel. OnInitDialog then creates the pages through the injected factory, hidden and
 * stacked on one rectangle in the client area, and shows the welcome page. g_nNextPage and
 * g_nBackPage hold the navigation state that OnNext and OnBack branch on and update, while
 * ShowPage and HidePage swap the visible page and m_nShownPage records it. An application-wide
 * event filter routes Enter and Escape to the frame, and OnDestroy tears the pages down before
 * closing the search channels.
 */
#include "app/OrvaneDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

#include "base/settings.h"
#include "base/sockets.h"
#include "base/text_field.h"
#include "configure/DlgBatchAssign.h"
#include "configure/DlgModifyIP.h"
#include "configure/DlgWIFISettings.h"
#include "controls/xSkinButton.h"
#include "discovery/DlgSearchIP.h"
#include "discovery/change_records.h"
#include "discovery/device_locate.h"
#include "net/address_text.h"
#include "net/icmp_echo.h"
#include "net/system_sources.h"
#include "onvif/onvif_locate.h"
#include "pages/BatchComplete.h"
#include "pages/CompleteInstall.h"
#include "pages/DlgShowInfo.h"
#include "pages/wizard_page.h"
#include "platform/dialog_builder.h"
#include "platform/dialog_units.h"
#include "platform/message_box.h"
#include "platform/tab_order.h"
#include "platform/translate.h"
#include "platform/ui_map.h"
#include "res/bitmaps.h"
#include "res/dialog_templates.h"

// The wizard starts on the welcome page: Back leads nowhere and is disabled, and Next goes to page
// 1. OnInitDialog sets both values again.
int g_nBackPage = 0;
int g_nNextPage = 1;

namespace {

constexpr int kFrameTemplate = 102;
constexpr int kBackId = 1000;
constexpr int kNextId = 1001;
constexpr int kCancelId = 1002;
constexpr int kButtonRowWidth = 280;  // the row is 395 wide: it stands right of the centre
// The left edges of Back, Next and Cancel are 140 apart, so the 115-wide buttons leave a 25-pixel
// gap between them.
constexpr int kButtonSpacing = 140;
constexpr QSize kButtonSize(115, 28);
// Both are distances up from the bottom: the top of the button row within the client area, and the
// end of the page rectangle measured from the outer height. As a result the pages overlap the
// button row.
constexpr int kButtonRowAboveBottom = 40;
constexpr int kPageAboveBottom = 50;

// The pieces of the painted frame for a window of a given size.
struct PaintedFrame {
    int side;     // width of the left and right border pieces
    int caption;  // height of the caption bar
    int bottom;   // height of the bottom border piece
    QRect client;
};

// Each piece is the larger of its bitmap and the size from the metrics. With the default metrics
// and bitmaps no larger, a 600×400 window gives side 4, caption 27 and bottom 4. Its client
// rectangle then sits at (4, 27) and measures 592×369.
PaintedFrame Measure(const FrameMetrics& m, QSize window) {
    const QPixmap side = LoadBitmap(142), bottom = LoadBitmap(143), caption = LoadBitmap(144);
    PaintedFrame f{};
    f.side = std::max(side.width(), m.dialogFrameWidth + m.borderWidth);
    f.caption = std::max(m.captionHeight + 4, caption.height());
    f.bottom = std::max(m.borderHeight + m.dialogFrameHeight, bottom.height());
    f.client = QRect(f.side, f.caption, window.width() - 2 * f.side,
                     window.height() - f.caption - f.bottom);
    return f;
}

// The setting is read as a percentage: a parsed 150 gives 1.5. Anything under 100, 0 included,
// gives 1, so the window is never smaller than its design size.
float ScaleFactor(const std::string& scale) {
    const float factor = static_cast<float>(ParseDecimal(scale)) / 100.0f;
    return factor < 1.0f ? 1.0f : factor;
}

}  // namespace

// An empty screen area or an empty design leaves the factor unchanged. Example: a 500×400 design
// in a 1000×600 area with factor 2 gives fits = min(2, 1.5) = 1.5, so the result is 1.5. In a
// 400×300 area fits is 0.75 and the result is 1, so the window can still exceed the area.
float FittingScaleFactor(float factor, QSize design, QSize available) {
    if (available.isEmpty() || design.isEmpty()) return factor;
    // The largest factor of the design that fits, never below the design itself.
    const float fits = std::min(static_cast<float>(available.width()) / design.width(),
                                static_cast<float>(available.height()) / design.height());
    return std::max(1.0f, std::min(factor, fits));
}

namespace {

// Looks up the translated form of a fixed text and returns it as a QString for widget texts.
QString Translated(const char* text) {
    return QString::fromStdString(LookupText(text));
}

}  // namespace

// The returned factory makes a new page for a page index, parented to the given widget; OnDestroy
// later deletes each one. An index without a case yields null. The network work reaches the pages
// through callbacks. The welcome page's callback starts an echo suggestion from the local IPv4
// address. The completion and batch completion pages test a connection to an address and port
// through the shared echo object.
WizardPageFactory StandardWizardPages() {
    return [](int index, QWidget* parent) -> QDialog* {
        switch (index) {
            case kWelcomePage:
                return new CDlgShowInfo(parent, [] {
                    CIcmpEcho& echo = GetIcmpEcho();
                    echo.StartSuggestion(GetLocalIPv4(echo).c_str());
                });
            case kDeviceListPage:
                return new CDlgSearchIP(parent);
            case kSettingsPage:
                return new CDlgMofifyIP(parent);
            case kCompletionPage:
                return new CCompleteInstall(
                    parent,
                    [](const std::string& address, uint16_t port) {
                        return GetIcmpEcho().TryConnect(address.c_str(), port);
                    },
                    [](const std::string& id, std::chrono::milliseconds limit,
                       const std::atomic<bool>& stop) {
                        // A located device is also passed to ConfirmFoundChanges under the source
                        // "search". The record is returned whether or not that recording
                        // succeeded, since `error` is not examined.
                        std::optional<DeviceRecord> found = LocateDevice(id, limit, stop);
                        // What the search saw goes to the change log too, as any search's.
                        std::string error;
                        if (found) ConfirmFoundChanges({*found}, "search", error);
                        return found;
                    },
                    [](const std::string& endpoint, const OnvifSighting& enough,
                       std::chrono::milliseconds limit, const std::atomic<bool>& stop) {
                        return LocateOnvifDevice(endpoint, enough, limit, stop);
                    });
            case kWifiPage:
                return new DlgWIFISettings(parent);
            case kBatchPage:
                return new CDlgBatchAssign(parent);
            case kBatchCompletionPage:
                return new CBatchComplete(parent, [](const std::string& address, uint16_t port) {
                    return GetIcmpEcho().TryConnect(address.c_str(), port);
                });
            default:
                return nullptr;
        }
    };
}

// This uses integer arithmetic: 144 dots per inch gives 144 / 96 = 1, hence 100, and 192 gives
// 200. A width of exactly 1920 gives 100 whatever the dots per inch.
int DisplayScalePercent(int screenWidthPixels, int dotsPerInch) {
    return screenWidthPixels > 1920 ? dotsPerInch / 96 * 100 : 100;
}

// Controls are built from the frame template into m_client and then looked up by their template
// ids. The connections below and OnInitDialog use all three buttons, so the template has to
// provide them as CxSkinButton under these ids. OnInitDialog runs last, once the buttons exist.
COrvaneDlg::COrvaneDlg(FrameServices services)
    : m_hIcon(LoadAppIcon()), m_services(std::move(services)) {
    const DialogTemplate& frame = *FindDialogTemplate(kFrameTemplate);
    ApplyDialogTemplate(this, frame);
    // The frame draws its caption bar and borders itself.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_client = new QWidget(this);
    BuildDialogControls(m_client, frame, SkinnedControls());
    m_btnBack = qobject_cast<CxSkinButton*>(ControlById(m_client, kBackId));
    m_btnNext = qobject_cast<CxSkinButton*>(ControlById(m_client, kNextId));
    m_btnCancel = qobject_cast<CxSkinButton*>(ControlById(m_client, kCancelId));
    connect(m_btnBack, &QAbstractButton::clicked, this, &COrvaneDlg::OnBack);
    connect(m_btnNext, &QAbstractButton::clicked, this, &COrvaneDlg::OnNext);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &COrvaneDlg::OnCancel);
    // Enter and Escape are the frame's wherever the focus is in it: Next (or the focused
    // button) and Cancel; no page ends on them by itself.
    qApp->installEventFilter(this);
    OnInitDialog();
}

// The filter is removed first, so no key event reaches the frame while its pages are being
// deleted.
COrvaneDlg::~COrvaneDlg() {
    qApp->removeEventFilter(this);
    OnDestroy();
}

void COrvaneDlg::OnInitDialog() {
    TranslateWindowTexts(this);
    TranslateWindowTexts(m_client);
    setWindowIcon(m_hIcon);

    // The outer size becomes the scaled size of the template's client area; the client area
    // is what lies inside the painted caption and borders. The pages keep the height they
    // were designed for: the scaled height less 50, which reaches under the top of the button
    // row (the buttons stay above them); their width is the client area's.
    const QSize design = size();
    // Without a screen the area is empty, and FittingScaleFactor keeps the factor from the
    // setting.
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect();
    const float factor =
        FittingScaleFactor(ScaleFactor(m_services.readSetting("SCALE")), design, screenArea.size());
    // Example: a 500×400 template with factor 1.5 gives a 750×600 window. The products are
    // truncated to whole pixels.
    const QSize outer(static_cast<int>(design.width() * factor),
                      static_cast<int>(design.height() * factor));
    // Centred on the screen it opens on.
    QRect placed(QPoint(0, 0), outer);
    placed.moveCenter(screenArea.center());
    setGeometry(placed);
    // The frame pieces are measured for the new outer size, and the client widget is placed inside
    // them.
    const PaintedFrame painted = Measure(m_metrics, outer);
    m_client->setGeometry(painted.client);
    // The close button at the caption's right end asks as Cancel does.
    m_btnClose = new QToolButton(this);
    m_btnClose->setText(QString::fromUtf8("\u00D7"));
    m_btnClose->setToolTip(Translated("Close"));
    m_btnClose->setFocusPolicy(Qt::NoFocus);
    m_btnClose->setStyleSheet(
        "QToolButton { color: white; background: transparent; border: none; font: bold 16px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 50); }");
    // The button is a square six pixels shorter than the caption, 3 from its top and 3 left of the
    // right border piece. A 27-high caption gives a 21×21 button.
    const int closeSize = painted.caption - 6;
    m_btnClose->setGeometry(outer.width() - painted.side - closeSize - 3, 3, closeSize, closeSize);
    connect(m_btnClose, &QToolButton::clicked, this, &COrvaneDlg::OnCancel);
    // The height comes from the outer height, not the client's, so the pages extend under the
    // button row.
    m_rcPage = QRect(0, 0, m_client->width(), outer.height() - kPageAboveBottom);

    // Without sockets no page is made; Cancel still ends the wizard.
    if (StartSockets() != 0) return;

    // Each page starts hidden, and ShowPage is what reveals one.
    for (int index = 0; index < kWizardPageCount; ++index) {
        QDialog* page = m_services.pages(index, m_client);
        page->hide();
        m_pages[index] = page;
    }
    // These are typed views of the pages used for navigation. dynamic_cast gives null when a
    // factory's page does not implement the interface.
    m_pSearchPage = dynamic_cast<IDeviceListPage*>(m_pages[kDeviceListPage]);
    m_pSettingsPage = dynamic_cast<ISettingsPage*>(m_pages[kSettingsPage]);
    m_pCompletionPage = dynamic_cast<ICompletionPage*>(m_pages[kCompletionPage]);
    m_pWifiPage = dynamic_cast<IWifiPage*>(m_pages[kWifiPage]);
    m_pBatchPage = dynamic_cast<IBatchPage*>(m_pages[kBatchPage]);
    m_pBatchCompletionPage = dynamic_cast<IBatchCompletionPage*>(m_pages[kBatchCompletionPage]);
    ShowPage(kWelcomePage);
    g_nBackPage = 0;
    g_nNextPage = 1;

    PlaceButtons();
    // The pages were created after the buttons in the same parent, so they stack above them.
    // Raising the buttons keeps the overlapping row visible and clickable.
    for (QWidget* button : {m_btnBack, m_btnNext, m_btnCancel}) button->raise();
    m_btnBack->setEnabled(false);
    SkinButtons();
    // The chain needs every page's controls, so it is built only once all pages exist.
    OrderTabChain();
    FocusPage(kWelcomePage);
}

void COrvaneDlg::showEvent(QShowEvent* event) {
    // The base class runs first so that the window is visible before the focus is set.
    CWizardFrame::showEvent(event);
    // The focus given while the window was hidden did not take.
    if (!event->spontaneous() && m_pages[0]) FocusPage(m_nShownPage);
}

// Hidden pages' controls stay in the chain. Qt's focus chain passes over widgets that are not
// visible, so Tab moves through the shown page and then the three buttons.
void COrvaneDlg::OrderTabChain() {
    QList<QWidget*> chain;
    for (QDialog* page : m_pages) chain << ControlsInPlaceOrder(page);
    chain << m_btnBack << m_btnNext << m_btnCancel;
    for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

// Push-style skin buttons are skipped, because OnEnter presses a focused push button on Enter. If
// Next is hidden or disabled as well, the focus stays where it was.
void COrvaneDlg::FocusPage(int index) {
    QDialog* page = m_pages[index];
    QWidget* focus = focusWidget();
    if (focus && page->isAncestorOf(focus) && focus->isVisible()) return;  // the page chose
    for (QWidget* control : ControlsInPlaceOrder(page)) {
        const auto* button = qobject_cast<CxSkinButton*>(control);
        if (control->isVisible() && control->isEnabled() &&
            !(button && button->GetKind() == CxSkinButton::kPushButton)) {
            control->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (m_btnNext->isVisible() && m_btnNext->isEnabled()) m_btnNext->setFocus(Qt::TabFocusReason);
}

// With a 592-wide client, x0 = (592 − 280) / 2 = 156, so the left edges are at 156, 296 and 436
// and Cancel ends at 551. With a 369-high client the row's top is at 329.
void COrvaneDlg::PlaceButtons() {
    const QRect client = m_client->rect();
    const int x0 = client.left() + (client.width() - kButtonRowWidth) / 2;
    const int y = client.top() + client.height() - kButtonRowAboveBottom;
    m_btnBack->setGeometry(QRect(QPoint(x0, y), kButtonSize));
    m_btnNext->setGeometry(QRect(QPoint(x0 + kButtonSpacing, y), kButtonSize));
    m_btnCancel->setGeometry(QRect(QPoint(x0 + 2 * kButtonSpacing, y), kButtonSize));
}

void COrvaneDlg::SkinButtons() {
    // All three buttons get the same skin, applied without moving them.
    for (CxSkinButton* button : {m_btnBack, m_btnCancel, m_btnNext}) button->ApplySkinInPlace(138);
}

// The page is shown before it is moved onto m_rcPage. m_nShownPage is set before FocusPage and
// UiMapPageShown run, so showEvent, MayQuit and OnBack see the new page.
void COrvaneDlg::ShowPage(int index) {
    QDialog* page = m_pages[index];
    page->show();
    page->setGeometry(m_rcPage);
    page->update();
    m_nShownPage = index;
    FocusPage(index);
    UiMapPageShown(page, index);
}

void COrvaneDlg::HidePage(int index) {
    m_pages[index]->hide();
}

// The device list page keeps its channels as atomics, and the settings page receives plain copies
// of their current values. Both LeaveDeviceList and the send step in OnNext copy them, so the
// settings page sends on the channels current at that moment.
void COrvaneDlg::CopyChannelsToSettingsPage() {
    m_pSettingsPage->m_hBroadcastChannel = m_pSearchPage->m_hBroadcastChannel.load();
    m_pSettingsPage->m_hMulticastChannel = m_pSearchPage->m_hMulticastChannel.load();
}

// Next acts on g_nNextPage. A value of 1 leaves the welcome page, 2 leaves the device list,
// kBatchPage starts a batch pass, and 3 sends the settings page's values. Any other value, such as
// the 0 set after a batch pass, does nothing.
void COrvaneDlg::OnNext() {
    if (!m_pages[0]) return;  // the sockets could not be started: there are no pages
    if (g_nNextPage == 1) {
        ShowPage(1);
        g_nBackPage = 0;
        g_nNextPage = 2;
        HidePage(0);
        m_btnBack->setEnabled(true);
    } else if (g_nNextPage == 2) {
        LeaveDeviceList();
    } else if (g_nNextPage == kBatchPage) {
        // The batch page takes the current channels before StartPass. A false result leaves the
        // page and the buttons as they were.
        m_pBatchPage->m_hBroadcastChannel = m_pSearchPage->m_hBroadcastChannel.load();
        m_pBatchPage->m_hMulticastChannel = m_pSearchPage->m_hMulticastChannel.load();
        if (!m_pBatchPage->StartPass()) return;
        // The pass runs on the page until it ends or is stopped there.
        m_bBatchRunning = true;
        m_btnBack->setEnabled(false);
        // Back and Next stay disabled until BatchPassEnded re-enables Back.
        m_btnNext->setEnabled(false);
    } else if (g_nNextPage == 3) {
        CopyChannelsToSettingsPage();
        // In flight from before the page sends: its answer may come while the page still asks.
        m_bCommandInFlight = true;
        // A zero result means nothing was sent and the settings page stays up, so the flag is
        // cleared again. Otherwise the flag stays set until ForwardApplyResult reports an outcome
        // other than waiting, which may arrive before this call returns.
        if (m_pSettingsPage->ApplySettings() == 0) {
            m_bCommandInFlight = false;
            return;
        }
        // The completion page follows. Cancel becomes Finish, Back returns to the settings page
        // and Next is disabled, while g_nNextPage stays 3.
        HidePage(2);
        ShowPage(3);
        m_btnCancel->setText(Translated("Finish"));
        g_nBackPage = 2;
        m_btnNext->setEnabled(false);
    }
}

// Without a search page the chosen list is empty, and the settings page follows with no check.
// Several chosen devices with a batch page go to the batch page, for example three devices with
// Back set to the device list. With zero or one device, or no batch page, the settings page
// follows only when MayGoToSettings agrees; otherwise nothing changes.
void COrvaneDlg::LeaveDeviceList() {
    std::vector<ChosenDevice> chosen;
    if (m_pSearchPage) chosen = m_pSearchPage->ChosenDevices();
    if (chosen.size() > 1 && m_pBatchPage) {
        m_pBatchPage->SetChosen(std::move(chosen), m_pSearchPage->ListedAddresses());
        ShowPage(kBatchPage);
        g_nNextPage = kBatchPage;
        g_nBackPage = 1;
        HidePage(1);
        return;
    }
    if (m_pSearchPage && !m_pSearchPage->MayGoToSettings()) return;
    ShowPage(2);
    CopyChannelsToSettingsPage();
    g_nNextPage = 3;
    g_nBackPage = 1;
    HidePage(1);
}

// The running flag is cleared even when there are no pages, so MayQuit stops asking about the
// pass. g_nNextPage becomes 0, a value OnNext ignores, and Back returns to the batch page.
void COrvaneDlg::BatchPassEnded(std::vector<BatchCameraOutcome> outcomes) {
    m_bBatchRunning = false;
    if (!m_pages[0]) return;
    if (m_pBatchCompletionPage) m_pBatchCompletionPage->SetOutcomes(std::move(outcomes));
    ShowPage(kBatchCompletionPage);
    HidePage(kBatchPage);
    m_btnCancel->setText(Translated("Finish"));
    g_nBackPage = kBatchPage;
    g_nNextPage = 0;
    m_btnBack->setEnabled(true);
    m_btnNext->setEnabled(false);
}

// Back acts on g_nBackPage. kBatchPage returns from the batch completion page, 2 returns from the
// completion page to the settings page, 1 goes to the device list, and 0 goes to the welcome page.
void COrvaneDlg::OnBack() {
    if (!m_pages[0]) return;
    if (g_nBackPage == kBatchPage) {
        // Back to the pass's settings: Next runs it again, skipping the cameras already done.
        g_nNextPage = kBatchPage;
        ShowPage(kBatchPage);
        // Finish reverts to Cancel because a completion page is no longer shown.
        m_btnCancel->setText(Translated("Cancel"));
        HidePage(kBatchCompletionPage);
        g_nBackPage = 1;
        m_btnNext->setEnabled(true);
    } else if (g_nBackPage == 2) {
        g_nNextPage = 3;
        ShowPage(2);
        m_btnCancel->setText(Translated("Cancel"));
        HidePage(3);
        g_nBackPage = 1;
        m_btnNext->setEnabled(true);
    } else if (g_nBackPage == 1) {
        // With 1, Back may be leaving either the settings page or the batch page, so the page to
        // hide is the one shown now.
        const int leaving = m_nShownPage;
        g_nNextPage = 2;
        ShowPage(1);
        HidePage(leaving);
        g_nBackPage = 0;
    } else if (g_nBackPage == 0) {
        g_nNextPage = 1;
        ShowPage(0);
        HidePage(1);
        m_btnBack->setEnabled(false);
        m_btnNext->setEnabled(true);
    }
}

// The WiFi page takes the settings page's place, and its network list is cleared each time it
// appears. While it is up, Back, Next and Cancel are hidden. Escape also does nothing then,
// because eventFilter checks Cancel's visibility.
void COrvaneDlg::ShowWifiPage(bool show) {
    if (!m_pages[0]) return;
    if (show) {
        ShowPage(kWifiPage);
        m_pWifiPage->ClearNetworkList();
        HidePage(kSettingsPage);
    } else {
        ShowPage(kSettingsPage);
        HidePage(kWifiPage);
    }
    for (QWidget* button : {m_btnBack, m_btnNext, m_btnCancel}) button->setVisible(!show);
}

void COrvaneDlg::OnCancel() {
    // done(0) ends the modal loop that exec() runs.
    if (MayQuit()) done(0);
}

// A running batch pass is asked about first, then an unanswered command, then any page in the
// middle of the road. The welcome page and both completion pages quit without asking, and so does
// a frame without pages. Only OK lets the wizard end, and the box is captioned with the translated
// title.
bool COrvaneDlg::MayQuit() {
    if (!m_pages[0]) return true;
    const char* question = nullptr;
    if (m_bBatchRunning)
        question = TextKey(
            "The wizard is giving cameras their new settings. Quit after the camera in "
            "progress? The cameras after it keep their settings.");
    else if (m_bCommandInFlight)
        question = TextKey(
            "The camera has not answered the new settings yet. It may still take them, but the "
            "wizard will no longer check where it went. Quit the wizard?");
    else if (m_nShownPage != kWelcomePage && m_nShownPage != kCompletionPage &&
             m_nShownPage != kBatchCompletionPage)
        question = TextKey("Quit the wizard?");
    return !question || ShowMessageBox(this, LookupText(question), LookupText(m_strTitle),
                                       MessageBoxButtons::OkCancel) == kMessageBoxOk;
}

void COrvaneDlg::OnEnter() {
    auto* focused = qobject_cast<CxSkinButton*>(focusWidget());
    // A focused push-style skin button in this window takes Enter even when it cannot be pressed,
    // in which case nothing happens. Next is pressed only when no such button has the focus.
    if (focused && focused->window() == this && focused->GetKind() == CxSkinButton::kPushButton) {
        if (focused->isVisible() && focused->isEnabled()) focused->click();
        return;
    }
    if (m_btnNext->isVisible() && m_btnNext->isEnabled()) m_btnNext->click();
}

void COrvaneDlg::closeEvent(QCloseEvent* event) {
    // The window's close button and the desktop's close ask as Cancel does.
    event->ignore();
    // The event was ignored, so the window stays open unless MayQuit agrees and done(0) closes it.
    OnCancel();
}

void COrvaneDlg::ForwardApplyResult(const ApplyOutcome& outcome) {
    // Sent and awaited until a verdict comes.
    m_bCommandInFlight = outcome.kind == ApplyOutcome::kWaiting;
    if (m_pCompletionPage) m_pCompletionPage->SetResult(outcome);
}

// Example: a screen 1280 logical pixels wide at ratio 2 with 96 logical dots per inch gives 2560
// and 192, hence 200. Without a screen the result is 100.
int COrvaneDlg::GetDisplayScalePercent() const {
    const QScreen* s = screen();
    if (!s) return 100;
    // In device pixels, as the window system counts them for its dots-per-inch setting.
    const qreal ratio = s->devicePixelRatio();
    return DisplayScalePercent(static_cast<int>(s->geometry().width() * ratio),
                               static_cast<int>(s->logicalDotsPerInchX() * ratio));
}

void COrvaneDlg::EnableNext(bool enable) {
    m_btnNext->setEnabled(enable);
}

void COrvaneDlg::OnDestroy() {
    // Pages first, in index order: the device list page ends its search here, and the
    // completion page its check. Then no thread uses the channels any more.
    for (QDialog* page : m_pages)
        if (auto* wizardPage = dynamic_cast<IWizardPage*>(page)) wizardPage->OnDestroy();
    // Slot 1 is closed before slot 0. exchange leaves each slot null, so a channel is closed at
    // most once.
    for (int slot : {1, 0}) {
        if (VeskorHandle channel = m_hChannel[slot].exchange(nullptr))
            m_services.closeChannel(channel);
    }
    // Entries are nulled after deletion, so later m_pages[0] tests treat the frame as having no
    // pages.
    for (QDialog*& page : m_pages) {
        delete page;
        page = nullptr;
    }
    m_pSearchPage = nullptr;
    m_pSettingsPage = nullptr;
    m_pCompletionPage = nullptr;
    m_pWifiPage = nullptr;
}

// Only key presses from widgets in this window are taken, so other windows such as message boxes
// keep their own Enter and Escape. All three keys are consumed even when repeated or when Cancel
// is hidden, so no page or button handles them itself.
bool COrvaneDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter) {
            // A held key repeats: one Next, one question.
            if (!key->isAutoRepeat()) {
                if (key->key() != Qt::Key_Escape)
                    OnEnter();
                else if (m_btnCancel->isVisible())
                    OnCancel();
            }
            return true;
        }
    }
    return CWizardFrame::eventFilter(watched, event);
}

void COrvaneDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    const PaintedFrame f = Measure(m_metrics, size());

    // The page background, tiled from the client area's top-left corner.
    painter.setBrushOrigin(f.client.topLeft());
    painter.fillRect(f.client, QBrush(LoadBitmap(140)));

    const QPixmap side = LoadBitmap(142);
    // The caption is drawn after the left border piece and across the full width, covering the top
    // corners. The right and bottom pieces begin below the caption, and the bottom piece runs
    // between the two sides.
    painter.drawPixmap(QRect(0, m_metrics.captionHeight, f.side, h - m_metrics.captionHeight),
                       side);
    painter.drawPixmap(QRect(0, 0, w, f.caption), LoadBitmap(144));
    painter.drawPixmap(QRect(w - f.side, f.caption, f.side, h - f.caption), side);
    painter.drawPixmap(QRect(f.side, h - f.bottom, w - 2 * f.side, f.bottom), LoadBitmap(143));

    const QString title = QString::fromStdString(LookupText(m_strTitle));
    if (title.isEmpty()) return;
    QFont font("Tahoma");
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(m_crTitle);
    // Centred on half the client width, a third of the caption height down.
    const int x = f.client.width() / 2, y = m_metrics.captionHeight / 3;
    // The anchor spans 2w, centred on x and as tall as the caption, so a title that fits the
    // window is centred on x without being cut by the rectangle.
    const QRect anchor(x - w, y, 2 * w, f.caption);
    painter.drawText(anchor, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, title);
}

QRect COrvaneDlg::CaptionRect() const {
    // This is the full window width down to the measured caption height, the area where a left
    // press starts a drag.
    return QRect(0, 0, width(), Measure(m_metrics, size()).caption);
}

void COrvaneDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && CaptionRect().contains(event->position().toPoint())) {
        // The platform's own move is preferred. When startSystemMove fails, the window follows the
        // mouse at a fixed offset: a press at global (300, 200) on a window at (250, 180) keeps
        // the offset (50, 20).
        if (windowHandle() && windowHandle()->startSystemMove()) return;
        m_bDragging = true;
        m_dragOffset = event->globalPosition().toPoint() - pos();
        return;
    }
    CWizardFrame::mousePressEvent(event);
}

void COrvaneDlg::mouseMoveEvent(QMouseEvent* event) {
    if (m_bDragging) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    CWizardFrame::mouseMoveEvent(event);
}

void COrvaneDlg::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release ends a drag that a left press began.
    if (m_bDragging && event->button() == Qt::LeftButton) {
        m_bDragging = false;
        return;
    }
    CWizardFrame::mouseReleaseEvent(event);
}
