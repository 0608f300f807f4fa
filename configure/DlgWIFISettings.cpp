/*
 * Reads and changes a camera's WiFi settings over its CGI client, for the camera named by the
 * frame's target address, port and account. Showing the page starts a worker that reads the
 * current wireless settings into the fields; Search WIFI does the same, then surveys the networks
 * the camera sees and lists them strongest first, and clicking a row copies its name and security
 * into the fields. Wifi Check runs a test sequence on a second worker and reports through a
 * private message, while Apply sends the fields directly from the click handler and shows the
 * outcome in a box. Both workers share m_cancel: StopWorkers cancels it, waits for each thread,
 * then resets it, and Return, OnDestroy and the destructor all go through it.
 */
#include "configure/DlgWIFISettings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QShowEvent>

#include <set>

#include "base/debug_trace.h"
#include "base/settings.h"
#include "base/text_field.h"
#include "configure/wifi_survey.h"
#include "controls/MyListCtrl.h"
#include "controls/MyStatic.h"
#include "controls/XPGroupBox.h"
#include "controls/xSkinButton.h"
#include "net/address_text.h"
#include "platform/handover.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/thread_handle.h"
#include "platform/window_text.h"

namespace {

constexpr int kTemplateId = 151;
constexpr int kSsid = 1002;
constexpr int kSearchWifi = 1054;
constexpr int kKey = 1055;
constexpr int kAuth = 1056;
constexpr int kEnc = 1057;
constexpr int kMode = 1058;
constexpr int kEnable = 1059;
constexpr int kWifiCheck = 1060;
constexpr int kNetworkList = 1061;
constexpr int kSettingsGroup = 1062;
constexpr int kReturn = 1069;
constexpr int kApply = 1070;
constexpr int kStatus = 1071;
// These controls keep their distance from the left and bottom edges, so they stay under the list
// when the page is resized.
constexpr int kStayLeftAtBottom = LAYOUT_LEFT | LAYOUT_BOTTOM;

// The network list stretches with all four edges and the settings group widens with the page;
// every other control only follows the bottom-left corner.
constexpr LayoutEntry kLayout[] = {
    {kNetworkList, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {kSettingsGroup, LAYOUT_LEFT | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {1063, kStayLeftAtBottom},
    {1064, kStayLeftAtBottom},
    {1065, kStayLeftAtBottom},
    {1066, kStayLeftAtBottom},
    {1067, kStayLeftAtBottom},
    {1068, kStayLeftAtBottom},
    {kStatus, kStayLeftAtBottom},
    {kSsid, kStayLeftAtBottom},
    {kKey, kStayLeftAtBottom},
    {kEnable, kStayLeftAtBottom},
    {kMode, kStayLeftAtBottom},
    {kEnc, kStayLeftAtBottom},
    {kAuth, kStayLeftAtBottom},
    {kWifiCheck, kStayLeftAtBottom},
    {kSearchWifi, kStayLeftAtBottom},
    {kApply, kStayLeftAtBottom},
    {kReturn, kStayLeftAtBottom},
};

// Used for both the list's background and its text background, with white text, in SetupList.
const QColor kListGrey(69, 69, 69);

// One list column; `translated` false means the title is shown exactly as written, as for "NO.".
struct Column {
    const char* title;
    Qt::Alignment alignment;
    bool translated;
};
// The column order is relied on elsewhere: ShowSurvey fills columns 1-5 from name, signal,
// security type, security mode and channel, and OnClickNetworkList reads columns 1, 3 and 4.
constexpr Column kColumns[] = {
    {"NO.", Qt::AlignHCenter, false},
    {TextKey("Wifi Name"), Qt::AlignLeft, true},
    {TextKey("Sig..."), Qt::AlignHCenter, true},
    {TextKey("Secuty Type"), Qt::AlignHCenter, true},
    {TextKey("Secuty Mode"), Qt::AlignHCenter, true},
    {TextKey("Channel"), Qt::AlignHCenter, true},
};

// The choices whose names the string file translates; the security names stand as they are.
const std::set<std::string> kTranslatedChoices = {TextKey("Disable"), TextKey("Enable"),
                                                  TextKey("Infrustructure"),
                                                  TextKey("Point To Point"), TextKey("None")};

// Looks the key up in the string file, for captions, column titles and choice names.
QString Translated(const char* text) {
    return QString::fromStdString(LookupText(text));
}

// In a list of choices, the first whose text begins with `text` (case ignored), looked for from
// the second item on and the first item last; -1 when none does.
int FindChoiceStartingWith(const QComboBox* combo, const QString& text) {
    // Example with three items: steps 1, 2, 3 give indices 1, 2, 0. With an empty box the loop
    // never runs, so there is no modulo by zero and the result is -1.
    const int count = combo->count();
    for (int step = 1; step <= count; ++step) {
        const int index = step % count;
        if (combo->itemText(index).startsWith(text, Qt::CaseInsensitive)) return index;
    }
    return -1;
}

}  // namespace

// The page of the program, with the system's WiFi services.
DlgWIFISettings::DlgWIFISettings(QWidget* parent)
    : DlgWIFISettings(parent, SystemWifiPageServices()) {}

// Services can be supplied, which replaces every camera call the page makes.
DlgWIFISettings::DlgWIFISettings(QWidget* parent, WifiPageServices services)
    : CWizardPage(parent, kTemplateId, kLayout, ListControls),
      m_services(std::move(services)),
      m_pFrame(FindWizardFrame(this)),
      m_list(qobject_cast<CMyListCtrl*>(ControlById(this, kNetworkList))) {
    // The list, combos and buttons are prepared before any signal is connected, so filling them
    // triggers no handler.
    SetupList();
    StyleGroupBox(qobject_cast<CXPGroupBox*>(ControlById(this, kSettingsGroup)));
    FillCombos();
    const std::pair<int, const char*> buttons[] = {{kWifiCheck, TextKey("Wifi Check")},
                                                   {kSearchWifi, TextKey("Search WIFI")},
                                                   {kApply, TextKey("Apply")},
                                                   {kReturn, TextKey("Return")}};
    for (const auto& [id, caption] : buttons) {
        auto* button = qobject_cast<CxSkinButton*>(ControlById(this, id));
        button->ApplySkinInPlace(138);
        SetWindowText(button, Translated(caption));
    }
    // Each button's click goes to its member handler.
    const std::pair<int, void (DlgWIFISettings::*)()> handlers[] = {
        {kApply, &DlgWIFISettings::OnApply},
        {kWifiCheck, &DlgWIFISettings::OnWifiCheck},
        {kReturn, &DlgWIFISettings::OnReturn},
        {kSearchWifi, &DlgWIFISettings::OnSearchWifi}};
    for (const auto& [id, handler] : handlers)
        connect(qobject_cast<QAbstractButton*>(ControlById(this, id)), &QAbstractButton::clicked,
                this, handler);
    // The user switching WiFi on opens its fields, switching it off closes them.
    connect(Combo(kEnable), &QComboBox::activated, this,
            [this](int index) { EnableEditFields(index != 0); });
}

// No worker may outlive the page it calls back into, so both are cancelled and waited for here.
DlgWIFISettings::~DlgWIFISettings() {
    StopWorkers();
}

void DlgWIFISettings::SetupList() {
    m_list->SetExtendedStyle(CMyListCtrl::kGridLines | CMyListCtrl::kFullRowSelect);
    // Column widths follow the frame's display scale, with 100 percent when there is no frame.
    const auto widths = WifiListColumnWidths(m_pFrame ? m_pFrame->GetDisplayScalePercent() : 100);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        const Column& column = kColumns[i];
        m_list->InsertColumn(i, column.translated ? Translated(column.title) : column.title,
                             column.alignment, widths[i]);
    }
    m_list->SetBkColor(kListGrey);
    m_list->SetTextBkColor(kListGrey);
    m_list->SetTextColor(Qt::white);
    connect(m_list, &CMyListCtrl::ItemClicked, this, &DlgWIFISettings::OnClickNetworkList);
}

// Each combo's choices come from the name lists; a choice's position is the value sent to the
// camera.
void DlgWIFISettings::FillCombos() {
    const std::pair<int, std::span<const char* const>> combos[] = {{kEnable, WifiEnableNames()},
                                                                   {kAuth, WifiAuthNames()},
                                                                   {kEnc, WifiEncNames()},
                                                                   {kMode, WifiModeNames()}};
    // Inserted at their index, which is what the camera takes: a sorted box must not move them.
    for (const auto& [id, names] : combos) {
        QComboBox* combo = Combo(id);
        for (int i = 0; i < static_cast<int>(names.size()); ++i)
            combo->insertItem(i, kTranslatedChoices.contains(names[i]) ? Translated(names[i])
                                                                       : QString(names[i]));
        // Nothing is chosen until the camera's settings are read.
        combo->setCurrentIndex(-1);
    }
    // WiFi starts shown as off, index 0, which EnableEditFields treats as disabled.
    Combo(kEnable)->setCurrentIndex(0);
}

QComboBox* DlgWIFISettings::Combo(int id) {
    return qobject_cast<QComboBox*>(ControlById(this, id));
}

std::string DlgWIFISettings::EditText(int id) {
    return WindowText(ControlById(this, id)).toStdString();
}

void DlgWIFISettings::ClearNetworkList() {
    m_list->DeleteAllItems();
}

// Without a frame the target is empty. The values are read anew on every call, so each worker gets
// the frame's current camera.
CgiTarget DlgWIFISettings::Target() const {
    if (!m_pFrame) return {};
    // A port text out of 1-65535 becomes 0, which the client refuses without sending.
    return {m_pFrame->m_strTargetAddress, ParsePortText(m_pFrame->m_strTargetPort).value_or(0),
            m_pFrame->m_strTargetUser, m_pFrame->m_strTargetPassword};
}

// Each combo contributes its current index, which is -1 when nothing is chosen.
WifiSettings DlgWIFISettings::Fields() {
    return {.ssid = EditText(kSsid),
            .key = EditText(kKey),
            .enable = Combo(kEnable)->currentIndex(),
            .auth = Combo(kAuth)->currentIndex(),
            .enc = Combo(kEnc)->currentIndex(),
            .mode = Combo(kMode)->currentIndex()};
}

// A null text clears the status line; any other text is translated first.
void DlgWIFISettings::SetStatus(const char* text) {
    qobject_cast<CMyStatic*>(ControlById(this, kStatus))
        ->SetText(text ? Translated(text) : QString());
}

void DlgWIFISettings::showEvent(QShowEvent* e) {
    CWizardPage::showEvent(e);
    // A show event from outside the application, such as restoring the window, keeps the page as
    // it is.
    if (e->spontaneous()) return;
    // Entered again: what was said of the last visit is gone, and the camera's settings are
    // read anew.
    SetStatus(nullptr);
    StartSearch(false);
}

void DlgWIFISettings::OnSearchWifi() {
    StartSearch(true);
}

// Only one search runs at a time: a search still running is waited for first. The button stays
// disabled until the worker reports, or is enabled again at once when the thread cannot start.
void DlgWIFISettings::StartSearch(bool survey) {
    // The wait keeps handling messages, so the worker's hand-overs to this thread can still run.
    if (m_hSearchThread) WaitWithMessagePump(&m_hSearchThread, 1, kWaitInfinite);
    if (survey) ClearNetworkList();
    ControlById(this, kSearchWifi)->setEnabled(false);
    SetStatus("Reading the camera's WiFi settings...");
    m_hSearchThread =
        StartThread([this, target = Target(), survey] { SearchWifiThread(target, survey); });
    if (!m_hSearchThread) ControlById(this, kSearchWifi)->setEnabled(true);
}

// The settings are read first; the survey runs only when `survey` is set and the read succeeded.
void DlgWIFISettings::SearchWifiThread(const CgiTarget& target, bool survey) {
    WirelessAttr attr{};
    const CgiFailure read = m_services.getWirelessAttr(target, m_cancel, &attr);
    if (read != CgiFailure::kNone) {
        SendToUiThread([this, read] {
            // A read ended by cancelling says nothing, but the button is always enabled again.
            if (!m_cancel.IsCancelled()) SetStatus(WifiFailureText(read));
            ControlById(this, kSearchWifi)->setEnabled(true);
        });
        return;
    }
    SendToUiThread([this, &attr, survey] {
        ShowWirelessSettings(attr);
        SetStatus(survey ? "Searching..."
                         : "These are the camera's WiFi settings. Search WIFI lists the networks "
                           "it sees.");
        // During a survey the button stays disabled until the survey's own report.
        if (!survey) ControlById(this, kSearchWifi)->setEnabled(true);
    });
    if (!survey) return;
    std::vector<WirelessAccessPoint> networks;
    const CgiFailure surveyed = m_services.searchWireless(target, m_cancel, &networks);
    // The list is sorted on the worker, before it is handed to the user-interface thread.
    SortStrongestFirst(networks);
    SendToUiThread([this, surveyed, &networks] {
        // A cancelled survey clears the status instead of reporting a failure.
        if (m_cancel.IsCancelled()) {
            SetStatus(nullptr);
        } else if (surveyed == CgiFailure::kNone) {
            ShowSurvey(networks);
            SetStatus("Search completed");
        } else {
            SetStatus(WifiFailureText(surveyed));
        }
        ControlById(this, kSearchWifi)->setEnabled(true);
    });
}

// The camera's numbers are used directly as combo indices, matching the insertion order in
// FillCombos.
void DlgWIFISettings::ShowWirelessSettings(const WirelessAttr& attr) {
    SetWindowText(ControlById(this, kSsid), QString::fromStdString(FieldText(attr.wf_ssid)));
    Combo(kAuth)->setCurrentIndex(attr.wf_auth);
    SetWindowText(ControlById(this, kKey), QString::fromStdString(FieldText(attr.wf_key)));
    Combo(kEnc)->setCurrentIndex(attr.wf_enc);
    Combo(kMode)->setCurrentIndex(attr.wf_mode);
    Combo(kEnable)->setCurrentIndex(attr.wf_enable);
    // Follows the combo's resulting index, so the fields match what the Enable box shows.
    EnableEditFields(Combo(kEnable)->currentIndex() != 0);
}

// Rows are appended after any already listed; column 0 holds the network's number.
void DlgWIFISettings::ShowSurvey(const std::vector<WirelessAccessPoint>& networks) {
    for (const WirelessAccessPoint& network : networks) {
        const int row = m_list->GetItemCount();
        m_list->InsertItem(row, QString::fromStdString(FieldText(network.number)));
        const char* const texts[] = {network.wessid, network.wrssi, network.wauth, network.wenc,
                                     network.wchannel};
        for (int column = 1; column <= 5; ++column)
            m_list->SetItemText(row, column, QString::fromUtf8(texts[column - 1]));
    }
}

void DlgWIFISettings::OnClickNetworkList(int row) {
    const int mark = m_list->GetSelectionMark();
    // A click outside any row, or with nothing selected, changes nothing.
    if (row == -1 || mark == -1) return;
    // Name, security type and security mode of the selected row.
    ShowNetwork(m_list->GetItemText(mark, 1), m_list->GetItemText(mark, 3),
                m_list->GetItemText(mark, 4));
}

void DlgWIFISettings::ShowNetwork(const QString& ssid, const QString& auth, const QString& enc) {
    SetWindowText(ControlById(this, kSsid), ssid);
    // Each list text picks the first choice it begins, case ignored; for example "wpa2" picks a
    // choice reading "WPA2...".
    for (const auto& [id, text] : {std::pair{kAuth, auth}, std::pair{kEnc, enc}}) {
        // An empty text would match every choice: it names none.
        if (text.isEmpty()) continue;
        const int index = FindChoiceStartingWith(Combo(id), text);
        if (index != -1) Combo(id)->setCurrentIndex(index);
    }
    // The list gives no mode or key, so the mode goes to the first choice and the key is emptied
    // for the user to enter.
    Combo(kMode)->setCurrentIndex(0);
    SetWindowText(ControlById(this, kKey), QString());
    // A network picked is one to use: WiFi goes on, and its fields open.
    Combo(kEnable)->setCurrentIndex(1);
    EnableEditFields(true);
}

// Only the five settings fields; the Enable box stays usable so WiFi can be switched back on.
void DlgWIFISettings::EnableEditFields(bool enable) {
    for (int id : {kSsid, kAuth, kKey, kMode, kEnc}) ControlById(this, id)->setEnabled(enable);
}

// The settings fields, Enable and the Check and Apply buttons: all are closed while a check runs
// and reopened when it ends.
void DlgWIFISettings::EnableWifiFields(bool enable) {
    for (int id : {kSsid, kAuth, kKey, kMode, kEnc, kEnable, kWifiCheck, kApply})
        ControlById(this, id)->setEnabled(enable);
}

// True, after a box and with the cursor in the key field, only when WiFi is on, the chosen
// security needs a key and the key is empty. Wifi Check always passes true; Apply passes whether
// Enable is at index 1.
bool DlgWIFISettings::KeyMissing(bool wifiOn) {
    const WifiSettings fields = Fields();
    if (!wifiOn || !WifiNeedsKey(fields.auth) || !fields.key.empty()) return false;
    ControlById(this, kKey)->setFocus();
    ShowMessageBox(window(),
                   LookupText("Enter the network's key (password): its security type needs one."),
                   LookupText("Installation Wizard"), MessageBoxButtons::Ok);
    return true;
}

void DlgWIFISettings::OnWifiCheck() {
    if (KeyMissing(true)) return;
    // A check still running is waited for first, so only one runs at a time.
    if (m_hCheckThread) WaitWithMessagePump(&m_hCheckThread, 1, kWaitInfinite);
    EnableWifiFields(false);
    SetStatus("The camera is testing the network...");
    // The request is built from the fields as they are at the click.
    const std::string request = BuildCheckWirelessRequest(Fields());
    // The request holds the WiFi key: it is not traced.
    DebugTrace("Line-%d CheckWIFI\n", __LINE__);
    m_hCheckThread =
        StartThread([this, target = Target(), request] { CheckWifiThread(target, request); });
    if (!m_hCheckThread) EnableWifiFields(true);
}

void DlgWIFISettings::CheckWifiThread(const CgiTarget& target, const std::string& request) {
    // Why the call that ended the check failed, for its message.
    CgiFailure failure = CgiFailure::kNone;
    auto noted = [&failure](CgiFailure outcome) {
        if (outcome != CgiFailure::kNone) failure = outcome;
        // RunWifiCheck gets 0 for success and -1 for failure from each step.
        return outcome == CgiFailure::kNone ? 0 : -1;
    };
    const WifiCheckResult result = RunWifiCheck({
        .getNetAttr =
            [&](NetAttr* attr) { return noted(m_services.getNetAttr(target, m_cancel, attr)); },
        .checkWirelessAttr =
            [&] { return noted(m_services.checkWirelessAttr(target, m_cancel, request)); },
        .getCheckWireless =
            [&] {
                return noted(
                    m_services.getCheckWireless(target, m_cancel, kGetCheckWirelessRequest));
            },
    });
    // The fields reopen and the status clears even when the check was cancelled.
    SendToUiThread([this, result, failure] {
        EnableWifiFields(true);
        SetStatus(nullptr);
        // A check ended by Return or by the wizard's end reports nothing.
        if (!m_cancel.IsCancelled())
            PostPrivateMessage(this, WM_WIFI_CHECK_DONE, result, static_cast<intptr_t>(failure));
    });
}

// Only the check's completion is handled here; every other event goes to the base page.
bool DlgWIFISettings::event(QEvent* e) {
    if (e->type() == WM_WIFI_CHECK_DONE) {
        const auto* done = static_cast<PrivateMessageEvent*>(e);
        OnWifiCheckDone(done->wParam(), static_cast<CgiFailure>(done->lParam()));
        return true;
    }
    return CWizardPage::event(e);
}

void DlgWIFISettings::OnWifiCheckDone(uintptr_t result, CgiFailure failure) {
    const char* message = WifiCheckMessage(result);
    // A result with no message shows no box.
    if (!message) return;
    std::string text = LookupText(message);
    // A passed check changed nothing yet; a failed call says why.
    if (result == kWifiCheckSucceeded)
        text += "\n" + LookupText("Nothing is saved on the camera until you press Apply.");
    else if (const char* reason = WifiFailureText(failure))
        text += "\n" + LookupText(reason);
    ShowMessageBox(window(), text, LookupText("Installation Wizard"), MessageBoxButtons::Ok);
}

// The camera call runs on the user-interface thread, so the page waits for its answer before the
// box appears.
void DlgWIFISettings::OnApply() {
    if (KeyMissing(Fields().enable == 1)) return;
    const CgiTarget target = Target();
    const std::string request = BuildSetWirelessRequest(Fields());
    const CgiFailure failure = m_services.setWirelessAttr(target, m_cancel, request);
    const char* reason = WifiFailureText(failure);
    ShowMessageBox(this,
                   failure == CgiFailure::kNone
                       ? LookupText("Setting success")
                       : LookupText("Setting failure") + (reason ? "\n" + LookupText(reason) : ""),
                   LookupText("Installation Wizard"), MessageBoxButtons::Ok);
}

// The workers are stopped before the frame leaves the WiFi page, so none reports to a hidden page.
void DlgWIFISettings::OnReturn() {
    StopWorkers();
    if (m_pFrame) m_pFrame->ShowWifiPage(false);
}

// Cancelling first makes running calls end; both threads are then awaited, and the reset lets
// later searches and checks run uncancelled.
void DlgWIFISettings::StopWorkers() {
    m_cancel.Cancel();
    for (ThreadHandle** handle : {&m_hSearchThread, &m_hCheckThread})
        if (*handle) WaitWithMessagePump(handle, 1, kWaitInfinite);
    m_cancel.Reset();
}

// Workers end before the base page is torn down.
void DlgWIFISettings::OnDestroy() {
    StopWorkers();
    CWizardPage::OnDestroy();
}
