/*
 * A wizard page that sends new network settings to a chosen set of devices in one pass. SetChosen
 * fills the rows and defaults, and each edit of a settings field reruns UpdatePreview, which plans
 * the batch from the fields and shows each row's planned address and name. StartPass checks the
 * inputs, plans around addresses that answer an echo, asks for confirmation, locks the fields and
 * runs RunBatchPass on a worker thread. Row updates and the pass's end come back as posted private
 * messages handled in event. OnPassEnded unlocks the fields, takes the records the final search
 * heard for devices of its own and hands one outcome per camera to the wizard frame.
 */
#include "configure/DlgBatchAssign.h"

#include <QLineEdit>

#include <algorithm>
#include <cctype>
#include <optional>

#include "base/change_log.h"
#include "base/settings.h"
#include "base/text_codec.h"
#include "base/text_field.h"
#include "configure/network_settings.h"
#include "controls/MyListCtrl.h"
#include "controls/MyStatic.h"
#include "controls/XPGroupBox.h"
#include "controls/xSkinButton.h"
#include "net/address_text.h"
#include "net/system_sources.h"
#include "platform/dialog_builder.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/window_text.h"

namespace {

// Control ids of the page's template. kLayout says which page edges each resizable control
// follows.
constexpr int kTemplateId = 136;
constexpr int kGroupBox = 1100;
constexpr int kStart = 1102;
constexpr int kMask = 1104;
constexpr int kGateway = 1106;
constexpr int kPort = 1108;
constexpr int kName = 1110;
constexpr int kFirstNumber = 1112;
constexpr int kUser = 1114;
constexpr int kPassword = 1116;
constexpr int kList = 1118;
constexpr int kHint = 1119;
constexpr int kStopButton = 1120;

constexpr LayoutEntry kLayout[] = {
    {kGroupBox, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {kList, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {kHint, LAYOUT_LEFT | LAYOUT_BOTTOM | LAYOUT_RIGHT},
    {kStopButton, LAYOUT_RIGHT | LAYOUT_BOTTOM},
};

// Column order of the list, matching the order of kColumns in SetupList.
enum Column { kCameraColumn, kNowColumn, kNewColumn, kNewNameColumn, kStateColumn };

// Row marks: green for finished, red for failed, yellow for in progress (see StateColour).
const QColor kGood(60, 180, 75);
const QColor kBad(230, 60, 60);
const QColor kBusy(240, 200, 60);

std::string Translated(const char* english) {
    return LookupText(english);
}

// A text of the core's, which starts in lower case, as a sentence on its own.
std::string Sentence(std::string text) {
    // Only the first byte is upper-cased, so "no reply" becomes "No reply" before the lookup.
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return LookupText(text);
}

// The row's state as the page says it, with the pass's detail.
std::string StateText(const BatchRowStatus& status) {
    const char* text = "";
    // A planned row returns at once with no text, so its detail is never shown.
    switch (status.state) {
        case BatchRowState::kPlanned:
            return "";
        case BatchRowState::kSending:
            text = TextKey("Sending...");
            break;
        case BatchRowState::kReplied:
            text = TextKey("Done; looking for it at its new address...");
            break;
        case BatchRowState::kVerified:
            text = TextKey("Done and verified");
            break;
        case BatchRowState::kUnchanged:
            text = TextKey("Already at these settings: nothing sent");
            break;
        case BatchRowState::kRefused:
            text = TextKey("Refused: wrong user or password");
            break;
        case BatchRowState::kRejected:
            text = TextKey("Rejected");
            break;
        case BatchRowState::kNoReply:
            text = TextKey("No reply");
            break;
        case BatchRowState::kNotConfirmed:
            text = TextKey("Not confirmed");
            break;
        case BatchRowState::kStopped:
            text = TextKey("Not sent: the pass was stopped");
            break;
    }
    // The pass's own words say more where it has them (the verification's sentence, what a
    // camera that was not confirmed reports); a rejection keeps its word before the reason.
    if (status.detail.empty() || status.state == BatchRowState::kUnchanged) return Translated(text);
    if (status.state == BatchRowState::kRejected)
        return Translated(text) + ": " + LookupText(status.detail);
    // Any other state with a detail shows only that detail, capitalised and translated, in place
    // of its own word.
    return Sentence(status.detail);
}

QColor StateColour(BatchRowState state) {
    // Planned and stopped rows get a default QColor, meaning no mark colour. Every state not named
    // (refused, rejected, no reply, not confirmed) counts as failed.
    switch (state) {
        case BatchRowState::kPlanned:
        case BatchRowState::kStopped:
            return {};
        case BatchRowState::kSending:
        case BatchRowState::kReplied:
            return kBusy;
        case BatchRowState::kVerified:
        case BatchRowState::kUnchanged:
            return kGood;
        default:
            return kBad;
    }
}

// The number of the first camera as typed: a whole number from 0 to 999999, else nothing.
std::optional<int> ParseFirstNumber(const std::string& text) {
    // At most six digits, so stoi cannot overflow: "000123" gives 123, while "1234567", "-1" or
    // "1a" give nothing.
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(text);
}

bool EndsDone(BatchRowState state) {
    // Only these two end states count as done; in OnPassEnded they decide whether an outcome
    // reports the planned address or the last one seen.
    return state == BatchRowState::kVerified || state == BatchRowState::kUnchanged;
}

// The name a chosen device goes by in the rows: its own, else its address.
std::string DeviceName(const ChosenDevice& device) {
    // An empty name falls back to the record's IP text.
    const std::string name = LocalToUtf8(FieldText(device.record.name));
    return name.empty() ? FieldText(device.record.ip) : name;
}

// The chosen device's id as a plan names it: our camera's id, an ONVIF device's endpoint.
std::string PlanId(const ChosenDevice& device) {
    // The record's id is used only when the device has no ONVIF endpoint.
    return device.onvif.endpoint.empty() ? FieldText(device.record.id) : device.onvif.endpoint;
}

}  // namespace

BatchPageServices SystemBatchPageServices() {
    // Adapters that cannot be read give an empty list, so FillDefaults then proposes nothing.
    return {.pass = SystemBatchPassServices(), .readAdapters = [] {
                return SystemAdapterSource().ReadAdapters().value_or(std::vector<AdapterInfo>{});
            }};
}

CDlgBatchAssign::CDlgBatchAssign(QWidget* parent)
    : CDlgBatchAssign(parent, SystemBatchPageServices()) {}

CDlgBatchAssign::CDlgBatchAssign(QWidget* parent, BatchPageServices services)
    : CWizardPage(parent, kTemplateId, kLayout, ListControls), m_services(std::move(services)) {
    StyleGroupBox(qobject_cast<CXPGroupBox*>(ControlById(this, kGroupBox)));
    m_list = qobject_cast<CMyListCtrl*>(ControlById(this, kList));
    m_stopButton = qobject_cast<CxSkinButton*>(ControlById(this, kStopButton));
    m_stopButton->ApplySkinInPlace(138);
    m_stopButton->hide();
    connect(m_stopButton, &QAbstractButton::clicked, this, &CDlgBatchAssign::OnStop);
    qobject_cast<QLineEdit*>(ControlById(this, kPassword))->setEchoMode(QLineEdit::Password);
    // Only fields that shape the plan rerun the preview on edit. User and password do not.
    for (int id : {kStart, kMask, kGateway, kPort, kName, kFirstNumber}) {
        auto* field = qobject_cast<QLineEdit*>(ControlById(this, id));
        connect(field, &QLineEdit::textEdited, this, [this, field] {
            field->setStyleSheet({});  // a field marked at fault is clear once edited
            UpdatePreview();
        });
    }
    SetupList();
    hide();
}

CDlgBatchAssign::~CDlgBatchAssign() {
    OnDestroy();
}

void CDlgBatchAssign::OnDestroy() {
    // m_stop is set before the join so that a running pass ends after its current camera. The
    // worker, which reads m_stop and posts to this page, is thus joined before the page goes; the
    // destructor also comes through here.
    m_stop = true;
    if (m_worker.joinable()) m_worker.join();
    CWizardPage::OnDestroy();
}

void CDlgBatchAssign::SetupList() {
    constexpr ListColumn kColumns[] = {{TextKey("Camera"), 110},
                                       {TextKey("Now"), 110},
                                       {TextKey("New address"), 110},
                                       {TextKey("New name"), 110},
                                       {TextKey("State"), 270}};
    SetupReportList(m_list, kColumns);
}

std::string CDlgBatchAssign::Text(int id) const {
    return WindowText(ControlById(const_cast<CDlgBatchAssign*>(this), id)).toStdString();
}

void CDlgBatchAssign::SetText(int id, const std::string& text) {
    SetWindowText(ControlById(this, id), QString::fromStdString(text));
}

void CDlgBatchAssign::ShowHint(const std::string& text, bool problem) {
    auto* hint = qobject_cast<CMyStatic*>(ControlById(this, kHint));
    hint->setStyleSheet(problem ? "color: rgb(255, 120, 120);" : "");
    hint->SetText(QString::fromStdString(text));
}

// The red border stays until the field is edited (the constructor's textEdited handler clears it).
// Focus and selection put the cursor on the fault.
void CDlgBatchAssign::MarkField(int id) {
    auto* field = qobject_cast<QLineEdit*>(ControlById(this, id));
    field->setStyleSheet("QLineEdit { border: 2px solid rgb(220, 40, 40); }");
    field->setFocus();
    field->selectAll();
}

void CDlgBatchAssign::SetChosen(std::vector<ChosenDevice> chosen,
                                std::vector<std::string> listedAddresses) {
    m_chosen = std::move(chosen);
    m_listed = std::move(listedAddresses);
    // States are reset and old targets dropped, so an earlier pass's rows do not carry over.
    // m_states must be as long as m_chosen, because UpdatePreview reads it once per chosen device.
    m_states.assign(m_chosen.size(), {});
    m_targets.clear();
    FillDefaults();
    UpdatePreview();
}

void CDlgBatchAssign::FillDefaults() {
    if (!Text(kMask).empty() && !Text(kStart).empty()) return;  // the user's entries stay
    const std::string local = m_services.pass.commands.localAddress
                                  ? m_services.pass.commands.localAddress()
                                  : std::string();
    std::string mask, gateway;
    // The adapter holding the PC's local address gives the mask and its first gateway. There is no
    // break, so with several matches the last one wins.
    for (const AdapterInfo& adapter : m_services.readAdapters())
        for (const AdapterAddress& address : adapter.addresses)
            if (address.address == local) {
                mask = address.mask;
                gateway = adapter.gateways.empty() ? "" : adapter.gateways.front();
            }
    if (mask.empty()) return;  // no subnet of the PC to propose: the user types one
    // SuggestBatchStart may give no start; the field is then left empty for the user.
    const std::optional<std::string> start =
        SuggestBatchStart(local, mask, m_listed, gateway, m_chosen.size());
    SetText(kStart, start.value_or(""));
    SetText(kMask, mask);
    SetText(kGateway, gateway);
    // Number and account are filled only when empty. Start, mask and gateway are overwritten
    // whenever this gets past the first check.
    if (Text(kFirstNumber).empty()) SetText(kFirstNumber, "1");
    if (Text(kUser).empty()) {
        const CameraAccount account = DefaultCameraAccount();
        SetText(kUser, account.user);
        SetText(kPassword, account.password);
    }
}

BatchRequest CDlgBatchAssign::Request() const {
    BatchRequest request;
    // Cameras go in m_chosen's order; the page pairs m_plan[i] with m_chosen[i] and list row i by
    // index.
    for (const ChosenDevice& device : m_chosen)
        request.cameras.push_back({PlanId(device), FieldText(device.record.ip)});
    request.start = Text(kStart);
    request.mask = Text(kMask);
    request.gateway = Text(kGateway);
    request.port = Text(kPort);
    request.namePattern = Text(kName);
    // An unusable first number falls back to 1 here. UpdatePreview and StartPass report it
    // separately through FirstNumberProblem.
    request.firstNumber = ParseFirstNumber(Text(kFirstNumber)).value_or(1);
    request.inUse = m_listed;
    // The PC's own address joins the request only when the service gives one and it parses.
    if (m_services.pass.commands.localAddress)
        if (const auto pc = ParseAddressText(m_services.pass.commands.localAddress()))
            request.pcAddresses.push_back(*pc);
    return request;
}

std::optional<std::string> CDlgBatchAssign::FirstNumberProblem() const {
    // The first number matters only with a name pattern. When the name field is empty, any text in
    // the number field passes.
    if (Text(kName).empty() || ParseFirstNumber(Text(kFirstNumber))) return std::nullopt;
    return Translated("First number: give a whole number from 0 to 999999.");
}

void CDlgBatchAssign::UpdatePreview() {
    BatchPlan plan = PlanBatch(Request());
    // A bad first number swaps the plan for an empty one that carries the problem as its refusal,
    // so no row shows new settings.
    if (const auto problem = FirstNumberProblem()) plan = {{}, *problem};
    m_plan = plan.settings;
    // The list is rebuilt from scratch. Row i is m_chosen[i], with the new columns filled only
    // where the plan reaches that row.
    m_list->DeleteAllItems();
    for (std::size_t i = 0; i < m_chosen.size(); ++i) {
        const int row = m_list->InsertItem(static_cast<int>(i),
                                           QString::fromStdString(DeviceName(m_chosen[i])));
        m_list->SetItemText(row, kNowColumn,
                            QString::fromStdString(FieldText(m_chosen[i].record.ip)));
        if (i < m_plan.size()) {
            m_list->SetItemText(row, kNewColumn, QString::fromStdString(m_plan[i].ip));
            m_list->SetItemText(row, kNewNameColumn, QString::fromStdString(m_plan[i].name));
        }
        // The kept state is redrawn so that a rebuild does not wipe a pass's results off the rows.
        ShowRow(i, m_states[i]);
    }
    if (!plan.refusal.empty()) {
        ShowHint(Sentence(plan.refusal), true);
        return;
    }
    // %1 takes the number of chosen devices, e.g. 12 for twelve chosen rows.
    ShowHint(QString::fromStdString(
                 Translated("Next sends these settings to the %1 cameras, one after another."))
                 .arg(m_chosen.size())
                 .toStdString());
}

void CDlgBatchAssign::ShowRow(std::size_t row, const BatchRowStatus& status) {
    const int r = static_cast<int>(row);
    m_list->SetItemText(r, kStateColumn, QString::fromStdString(StateText(status)));
    m_list->SetItemMark(r, StateColour(status.state), QString::fromStdString(StateText(status)));
}

bool CDlgBatchAssign::StartPass() {
    // Nothing starts while a pass runs or with nothing chosen. Each later check shows a box, marks
    // the field at fault where there is one, and returns false with nothing sent.
    if (m_bRunning || m_chosen.empty()) return false;
    const auto box = [this](const std::string& text, MessageBoxButtons buttons) {
        return ShowMessageBox(window(), text, Translated("Installation Wizard"), buttons);
    };
    if (Text(kUser).empty()) {
        box(Translated("Give the user name of the cameras' account."), MessageBoxButtons::Ok);
        MarkField(kUser);
        return false;
    }
    std::string shared;
    // Ids whose device answered from more than one MAC are gathered comma-separated; any such id
    // refuses the whole pass.
    for (const ChosenDevice& device : m_chosen)
        if (device.macs.size() > 1) shared += (shared.empty() ? "" : ", ") + PlanId(device);
    if (!shared.empty()) {
        box(Translated("More than one device answers to this id:") + " " + shared + "\n" +
                Translated("Each of them would take the settings: give them their addresses "
                           "one by one."),
            MessageBoxButtons::Ok);
        return false;
    }
    if (const auto problem = FirstNumberProblem()) {
        box(*problem, MessageBoxButtons::Ok);
        MarkField(kFirstNumber);
        return false;
    }
    // Addresses that answer an echo now are held by devices the list did not show.
    const BatchPlan plan = PlanAroundOccupied(Request(), OccupancyEchoOf(m_services.pass.commands));
    // A refusal here points to the start address as the field to change.
    if (!plan.refusal.empty()) {
        box(Sentence(plan.refusal), MessageBoxButtons::Ok);
        MarkField(kStart);
        return false;
    }
    m_plan = plan.settings;
    UpdatePreview();
    const QString question =
        QString::fromStdString(
            Translated("Send the new network settings to %1 cameras?") + "\n" +
            Translated("They are changed one after another, and each may restart. Stop ends the "
                       "pass after the camera in progress."))
            .arg(m_plan.size());
    if (box(question.toStdString(), MessageBoxButtons::OkCancel) != kMessageBoxOk) return false;

    m_targets.clear();
    // Each target pairs a planned setting with the device's current record and ONVIF data; the
    // worker later gets its own copy of this vector.
    for (std::size_t i = 0; i < m_plan.size(); ++i)
        m_targets.push_back({m_plan[i], m_chosen[i].record, m_chosen[i].onvif});
    // States are sized to the targets, so event drops row updates beyond them.
    m_states.assign(m_targets.size(), {});
    for (std::size_t i = 0; i < m_states.size(); ++i) ShowRow(i, m_states[i]);
    for (int id : {kStart, kMask, kGateway, kPort, kName, kFirstNumber, kUser, kPassword})
        ControlById(this, id)->setEnabled(false);
    m_stopButton->setEnabled(true);
    m_stopButton->show();
    m_stopButton->setFocus();
    m_bRunning = true;
    // m_stop is cleared just before the worker starts, so a Stop from an earlier pass does not end
    // this one at once.
    m_stop = false;

    BatchPassOptions options{.broadcast = m_hBroadcastChannel,
                             .multicast = m_hMulticastChannel,
                             .user = Text(kUser),
                             .password = Text(kPassword),
                             .batch = NewBatchId()};
    // This runs on the worker thread, so the box is queued to the page's own thread instead of
    // being shown from there.
    options.onChangeLogFailure = [this](const std::string& error) {
        // Said once, on the user-interface thread; the pass goes on.
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                ShowMessageBox(window(),
                               Translated("The change log could not be written; the settings go "
                                          "out all the same.") +
                                   "\n" + error,
                               Translated("Installation Wizard"), MessageBoxButtons::Ok);
            },
            Qt::QueuedConnection);
    };
    BatchPassServices services = m_services.pass;
    // targets, services and options are captured by copy. m_stop and this are shared with the
    // page, which is why OnDestroy joins the thread.
    m_worker = std::thread([this, targets = m_targets, services, options] {
        // What the search at the end heard: the rows' records for a pass after this one.
        auto heard = std::make_unique<std::vector<DeviceRecord>>();
        // verifySearch is wrapped so that each record the final search reports is also kept in
        // heard, before the pass's own callback sees it.
        BatchPassServices watched = services;
        watched.verifySearch = [&](std::chrono::milliseconds limit, const std::atomic<bool>& stop,
                                   const auto& seen) {
            services.verifySearch(limit, stop,
                                  [&](const DeviceRecord* record, const OnvifDevice* onvif) {
                                      if (record) heard->push_back(*record);
                                      return seen(record, onvif);
                                  });
        };
        RunBatchPass(
            targets, watched, options,
            [this](std::size_t row, const BatchRowStatus& status) {
                // Each row update is posted with its own payload, so rows change only on the
                // page's thread.
                PostPrivateMessage(this, WM_BATCH_ROW,
                                   std::make_unique<RowUpdate>(RowUpdate{row, status}));
            },
            m_stop);
        // heard goes as the end message's payload. It is posted after every row update of the
        // pass.
        PostPrivateMessage(this, WM_BATCH_END, std::move(heard));
    });
    return true;
}

void CDlgBatchAssign::OnStop() {
    // The pass reads m_stop. The button is disabled so that a second click does nothing more, and
    // the hint turns to the stopping text if a camera is being sent.
    m_stop = true;
    m_stopButton->setEnabled(false);
    ShowProgress();
}

bool CDlgBatchAssign::event(QEvent* e) {
    if (e->type() == WM_BATCH_ROW) {
        if (const RowUpdate* update = static_cast<PrivateMessageEvent&>(*e).Payload<RowUpdate>();
            update && update->row < m_states.size()) {
            m_states[update->row] = update->status;
            ShowRow(update->row, update->status);
            ShowProgress();
        }
        return true;
    }
    if (e->type() == WM_BATCH_END) {
        auto heard = static_cast<PrivateMessageEvent&>(*e).TakePayload<std::vector<DeviceRecord>>();
        if (m_worker.joinable()) m_worker.join();  // it has handed over its end
        // A missing payload counts as nothing heard.
        OnPassEnded(heard ? *heard : std::vector<DeviceRecord>{});
        return true;
    }
    return CWizardPage::event(e);
}

void CDlgBatchAssign::ShowProgress() {
    // The first row still sending names the camera, e.g. index 2 of 5 states reads "camera 3 of
    // 5".
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        if (m_states[i].state != BatchRowState::kSending) continue;
        ShowHint(m_stop ? Translated("Stopping after the camera in progress...")
                        : QString::fromStdString(Translated("Sending to camera %1 of %2..."))
                              .arg(i + 1)
                              .arg(m_states.size())
                              .toStdString());
        return;
    }
    // Past the last camera sent: the search at the end looks for those sent.
    const bool looking =
        std::any_of(m_states.begin(), m_states.end(), [](const BatchRowStatus& status) {
            return status.state == BatchRowState::kReplied ||
                   status.state == BatchRowState::kNoReply;
        });
    // The limit shown is BatchPassOptions' default verifyLimit in whole seconds; StartPass's
    // options leave that field at its default.
    if (looking)
        ShowHint(QString::fromStdString(Translated("Looking for the cameras at their new "
                                                   "addresses (at most %1 s)..."))
                     .arg(BatchPassOptions{}.verifyLimit.count() / 1000)
                     .toStdString());
}

void CDlgBatchAssign::OnPassEnded(const std::vector<DeviceRecord>& heard) {
    // Fields come back so that the next pass can be planned.
    m_bRunning = false;
    m_stopButton->hide();
    for (int id : {kStart, kMask, kGateway, kPort, kName, kFirstNumber, kUser, kPassword})
        ControlById(this, id)->setEnabled(true);
    // A pass after this one starts from what the cameras showed at its end.
    for (const DeviceRecord& record : heard)
        for (ChosenDevice& device : m_chosen)
            if (device.onvif.endpoint.empty() &&
                FieldText(device.record.id) == FieldText(record.id))
                device.record = record;
    std::vector<BatchCameraOutcome> outcomes;
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        const BatchTarget& target = m_targets[i];
        // The port is the plan's when set. Otherwise a device of its own gives the record's port
        // and an ONVIF device its own port, e.g. empty plan port, endpoint set, port 8080 gives
        // "8080".
        const std::string port = !target.setting.port.empty() ? target.setting.port
                                 : target.onvif.endpoint.empty()
                                     ? FieldText(target.before.port)
                                     : std::to_string(target.onvif.port);
        const bool done = EndsDone(m_states[i].state);
        // A camera that did not take its plan is where the search last saw it.
        outcomes.push_back({.name = DeviceName(m_chosen[i]),
                            .id = PlanId(m_chosen[i]),
                            .address = done ? target.setting.ip : FieldText(m_chosen[i].record.ip),
                            .port = static_cast<int>(ParseDecimal(port)),
                            .done = done,
                            .outcome = StateText(m_states[i])});
    }
    // Rows are rebuilt from the updated records, so the Now column shows the addresses the final
    // search heard.
    UpdatePreview();
    // The frame gets one outcome per target, in row order. Without a frame the outcomes are
    // dropped.
    if (CWizardFrame* frame = FindWizardFrame(this)) frame->BatchPassEnded(std::move(outcomes));
}
