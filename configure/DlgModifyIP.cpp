#include "configure/DlgModifyIP.h"

#include <QAbstractButton>
#include <QHideEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QShowEvent>

#include <strings.h>

#include <cstring>
#include <memory>

#include "base/debug_trace.h"
#include "base/settings.h"
#include "base/text_codec.h"
#include "base/text_field.h"
#include "configure/network_settings.h"
#include "controls/MyStatic.h"
#include "controls/XPGroupBox.h"
#include "controls/xSkinButton.h"
#include "net/address_checks.h"
#include "platform/dialog_builder.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/window_text.h"

namespace {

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

constexpr int kBroadcastSlot = 1;
constexpr int kMulticastSlot = 0;
constexpr int kCommandPauseMs = 200;
constexpr std::size_t kNameFieldBytes = sizeof(DeviceRecord::name);

constexpr LayoutEntry kLayout[] = {
    {kNewSettingsGroup, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {kCurrentSettingsGroup, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    // The hint line keeps its distance to the bottom, below the box that grows above it.
    {kHint, LAYOUT_LEFT | LAYOUT_BOTTOM},
};

int ShowBox(const std::string& text, MessageBoxButtons buttons = MessageBoxButtons::Ok) {
    return ShowMessageBox(nullptr, text, LookupText("Installation Wizard"), buttons);
}

// The address the camera took, as its reply record carries it.
std::string ReplyAddress(const void* record) {
    if (!record) return {};
    return FieldText(static_cast<const DeviceRecord*>(record)->takenIp);
}

}  // namespace

CDlgMofifyIP::CDlgMofifyIP(QWidget* parent) : CDlgMofifyIP(parent, SystemSettingsPageServices()) {}

CDlgMofifyIP::CDlgMofifyIP(QWidget* parent, SettingsPageServices services)
    : CWizardPage(parent, kTemplateId, kLayout),
      m_services(std::move(services)),
      m_pFrame(FindWizardFrame(this)) {
    for (int id : {kPasswordReset, kWifiSettings})
        qobject_cast<CxSkinButton*>(ControlById(this, id))->ApplySkinInPlace(138);
    SetText(kPasswordReset, LookupText("Pwd Reset"));
    SetText(kWifiSettings, LookupText("WIFI Settings"));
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
    // Every entry fits the record field that carries it; the name is measured in bytes when
    // it is applied.
    static const QRegularExpression kDigits("[0-9]*");
    auto* port = qobject_cast<QLineEdit*>(ControlById(this, kNewPort));
    port->setMaxLength(kMaxPortDigits);
    port->setValidator(new QRegularExpressionValidator(kDigits, port));
    for (int id : {kNewIp, kNewMask, kNewGateway})
        qobject_cast<QLineEdit*>(ControlById(this, id))->setMaxLength(kMaxAddressChars);
    qobject_cast<QLineEdit*>(ControlById(this, kNewName))->setMaxLength(kMaxNameBytes);
    qobject_cast<QLineEdit*>(ControlById(this, kUser))->setMaxLength(kMaxUserBytes);

    connect(qobject_cast<QAbstractButton*>(ControlById(this, kDhcp)), &QAbstractButton::clicked,
            this, &CDlgMofifyIP::OnDhcpClicked);
    connect(qobject_cast<QAbstractButton*>(ControlById(this, kWifiSettings)),
            &QAbstractButton::clicked, this, &CDlgMofifyIP::OnWifiSettings);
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
    if (!e->spontaneous()) OnShowWindow();
}

void CDlgMofifyIP::hideEvent(QHideEvent* e) {
    CWizardPage::hideEvent(e);
    // Only the page's own hiding (Back, Next, the WiFi page), not the frame's closing.
    if (!e->spontaneous() && isHidden()) OnShowWindow();
}

void CDlgMofifyIP::OnShowWindow() {
    FillFromDevice();
    m_pSuggestion = nullptr;
    m_services.getSuggestion(&m_pSuggestion);
    if (m_pSuggestion) FillFromSuggestion(*m_pSuggestion);
    ShowEchoNote();
    if (!m_pFrame) return;
    m_hBroadcastChannel = m_pFrame->GetChannel(kBroadcastSlot);
    RegisterReplyHandler(m_hBroadcastChannel);
    m_hMulticastChannel = m_pFrame->GetChannel(kMulticastSlot);
    RegisterReplyHandler(m_hMulticastChannel);
}

void CDlgMofifyIP::FillFromDevice() {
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
    OnDhcpClicked();
}

void CDlgMofifyIP::FillFromSuggestion(const DeviceRecord& suggestion) {
    SetText(kNewIp, FieldText(suggestion.ip));
    SetText(kNewMask, FieldText(suggestion.mask));
    SetText(kNewGateway, FieldText(suggestion.gateway));
    const CameraAccount account = DefaultCameraAccount();
    SetText(kUser, account.user);
    SetText(kPassword, account.password);
    qobject_cast<CMyStatic*>(ControlById(this, kLocalAddress))
        ->SetText(QString::fromStdString(m_services.localAddress()));
}

// Without echoes the wizard cannot tell a free address from a taken one: the note beside the
// suggestion says so, and why, instead of letting the suggestion pass for a checked one.
void CDlgMofifyIP::ShowEchoNote() {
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
    for (int id : {kNewIp, kNewMask, kNewGateway, kNewPort})
        ControlById(this, id)->setEnabled(!dhcp);
}

int CDlgMofifyIP::RegisterReplyHandler(VeskorHandle channel) {
    return m_services.setReplyHandler(channel, &CDlgMofifyIP::OnCommandReply, this);
}

bool CDlgMofifyIP::SendOnBothChannels(const DeviceTarget& target, int32_t kind, const void* payload,
                                      int pauseMs) {
    const int32_t broadcast = m_services.sendCommand(m_hBroadcastChannel, &target, kind, payload);
    if (pauseMs > 0) m_services.pause(pauseMs);
    const int32_t multicast = m_services.sendCommand(m_hMulticastChannel, &target, kind, payload);
    return broadcast == 0 || multicast == 0;
}

int CDlgMofifyIP::ApplySettings() {
    const std::string oldPort = Text(kCurrentPort), newPort = Text(kNewPort);
    const bool portChanged = ParseDecimal(oldPort) != ParseDecimal(newPort);
    if (portChanged && ShowBox(LookupText("Modify the port device will restart!"),
                               MessageBoxButtons::OkCancel) != kMessageBoxOk) {
        return 0;
    }

    const bool dhcp = qobject_cast<QAbstractButton*>(ControlById(this, kDhcp))->isChecked();
    const DeviceRecord settings = NetworkSettingsRecord({.currentName = Text(kCurrentName),
                                                         .currentMac = Text(kCurrentMac),
                                                         .ip = Text(kNewIp),
                                                         .mask = Text(kNewMask),
                                                         .gateway = Text(kNewGateway),
                                                         .port = newPort,
                                                         .dhcp = dhcp});
    // What was entered is what the page proposes next time, checked or not.
    if (m_pSuggestion) *m_pSuggestion = settings;
    DeviceRecord outgoing = settings;
    if (m_pFrame) std::memcpy(outgoing.opaque, m_pFrame->m_device.opaque, sizeof outgoing.opaque);

    if (!dhcp) {
        if (strcasecmp(outgoing.ip, Text(kCurrentIp).c_str()) != 0) {
            int occupied = 0;
            const bool usable = m_services.isAddressUsable(outgoing.ip, outgoing.mask, &occupied);
            // An address that only "answered" because no echo could be sent was never checked:
            // the note says so, and the choice stays the user's.
            const bool unchecked = occupied == 1 && m_services.lastEchoError() != EchoError::kNone;
            if (unchecked) ShowEchoNote();
            if (!usable && !unchecked) {
                ShowBox(LookupText("Invalied IP address or the IP is occupied"));
                return 0;
            }
        }
        if (!IsMaskValid(outgoing.mask)) return 0;
    }

    // What the frame's camera becomes when the camera confirms. Its web server moves only with
    // a new port: then the completion page must look for it there.
    m_lastSent = settings;
    if (!portChanged) CopyToField(m_lastSent.port, "");

    const std::string newName = Text(kNewName);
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

    if (!m_pFrame) return 0;
    // Devices that share the camera's id all take what is sent to it: the user decides.
    if (m_pFrame->m_deviceMacs.size() > 1) {
        std::string macs;
        for (const std::string& mac : m_pFrame->m_deviceMacs)
            macs += (macs.empty() ? "" : ", ") + mac;
        if (ShowBox(LookupText("More than one device answers to this id:") + " " + macs + "\n" +
                        LookupText("The settings reach every one of them. Send them anyway?"),
                    MessageBoxButtons::OkCancel) != kMessageBoxOk)
            return 0;
    }
    const std::string user = Text(kUser), password = Text(kPassword);
    const DeviceTarget target{&m_pFrame->m_device, user.c_str(), password.c_str()};
    DebugTrace("Line-%d dhcp %d user %s", __LINE__, m_lastSent.dhcp, user.c_str());

    for (VeskorHandle channel : {m_hBroadcastChannel, m_hMulticastChannel})
        if (channel && RegisterReplyHandler(channel) != 0) return 0;

    m_nResultCount = 0;
    const auto* networkPayload =
        reinterpret_cast<const uint8_t*>(&outgoing) + VESKOR_NETWORK_PAYLOAD_OFFSET;
    // Every command that went out is logged, also when a later one could not be sent.
    std::vector<std::string> commands;
    bool sent = SendOnBothChannels(target, SetNetwork, networkPayload, 0);
    if (sent) commands.push_back("set-network");
    if (sent && newName != Text(kCurrentName)) {
        sent = SendOnBothChannels(target, SetDeviceName, newNameUtf8.c_str(), kCommandPauseMs);
        if (sent) commands.push_back("set-name");
    }
    if (sent && portChanged) {
        sent = SendOnBothChannels(target, SetPort, outgoing.port, kCommandPauseMs);
        if (sent) commands.push_back("set-port");
    }
    if (!commands.empty()) {
        const ChangeEntry change =
            SettingsChangeEntry(m_pFrame->m_device, settings, commands, newNameUtf8);
        m_strChangeKey = change.key;
        m_pFrame->m_devicePrevious = m_pFrame->m_device;
        LogChange(ChangeEntryLine(change));
    }
    return sent ? 1 : 0;
}

void CDlgMofifyIP::LogChange(const std::string& line) {
    std::string error;
    if (AppendChangeLine(ChangeLogPath(), line, error) || m_bChangeLogFailed) return;
    m_bChangeLogFailed = true;
    ShowBox(LookupText("The change log could not be written; the settings go out all the same.") +
            "\n" + error);
}

int32_t CDlgMofifyIP::OnCommandReply(int32_t code, const char* text, const void* record,
                                     void* context) {
    auto* page = static_cast<CDlgMofifyIP*>(context);
    if (!page || code == 0) return -1;
    if (page->m_bClosing.load()) return 0;
    const ReplyOutcome outcome = ClassifyReply(text);
    if (outcome == ReplyOutcome::kNone) return 0;
    // Everything else happens on the user-interface thread, which owns the page, the frame's
    // camera record and the settings of the last apply.
    const bool success = outcome == ReplyOutcome::kSuccess;
    PostPrivateMessage(page, WM_APPLY_RESULT, std::make_unique<std::string>(ReplyAddress(record)),
                       success ? 1 : 0, code);
    return success ? 0 : -1;
}

bool CDlgMofifyIP::event(QEvent* e) {
    if (e->type() == WM_APPLY_RESULT) {
        OnApplyResult(static_cast<PrivateMessageEvent&>(*e));
        return true;
    }
    return CWizardPage::event(e);
}

void CDlgMofifyIP::OnApplyResult(PrivateMessageEvent& result) {
    const bool success = result.wParam() == 1;
    // The first answer to an apply is its outcome, as the box shows it.
    if (m_nResultCount == 0 && !m_strChangeKey.empty()) {
        LogChange(OutcomeLine(m_strChangeKey,
                              ReplyChangeOutcome(success, static_cast<int32_t>(result.lParam()))));
    }
    if (m_pFrame) {
        if (success) {
            DeviceRecord& device = m_pFrame->m_device;
            const std::string* taken = result.Payload<std::string>();
            // With DHCP the camera chose its address: the reply says which.
            CopyToField(device.ip, m_lastSent.dhcp == 0 ? FieldText(m_lastSent.ip)
                                                        : (taken ? *taken : std::string()));
            std::memcpy(device.mask, m_lastSent.mask, sizeof device.mask);
            std::memcpy(device.gateway, m_lastSent.gateway, sizeof device.gateway);
            std::memcpy(device.mac, m_lastSent.mac, sizeof device.mac);
            if (m_lastSent.port[0] != '\0')
                std::memcpy(device.port, m_lastSent.port, sizeof device.port);
        }
        m_pFrame->ForwardApplyResult(success ? 1 : 0);
    }
    if (++m_nResultCount > 1) return;
    ShowBox(LookupText(success ? "The equipment has been modified successfully!"
                               : "Failed to modify device address!"));
}

void CDlgMofifyIP::OnWifiSettings() {
    if (ShowBox(LookupText("Please confirm the password is correct, continue?"),
                MessageBoxButtons::OkCancel) != kMessageBoxOk) {
        return;
    }
    if (!m_pFrame) return;
    m_pFrame->m_strTargetAddress = Text(kCurrentIp);
    m_pFrame->m_strTargetPort = Text(kCurrentPort);
    m_pFrame->m_strTargetUser = Text(kUser);
    m_pFrame->m_strTargetPassword = Text(kPassword);
    m_pFrame->ShowWifiPage(true);
}

void CDlgMofifyIP::OnDestroy() {
    m_bClosing.store(true);
    CWizardPage::OnDestroy();
}
