/*
 * Lets the user change one camera's network settings and send them. It shows the frame's camera as
 * it is now and proposes new settings. When the user presses Next, it checks the input and the new
 * address, asks for confirmation with a summary, then sends the settings. Cameras that answer the
 * search get commands on two channels. An ONVIF device is read and then written by a worker
 * thread, and its result is posted back as an OnvifResult. Channel replies arrive on a library
 * callback, are posted to the user-interface thread, and are judged together until a verdict is
 * reached or the reply deadline timer ends the wait. Conclude then updates the frame's camera
 * record, logs the outcome and forwards it to the frame. For an ONVIF device, the read started at
 * each showing must succeed before Next can apply.
 */
#include "configure/DlgModifyIP.h"

#include <QAbstractButton>
#include <QHideEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimerEvent>

#include <strings.h>

#include <cstring>
#include <memory>

#include "base/debug_trace.h"
#include "base/settings.h"
#include "base/text_codec.h"
#include "base/text_field.h"
#include "configure/network_settings.h"
#include "configure/settings_checks.h"
#include "controls/MyStatic.h"
#include "controls/XPGroupBox.h"
#include "controls/xSkinButton.h"
#include "discovery/change_records.h"
#include "net/address_checks.h"
#include "net/address_text.h"
#include "onvif/onvif_target.h"
#include "platform/dialog_builder.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/window_text.h"

namespace {

// Control ids of the page's template; every lookup goes through ControlById on this page, so an id
// missing from the template gives no widget to cast.
constexpr int kTemplateId = 131;
constexpr int kCurrentIp = 1002;
constexpr int kNewIp = 1005;
constexpr int kNewMask = 1006;
constexpr int kNewGateway = 1007;
constexpr int kCurrentMask = 1009;
constexpr int kCurrentGateway = 1010;
constexpr int kCurrentMac = 1011;
constexpr int kCurrentName = 1012;
constexpr int kCurrentPort = 1013;
constexpr int kNote = 1014;
constexpr int kHint = 1024;
constexpr int kNewSettingsGroup = 1030;
constexpr int kCurrentSettingsGroup = 1031;
constexpr int kLocalAddress = 1034;
constexpr int kUser = 1041;
constexpr int kPassword = 1042;
constexpr int kNewPort = 1047;
constexpr int kNewName = 1049;
constexpr int kPasswordReset = 1051;
constexpr int kDhcp = 1052;
constexpr int kWifiSettings = 1053;
constexpr int kCurrentDhcp = 1072;

// Frame channel slots looked up in OnShowWindow: slot 1 is the broadcast channel and slot 0 the
// multicast one. Each command goes out on both, and both get the reply handler.
constexpr int kBroadcastSlot = 1;
constexpr int kMulticastSlot = 0;
// The pause given to SendOnBothChannels for the name and port commands; set-network, the first
// command, goes with 0.
constexpr int kCommandPauseMs = 200;
// The byte size of the record's name array, passed to Utf8ToLocal as the bound when the camera's
// name is shown.
constexpr std::size_t kNameFieldBytes = sizeof(DeviceRecord::name);

// How each control follows a resize: the new settings box keeps its height and follows the width,
// while the current settings box grows in both directions.
constexpr LayoutEntry kLayout[] = {
    {kNewSettingsGroup, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {kCurrentSettingsGroup, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    // The hint line keeps its distance to the bottom, below the box that grows above it.
    {kHint, LAYOUT_LEFT | LAYOUT_BOTTOM},
};

// Kept as a key and translated at each use, so showEvent and a finished ONVIF read can put the
// default hint back in the current language.
constexpr const char* kHintText =
    TextKey("Next writes these settings to the camera after you confirm a summary.");

// Returns the button the user pressed; callers compare it with kMessageBoxOk to tell OK from
// Cancel.
int ShowBox(const std::string& text, MessageBoxButtons buttons = MessageBoxButtons::Ok) {
    return ShowMessageBox(nullptr, text, LookupText("Installation Wizard"), buttons);
}

// What a failed call to an ONVIF device means, translated; `host` names where it was sought.
std::string OnvifFailureText(CgiFailure failure, const std::string& reason,
                             const std::string& host) {
    // An empty text means there is nothing to show: callers of a cancelled read stop without a
    // box. Any failure not listed is reported as no answer, with WhyUnreachable's explanation
    // added on a second line when it has one.
    switch (failure) {
        case CgiFailure::kRefused:
            return LookupText("The device refused the user name or password.");
        case CgiFailure::kRejected:
            return LookupText("The device could not do it:") + " " + reason;
        case CgiFailure::kCancelled:
            return {};
        default: {
            std::string text = LookupText("The device did not answer at") + " " + host + ".";
            const std::string why = WhyUnreachable(host);
            return why.empty() ? text : text + "\n" + why;
        }
    }
}

}  // namespace

// Carries one worker call's outcome to the user-interface thread. The same type serves reads and
// applies, and apply tells event() which handler gets it.
struct CDlgMofifyIP::OnvifResult {
    bool apply = false;  // the answer to an apply; else to a read
    CgiFailure failure = CgiFailure::kNone;
    std::string reason;
    OnvifDeviceSettings settings;
};

// Delegates to the other constructor with the real services.
CDlgMofifyIP::CDlgMofifyIP(QWidget* parent) : CDlgMofifyIP(parent, SystemSettingsPageServices()) {}

CDlgMofifyIP::CDlgMofifyIP(QWidget* parent, SettingsPageServices services)
    : CWizardPage(parent, kTemplateId, kLayout),
      m_services(std::move(services)),
      m_pFrame(FindWizardFrame(this)) {
    for (int id : {kPasswordReset, kWifiSettings})
        qobject_cast<CxSkinButton*>(ControlById(this, id))->ApplySkinInPlace(138);
    SetText(kPasswordReset, LookupText("Pwd Reset"));
    SetText(kWifiSettings, LookupText("WIFI Settings"));
    SetText(kHint, LookupText(kHintText));
    for (int id : {kNewSettingsGroup, kCurrentSettingsGroup})
        StyleGroupBox(qobject_cast<CXPGroupBox*>(ControlById(this, id)));
    // The check boxes' captions are white on the page's background.
    for (int id : {kDhcp, kCurrentDhcp}) {
        QWidget* box = ControlById(this, id);
        QPalette palette = box->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::WindowText, Qt::white);
        box->setPalette(palette);
    }
    // The address fields and the port take what is typed and are checked at Next, which names
    // the field; the name is measured in bytes when it is applied.
    for (int id : {kNewIp, kNewMask, kNewGateway, kNewPort}) {
        auto* field = qobject_cast<QLineEdit*>(ControlById(this, id));
        // textEdited fires only for the user's typing, not for setText, so the red border from
        // MarkField goes away only when the user edits the field.
        connect(field, &QLineEdit::textEdited, field, [field] { field->setStyleSheet({}); });
    }
    // QLineEdit counts characters, not bytes, so a name inside this limit can still be refused at
    // Next once its UTF-8 form exceeds kMaxNameBytes.
    qobject_cast<QLineEdit*>(ControlById(this, kNewName))->setMaxLength(kMaxNameBytes);
    qobject_cast<QLineEdit*>(ControlById(this, kUser))->setMaxLength(kMaxUserBytes);

    connect(qobject_cast<QAbstractButton*>(ControlById(this, kDhcp)), &QAbstractButton::clicked,
            this, &CDlgMofifyIP::OnDhcpClicked);
    connect(qobject_cast<QAbstractButton*>(ControlById(this, kWifiSettings)),
            &QAbstractButton::clicked, this, &CDlgMofifyIP::OnWifiSettings);
    // The template's own note, kept because ShowEchoNote overwrites the label and must put this
    // text back when echoes work again.
    m_strNote = Text(kNote);
}

std::string CDlgMofifyIP::Text(int id) {
    return WindowText(ControlById(this, id)).toStdString();
}

void CDlgMofifyIP::SetText(int id, const std::string& text) {
    SetWindowText(ControlById(this, id), QString::fromStdString(text));
}

void CDlgMofifyIP::showEvent(QShowEvent* e) {
    CWizardPage::showEvent(e);
    // Spontaneous shows, such as restoring the window, leave the fields as the user left them;
    // only the page's own showing refills them.
    if (e->spontaneous()) return;
    OnShowWindow();
    // The WiFi page speaks our cameras' CGI only.
    QWidget* wifi = ControlById(this, kWifiSettings);
    wifi->setEnabled(!IsOnvif());
    wifi->setToolTip(IsOnvif() ? QString::fromStdString(LookupText(
                                     "An ONVIF device's WiFi is set on its own web page: this "
                                     "wizard sets WiFi only on cameras that answer its search."))
                               : QString());
    SetText(kHint, LookupText(kHintText));
    // Each showing needs a fresh read before Next can apply to an ONVIF device; cameras that
    // answer the search never need it.
    m_bOnvifRead = false;
    if (IsOnvif()) StartOnvifRead();
}

bool CDlgMofifyIP::IsOnvif() const {
    // A device counts as ONVIF exactly when the frame holds an ONVIF endpoint for it.
    return m_pFrame && !m_pFrame->m_onvifDevice.endpoint.empty();
}

// The host check keeps the first XAddr that parses: later ones never replace it. If none parses,
// the target host stays empty. The account comes from the fields at the moment of the call, so a
// retyped password is used on the next try.
OnvifAccess CDlgMofifyIP::OnvifAccessNow() {
    OnvifAccess access;
    // The first XAddr at an IPv4 address: the device list lets no other device come here.
    for (const std::string& xaddr : m_pFrame->m_onvifDevice.xaddrs)
        if (const auto target = ParseOnvifTarget(xaddr); target && access.target.host.empty())
            access.target = *target;
    access.user = Text(kUser);
    access.password = Text(kPassword);
    return access;
}

void CDlgMofifyIP::StartOnvifRead() {
    const OnvifAccess access = OnvifAccessNow();
    SetText(kHint, QString::fromStdString(LookupText("Reading the settings of the device at %1..."))
                       .arg(QString::fromStdString(access.target.host))
                       .toStdString());
    // The lambda holds its own copy of the read function and access, so the worker needs no page
    // fields except the cancel token; the settings read land in result.settings.
    StartOnvifWorker(false, [this, read = m_services.readOnvif, access](OnvifResult& result) {
        return read(access, m_onvifCancel, result.settings, result.reason);
    });
}

void CDlgMofifyIP::StartOnvifWorker(bool apply, std::function<CgiFailure(OnvifResult&)> call) {
    // Stopping first cancels and joins any earlier call, so at most one worker uses m_onvifCancel.
    // The Reset comes after it, so the new call does not start out cancelled.
    StopOnvifWorker();
    m_bOnvifBusy = true;
    m_onvifCancel.Reset();
    m_onvifWorker = std::thread([this, apply, call = std::move(call)] {
        auto result = std::make_unique<OnvifResult>();
        result->apply = apply;
        result->failure = call(*result);
        // Ownership of the result passes with the message; the worker touches nothing on the page
        // after posting.
        PostPrivateMessage(this, WM_ONVIF_RESULT, std::move(result));
    });
}

void CDlgMofifyIP::StopOnvifWorker() {
    // Cancel comes before join so the user-interface thread waits only until the call notices, not
    // for the whole exchange. A result already posted still arrives, and event() then finds
    // nothing to join.
    m_onvifCancel.Cancel();
    if (m_onvifWorker.joinable()) m_onvifWorker.join();
    m_bOnvifBusy = false;
}

void CDlgMofifyIP::OnOnvifRead(const OnvifResult& result) {
    // A result that arrives after the page was hidden is dropped, and m_bOnvifRead stays false.
    if (!isVisible()) return;  // the user went back meanwhile
    if (result.failure != CgiFailure::kNone) {
        const std::string text =
            OnvifFailureText(result.failure, result.reason, FieldText(m_pFrame->m_device.ip));
        // A cancelled read gives an empty text and ends here without a box.
        if (text.empty()) return;
        // m_bOnvifRead stays false, so the next Next starts a new read with whatever account the
        // user types.
        SetText(kHint, LookupText("Check the user and password, then Next reads again; Back "
                                  "returns to the list."));
        ShowBox(text);
        MarkField(kUser);
        return;
    }
    m_bOnvifRead = true;
    m_onvifSettings = result.settings;
    // The frame's camera is what the device said, as the confirmation and the log show it.
    DeviceRecord& device = m_pFrame->m_device;
    const OnvifDeviceSettings& read = result.settings;
    // An empty address, a port of 0 or an empty name keep what the record already had; mask,
    // gateway and MAC are taken as read, even when empty.
    if (!read.address.empty()) CopyToField(device.ip, read.address);
    CopyToField(device.mask, read.mask);
    CopyToField(device.gateway, read.gateway);
    CopyToField(device.mac, read.mac);
    if (read.httpPort != 0) CopyToField(device.port, std::to_string(read.httpPort));
    if (!read.name.empty()) CopyToField(device.name, read.name);
    device.dhcp = read.dhcp ? 1 : 0;
    // FillFromDevice sets the new name, port and DHCP box from the record just updated. The new
    // address fields the user may have typed are saved before it and written back after.
    const std::string newIp = Text(kNewIp), newMask = Text(kNewMask),
                      newGateway = Text(kNewGateway);
    FillFromDevice();
    SetText(kNewIp, newIp);
    SetText(kNewMask, newMask);
    SetText(kNewGateway, newGateway);
    SetText(kHint, LookupText(kHintText));
}

void CDlgMofifyIP::hideEvent(QHideEvent* e) {
    CWizardPage::hideEvent(e);
    // Only the page's own hiding (Back, Next, the WiFi page), not the frame's closing.
    if (!e->spontaneous() && isHidden()) OnShowWindow();
}

void CDlgMofifyIP::OnShowWindow() {
    // Fields come first from the frame's camera; a suggestion, when the service gives one, then
    // overwrites the new address fields and the account.
    FillFromDevice();
    m_pSuggestion = nullptr;
    // The service sets the pointer to a record it keeps, or leaves it null. ApplySettings writes
    // into that same record, so what was typed is proposed at the next showing.
    m_services.getSuggestion(&m_pSuggestion);
    if (m_pSuggestion) FillFromSuggestion(*m_pSuggestion);
    ShowEchoNote();
    if (!m_pFrame) return;
    // The channels are looked up and their reply handlers set at each showing and hiding; without
    // a frame, the page gets neither.
    m_hBroadcastChannel = m_pFrame->GetChannel(kBroadcastSlot);
    RegisterReplyHandler(m_hBroadcastChannel);
    m_hMulticastChannel = m_pFrame->GetChannel(kMulticastSlot);
    RegisterReplyHandler(m_hMulticastChannel);
}

void CDlgMofifyIP::FillFromDevice() {
    // Without a frame, every field shows an empty record.
    const DeviceRecord device = m_pFrame ? m_pFrame->m_device : DeviceRecord{};
    SetText(kCurrentIp, FieldText(device.ip));
    SetText(kCurrentMask, FieldText(device.mask));
    SetText(kCurrentGateway, FieldText(device.gateway));
    SetText(kCurrentMac, FieldText(device.mac));
    const std::string name = Utf8ToLocal(device.name, kNameFieldBytes);
    SetText(kCurrentName, name);
    SetText(kNewName, name);
    SetText(kCurrentPort, FieldText(device.port));
    SetText(kNewPort, FieldText(device.port));
    qobject_cast<QAbstractButton*>(ControlById(this, kCurrentDhcp))->setChecked(device.dhcp != 0);
    // A page always starts with DHCP off, whatever the camera uses.
    qobject_cast<QAbstractButton*>(ControlById(this, kDhcp))->setChecked(false);
    // setChecked does not emit clicked, so the fields are enabled here by hand to match the
    // unchecked box.
    OnDhcpClicked();
}

void CDlgMofifyIP::FillFromSuggestion(const DeviceRecord& suggestion) {
    SetText(kNewIp, FieldText(suggestion.ip));
    SetText(kNewMask, FieldText(suggestion.mask));
    SetText(kNewGateway, FieldText(suggestion.gateway));
    // The default account replaces whatever the user fields held.
    const CameraAccount account = DefaultCameraAccount();
    SetText(kUser, account.user);
    SetText(kPassword, account.password);
    qobject_cast<CMyStatic*>(ControlById(this, kLocalAddress))
        ->SetText(QString::fromStdString(m_services.localAddress()));
}

// Without echoes the wizard cannot tell a free address from a taken one: the note beside the
// suggestion says so, and why, instead of letting the suggestion pass for a checked one.
void CDlgMofifyIP::ShowEchoNote() {
    // There are three notes: the template's own when echoes work, a specific one when the ping
    // group range excludes this user, and a general one for any other echo error.
    const EchoError error = m_services.lastEchoError();
    const std::string note =
        error == EchoError::kNone ? m_strNote
        : error == EchoError::kNotInPingGroups
            ? LookupText(
                  "The occupancy check is off: net.ipv4.ping_group_range does not let this "
                  "user send echo requests.")
            : LookupText(
                  "This PC cannot send echo requests, so the wizard cannot tell "
                  "whether the new IP address is already in use.");
    qobject_cast<CMyStatic*>(ControlById(this, kNote))->SetText(QString::fromStdString(note));
}

void CDlgMofifyIP::OnDhcpClicked() {
    const bool dhcp = qobject_cast<QAbstractButton*>(ControlById(this, kDhcp))->isChecked();
    // DHCP disables the port as well as the address fields, though ApplySettings still reads the
    // port field.
    for (int id : {kNewIp, kNewMask, kNewGateway, kNewPort})
        ControlById(this, id)->setEnabled(!dhcp);
}

int CDlgMofifyIP::RegisterReplyHandler(VeskorHandle channel) {
    // OnCommandReply is static and gets the page back through the context pointer. A nonzero
    // return is treated as failure before anything is sent.
    return m_services.setReplyHandler(channel, &CDlgMofifyIP::OnCommandReply, this);
}

// Returns 1 only when an apply has started and the outcome will come later, and 0 when the page
// stops at any step. The checks run in order: input, address in use, name, ONVIF read, shared id,
// and confirmation.
int CDlgMofifyIP::ApplySettings() {
    const std::string currentPort = Text(kCurrentPort), newPortText = Text(kNewPort);
    const bool dhcp = qobject_cast<QAbstractButton*>(ControlById(this, kDhcp))->isChecked();
    const SettingsInput input{.ip = Text(kNewIp),
                              .mask = Text(kNewMask),
                              .gateway = Text(kNewGateway),
                              .port = newPortText,
                              .currentPort = currentPort,
                              .dhcp = dhcp};
    // The port as it goes out: a decimal number without leading zeros.
    const std::optional<std::uint16_t> parsedPort = ParsePortText(newPortText);
    // The port counts as changed only when both the text and the parsed value differ. For example,
    // current "80" and new "8080" give a change, and the record carries "8080"; texts that parse
    // to the same number do not. When the new text does not parse, the record carries the current
    // port text.
    const bool portChanged = newPortText != currentPort && parsedPort != ParsePortText(currentPort);
    const DeviceRecord settings = NetworkSettingsRecord(
        {.currentName = Text(kCurrentName),
         .currentMac = Text(kCurrentMac),
         .ip = input.ip,
         .mask = input.mask,
         .gateway = input.gateway,
         .port = portChanged && parsedPort ? std::to_string(*parsedPort) : currentPort,
         .dhcp = dhcp});
    // What was entered is what the page proposes next time, checked or not.
    if (m_pSuggestion) *m_pSuggestion = settings;

    if (const std::optional<InputProblem> problem = CheckSettingsInput(input)) {
        // The box names the problem first; only then is the field marked and focused.
        ShowBox(LookupText(problem->text));
        // After the box, which takes the keyboard while it is open.
        MarkField(FieldId(problem->field));
        return 0;
    }
    DeviceRecord outgoing = settings;
    // outgoing differs from settings only in the opaque bytes copied from the frame's camera.
    // settings is what gets logged, confirmed and remembered.
    if (m_pFrame) std::memcpy(outgoing.opaque, m_pFrame->m_device.opaque, sizeof outgoing.opaque);

    // Only a static address that differs from the current one, compared without regard to case, is
    // checked for occupancy.
    if (!dhcp && strcasecmp(outgoing.ip, Text(kCurrentIp).c_str()) != 0) {
        int occupied = 0;
        const bool usable = m_services.isAddressUsable(outgoing.ip, outgoing.mask, &occupied);
        // An address that only "answered" because no echo could be sent was never checked:
        // the note says so, and the choice stays the user's.
        const bool unchecked = occupied == 1 && m_services.lastEchoError() != EchoError::kNone;
        if (unchecked) ShowEchoNote();
        if (!usable && !unchecked) {
            const QString text =
                QString::fromStdString(
                    LookupText(
                        occupied
                            ? "IP address: another device already answers at %1. Choose a free "
                              "address."
                            : "IP address: %1 is not an address a camera can take in this "
                              "subnet."))
                    .arg(QString::fromStdString(input.ip));
            ShowBox(text.toStdString());
            MarkField(kNewIp);
            return 0;
        }
    }

    // What the frame's camera becomes when the camera confirms. Its web server moves only with
    // a new port: then the completion page must look for it there.
    m_lastSent = settings;
    // An empty port tells Conclude to leave the frame's camera's port as it was.
    if (!portChanged) CopyToField(m_lastSent.port, "");

    const std::string newName = Text(kNewName);
    // Code -1 is an invalid name and -2 a name with one of the listed characters; any other value
    // passes.
    switch (IsDeviceNameValid(newName)) {
        case -1:
            ShowBox(LookupText("Invalid device name!"));
            return 0;
        case -2:
            ShowBox(LookupText("Contains invalid characters") + "[\\,=,\",&]");
            return 0;
        default:
            break;
    }
    const std::string newNameUtf8 = LocalToUtf8(newName);
    // Cut, the name would reach the camera other than typed: it is refused instead.
    if (newNameUtf8.size() > kMaxNameBytes) {
        ShowBox(LookupText("The device name is too long (at most 40 bytes)."));
        return 0;
    }

    // Every check before this runs without a frame; from here on the frame's camera is needed.
    if (!m_pFrame) return 0;
    // While a read runs, Next does nothing; the user presses it again once the read has finished.
    if (IsOnvif() && (m_bOnvifBusy || !m_bOnvifRead)) {
        // The account may have been retyped after a refusal: the read goes again with it.
        if (!m_bOnvifBusy) StartOnvifRead();
        return 0;
    }
    // Devices that share the camera's id all take what is sent to it: the user decides.
    if (m_pFrame->m_deviceMacs.size() > 1) {
        // Joins the MACs with commas: for example, two devices give "m1, m2".
        std::string macs;
        for (const std::string& mac : m_pFrame->m_deviceMacs)
            macs += (macs.empty() ? "" : ", ") + mac;
        if (ShowBox(LookupText("More than one device answers to this id:") + " " + macs + "\n" +
                        LookupText("The settings reach every one of them. Send them anyway?"),
                    MessageBoxButtons::OkCancel) != kMessageBoxOk)
            return 0;
    }

    // The commands planned for the summary. The log entry is built again later from those that
    // actually went out.
    std::vector<std::string> commands{"set-network"};
    const bool nameChanged = newName != Text(kCurrentName);
    if (nameChanged) commands.push_back("set-name");
    if (portChanged) commands.push_back("set-port");
    ChangeEntry change = SettingsChangeEntry(m_pFrame->m_device, settings, commands, newNameUtf8);
    if (ShowBox(ConfirmationText(change), MessageBoxButtons::OkCancel) != kMessageBoxOk) return 0;

    if (IsOnvif())
        return ApplyOnvif(change, settings, newNameUtf8, nameChanged,
                          portChanged ? *parsedPort : ParsePortText(currentPort).value_or(0));

    // target keeps pointers into these strings, so they must live until the last send below.
    const std::string user = Text(kUser), password = Text(kPassword);
    const DeviceTarget target{&m_pFrame->m_device, user.c_str(), password.c_str()};
    DebugTrace("Line-%d dhcp %d user %s", __LINE__, m_lastSent.dhcp, user.c_str());

    // Handlers are set again just before sending. A failure on either channel stops the apply
    // before any command goes out.
    for (VeskorHandle channel : {m_hBroadcastChannel, m_hMulticastChannel})
        if (channel && RegisterReplyHandler(channel) != 0) return 0;

    // The network command's payload starts VESKOR_NETWORK_PAYLOAD_OFFSET bytes into the outgoing
    // record.
    const auto* networkPayload =
        reinterpret_cast<const uint8_t*>(&outgoing) + VESKOR_NETWORK_PAYLOAD_OFFSET;
    // Every command that went out is logged, also when a later one could not be sent.
    std::vector<std::string> sentCommands;
    const auto send = [&](int32_t kind, const void* payload, int pauseMs) {
        return SendOnBothChannels(m_services, m_hBroadcastChannel, m_hMulticastChannel, target,
                                  kind, payload, pauseMs);
    };
    // Each later command goes out only if the one before it was sent, so a failure stops the chain
    // where it happened.
    bool sent = send(SetNetwork, networkPayload, 0);
    if (sent) sentCommands.push_back("set-network");
    if (sent && nameChanged) {
        sent = send(SetDeviceName, newNameUtf8.c_str(), kCommandPauseMs);
        if (sent) sentCommands.push_back("set-name");
    }
    if (sent && portChanged) {
        sent = send(SetPort, outgoing.port, kCommandPauseMs);
        if (sent) sentCommands.push_back("set-port");
    }
    // With nothing sent there is nothing to log. After a partial send the log holds what went out,
    // but the page does not wait for replies and returns 0.
    if (sentCommands.empty()) return 0;
    change = SettingsChangeEntry(m_pFrame->m_device, settings, sentCommands, newNameUtf8);
    m_strChangeKey = change.key;
    // The camera as it was before is kept on the frame for the completion page's use.
    m_pFrame->m_devicePrevious = m_pFrame->m_device;
    LogChange(ChangeEntryLine(change));
    if (!sent) return 0;

    // From now on the replies tell the outcome, within the commands' exchange window.
    m_requested = change.requested;
    m_replies.clear();
    m_verdict = ApplyVerdict::kWaiting;
    m_nSentPort = portChanged ? *parsedPort : ParsePortText(currentPort).value_or(0);
    // The waiting time goes to the frame rounded up to whole seconds: for example, 2500 ms gives
    // (2500 + 999) / 1000 = 3.
    m_replyDeadline.start(m_services.replyWaitMs, this);
    m_pFrame->ForwardApplyResult({.kind = ApplyOutcome::kWaiting,
                                  .address = FieldText(settings.ip),
                                  .port = m_nSentPort,
                                  .reason = {},
                                  .waitSeconds = (m_services.replyWaitMs + 999) / 1000});
    return 1;
}

// Logs the change and starts the apply worker; no reply deadline is started, because the worker's
// result decides the outcome through OnOnvifApplied.
int CDlgMofifyIP::ApplyOnvif(ChangeEntry change, const DeviceRecord& settings,
                             const std::string& nameUtf8, bool nameChanged, int port) {
    OnvifNetworkChange sets;
    sets.interfaceToken = m_onvifSettings.interfaceToken;
    sets.dhcp = settings.dhcp != 0;
    // With DHCP, no address, mask or gateway is sent, only the DHCP switch.
    if (!sets.dhcp) {
        sets.address = FieldText(settings.ip);
        sets.mask = FieldText(settings.mask);
        sets.gateway = FieldText(settings.gateway);
    }
    // The port is sent only when it differs from the one read: for example, 80 read and 80 given
    // sends no port.
    if (port != m_onvifSettings.httpPort) sets.httpPort = static_cast<std::uint16_t>(port);
    if (nameChanged) sets.name = nameUtf8;

    const OnvifAccess access = OnvifAccessNow();

    change.source = "onvif";
    change.cameraId = m_pFrame->m_onvifDevice.endpoint;
    m_strChangeKey = change.key;
    m_pFrame->m_devicePrevious = m_pFrame->m_device;
    LogChange(ChangeEntryLine(change));
    m_requested = change.requested;
    m_replies.clear();
    m_verdict = ApplyVerdict::kWaiting;
    m_nSentPort = port;

    StartOnvifWorker(true,
                     [this, apply = m_services.applyOnvif, access, sets](OnvifResult& result) {
                         return apply(access, m_onvifCancel, sets, result.reason);
                     });
    m_pFrame->ForwardApplyResult({.kind = ApplyOutcome::kWaiting,
                                  .address = FieldText(settings.ip),
                                  .port = m_nSentPort,
                                  .reason = {},
                                  .waitSeconds = (OnvifApplyWaitMs() + 999) / 1000});
    return 1;
}

void CDlgMofifyIP::OnOnvifApplied(const OnvifResult& result) {
    // A result with no apply pending, or after a verdict, is ignored.
    if (m_strChangeKey.empty() || m_verdict != ApplyVerdict::kWaiting) return;
    ApplyJudgement judgement;
    switch (result.failure) {
        case CgiFailure::kNone:
            judgement.verdict = ApplyVerdict::kDone;
            break;
        case CgiFailure::kRefused:
            judgement.verdict = ApplyVerdict::kRefused;
            break;
        case CgiFailure::kRejected:
            judgement.verdict = ApplyVerdict::kRejected;
            judgement.status = result.reason;
            break;
        // A cancelled apply, for example when the page is destroyed, concludes nothing and leaves
        // the verdict waiting.
        case CgiFailure::kCancelled:
            return;
        default:
            judgement.verdict = ApplyVerdict::kNoReply;
            break;
    }
    // Conclude gets no reply here, so with DHCP the frame's camera gets an empty address.
    Conclude(judgement, nullptr);
}

std::string CDlgMofifyIP::ConfirmationText(const ChangeEntry& change) {
    const DeviceRecord& camera = m_pFrame->m_device;
    std::string text = LookupText("Write these settings to the camera?") + "\n\n" +
                       LookupText("Camera:") + " " + Text(kCurrentName) + " (" + LookupText("id") +
                       " " + FieldText(camera.id) + ")\n";
    // Only settings that differ appear as "before -> after" lines. When none differ, a line says
    // the same settings are sent again.
    const std::vector<SettingChange> changes = ChangedSettings(change.before, change.requested);
    for (const SettingChange& setting : changes)
        text += LookupText(setting.label) + ": " + setting.before + " -> " + setting.after + "\n";
    if (changes.empty())
        text += LookupText("No setting changes: the settings are sent again.") + "\n";
    return text + "\n" + LookupText("The camera may restart and be out of reach for a while.");
}

// Any field other than address, mask or gateway is marked on the port field.
int CDlgMofifyIP::FieldId(SettingsField field) {
    switch (field) {
        case SettingsField::kAddress:
            return kNewIp;
        case SettingsField::kMask:
            return kNewMask;
        case SettingsField::kGateway:
            return kNewGateway;
        default:
            return kNewPort;
    }
}

void CDlgMofifyIP::MarkField(int id) {
    auto* field = qobject_cast<QLineEdit*>(ControlById(this, id));
    // Marked until the user edits it again.
    field->setStyleSheet("QLineEdit { border: 2px solid rgb(220, 40, 40); }");
    field->setFocus();
    field->selectAll();
}

void CDlgMofifyIP::LogChange(const std::string& line) {
    std::string error;
    // The box is shown only for the first failure in the page's life; later failures are silent,
    // and the apply goes on either way.
    if (AppendChangeLine(ChangeLogPath(), line, error) || m_bChangeLogFailed) return;
    m_bChangeLogFailed = true;
    ShowBox(LookupText("The change log could not be written; the settings go out all the same.") +
            "\n" + error);
}

// Runs on the library's thread. It copies the text and record data into a reply it owns, so
// nothing refers to the library's buffers after it returns.
int32_t CDlgMofifyIP::OnCommandReply(int32_t code, const char* text, const void* record,
                                     void* context) {
    auto* page = static_cast<CDlgMofifyIP*>(context);
    // Code 0, or a missing page, is answered with -1 and posts nothing.
    if (!page || code == 0) return -1;
    // Once OnDestroy has begun, replies are answered but no longer posted to the page.
    if (page->m_bClosing.load()) return 0;
    // Everything else happens on the user-interface thread, which owns the page, the frame's
    // camera record and the settings of the last apply.
    auto reply = std::make_unique<ApplyReply>();
    reply->code = code;
    reply->text = text ? text : "";
    if (record) {
        const auto* device = static_cast<const DeviceRecord*>(record);
        reply->seen = RecordSettings(*device);
        reply->takenIp = FieldText(device->takenIp);
    }
    PostPrivateMessage(page, WM_APPLY_RESULT, std::move(reply));
    // Only code 200 is answered with 0; every other code gets -1.
    return code == 200 ? 0 : -1;
}

bool CDlgMofifyIP::event(QEvent* e) {
    if (e->type() == WM_ONVIF_RESULT) {
        // A message without a payload is still consumed, with nothing done.
        if (const OnvifResult* result =
                static_cast<PrivateMessageEvent&>(*e).Payload<OnvifResult>()) {
            if (m_onvifWorker.joinable()) m_onvifWorker.join();  // it has handed over its result
            m_bOnvifBusy = false;
            if (result->apply)
                OnOnvifApplied(*result);
            else
                OnOnvifRead(*result);
        }
        return true;
    }
    if (e->type() == WM_APPLY_RESULT) {
        if (const ApplyReply* reply = static_cast<PrivateMessageEvent&>(*e).Payload<ApplyReply>())
            OnApplyResult(*reply);
        return true;
    }
    return CWizardPage::event(e);
}

void CDlgMofifyIP::timerEvent(QTimerEvent* e) {
    // Other timers go to the base; the deadline judges all replies so far as final.
    if (e->timerId() != m_replyDeadline.timerId()) return CWizardPage::timerEvent(e);
    m_replyDeadline.stop();
    if (m_verdict == ApplyVerdict::kWaiting)
        Conclude(JudgeReplies(m_requested, m_replies, true), nullptr);
}

// Ignored unless a channel apply of this page has been logged. Each reply is judged together with
// all earlier ones, and as final once the deadline is no longer running.
void CDlgMofifyIP::OnApplyResult(const ApplyReply& reply) {
    if (m_strChangeKey.empty()) return;  // no apply of this page is waiting
    m_replies.push_back(reply);
    const ApplyJudgement judgement =
        JudgeReplies(m_requested, m_replies, !m_replyDeadline.isActive());
    // A verdict stands, except that a proven success overrides a failure said before it.
    const bool decides =
        judgement.verdict != ApplyVerdict::kWaiting &&
        (m_verdict == ApplyVerdict::kWaiting ||
         (judgement.verdict == ApplyVerdict::kDone && m_verdict != ApplyVerdict::kDone));
    if (decides) Conclude(judgement, &reply);
}

void CDlgMofifyIP::Conclude(const ApplyJudgement& judgement, const ApplyReply* reply) {
    // Setting the verdict and stopping the timer first makes later results pass through the
    // override rule in OnApplyResult.
    m_verdict = judgement.verdict;
    m_replyDeadline.stop();
    LogChange(OutcomeLine(m_strChangeKey, VerdictOutcome(judgement.verdict)));
    ApplyOutcome outcome;
    outcome.address = FieldText(m_lastSent.ip);
    outcome.port = m_nSentPort;
    std::string notShown;
    for (const std::string& label : judgement.notShown)
        notShown += (notShown.empty() ? "" : ", ") + LookupText(label);
    std::string box;
    switch (judgement.verdict) {
        case ApplyVerdict::kDone: {
            outcome.kind = ApplyOutcome::kDone;
            if (m_pFrame) {
                DeviceRecord& device = m_pFrame->m_device;
                // With DHCP the camera chose its address: the reply says which.
                CopyToField(device.ip, m_lastSent.dhcp == 0 ? FieldText(m_lastSent.ip)
                                                            : (reply ? reply->takenIp : ""));
                std::memcpy(device.mask, m_lastSent.mask, sizeof device.mask);
                std::memcpy(device.gateway, m_lastSent.gateway, sizeof device.gateway);
                std::memcpy(device.mac, m_lastSent.mac, sizeof device.mac);
                // The port is copied only when it changed, since m_lastSent's port was emptied
                // otherwise.
                if (m_lastSent.port[0] != '\0')
                    std::memcpy(device.port, m_lastSent.port, sizeof device.port);
                outcome.address = FieldText(device.ip);
                if (m_lastSent.dhcp != 0 && !outcome.address.empty())
                    LogChange(TakenAddressLine(m_strChangeKey, outcome.address));
            }
            box = LookupText("The equipment has been modified successfully!");
            break;
        }
        case ApplyVerdict::kRefused:
            outcome.kind = ApplyOutcome::kRefused;
            box = LookupText("Failed to modify device address!") + "\n" +
                  LookupText("The camera refused the user name or password: nothing was changed.");
            break;
        case ApplyVerdict::kRejected:
            outcome.kind = ApplyOutcome::kRejected;
            outcome.reason = judgement.status;
            // Settings the camera did not show as taken are added to the reason after a semicolon.
            if (!notShown.empty())
                outcome.reason += "; " + LookupText("not taken:") + " " + notShown;
            box = LookupText("Failed to modify device address!") + "\n" +
                  LookupText("The camera refused the new settings:") + " " + outcome.reason;
            break;
        default:
            outcome.kind = ApplyOutcome::kNoReply;
            if (!notShown.empty()) outcome.reason = LookupText("Not confirmed:") + " " + notShown;
            box = LookupText(
                "The camera did not reply in time: nothing is known to have "
                "changed. A search will show where it is now.");
            break;
    }
    // The frame hears the outcome before the box, which waits for the user.
    if (m_pFrame) m_pFrame->ForwardApplyResult(outcome);
    ShowBox(box);
}

void CDlgMofifyIP::OnWifiSettings() {
    if (ShowBox(LookupText("Please confirm the password is correct, continue?"),
                MessageBoxButtons::OkCancel) != kMessageBoxOk) {
        return;
    }
    if (!m_pFrame) return;
    // The WiFi page gets the camera's current address and port, not the new ones, and the account
    // as typed.
    m_pFrame->m_strTargetAddress = Text(kCurrentIp);
    m_pFrame->m_strTargetPort = Text(kCurrentPort);
    m_pFrame->m_strTargetUser = Text(kUser);
    m_pFrame->m_strTargetPassword = Text(kPassword);
    m_pFrame->ShowWifiPage(true);
}

void CDlgMofifyIP::OnDestroy() {
    // Closing is marked first so the reply callback stops posting; the join then waits for any
    // ONVIF call to notice the cancellation.
    m_bClosing.store(true);
    StopOnvifWorker();
    CWizardPage::OnDestroy();
}
