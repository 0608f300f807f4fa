#include "discovery/DlgSearchIP.h"

#include <QColor>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/settings.h"
#include "base/text_codec.h"
#include "base/text_field.h"
#include "controls/MyListCtrl.h"
#include "controls/XPGroupBox.h"
#include "controls/xSkinButton.h"
#include "discovery/change_records.h"
#include "net/address_text.h"
#include "net/neighbour_table.h"
#include "net/system_sources.h"
#include "net/temporary_address.h"
#include "onvif/onvif_target.h"
#include "platform/combo_items.h"
#include "platform/desktop.h"
#include "platform/handover.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/thread_handle.h"
#include "platform/window_text.h"

namespace {

constexpr int kTemplateId = 130;
constexpr int kRefreshButton = 1003;
constexpr int kDeviceList = 1004;
constexpr int kSortButton = 1005;
constexpr int kHint = 1014;
constexpr int kGroupBox = 1015;
constexpr int kAdapterBox = 1045;
constexpr int kAdapterLabel = 1046;

constexpr int kAllEdges = LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM;
constexpr LayoutEntry kLayout[] = {
    {kGroupBox, kAllEdges},
    {kHint, LAYOUT_LEFT | LAYOUT_BOTTOM},
    {kRefreshButton, LAYOUT_TOP | LAYOUT_RIGHT},
    {kSortButton, LAYOUT_TOP | LAYOUT_RIGHT},
    {kDeviceList, kAllEdges},
    {kAdapterLabel, LAYOUT_LEFT | LAYOUT_TOP},
    {kAdapterBox, LAYOUT_LEFT | LAYOUT_TOP},
};

// The list's columns: titles shown as they are, never looked up.
struct Column {
    const char* title;
    int width;  // before scaling
};
constexpr Column kColumns[] = {{"NO", 30},           {"IP Address", 145}, {"Name", 80},
                               {"MAC Address", 160}, {"UID", 160},        {"Version", 160},
                               {"port", 55}};
constexpr int kAddressColumn = 1;
constexpr int kUidColumn = 4;

constexpr std::size_t kNameBytes = 41;
const QColor kListGrey(69, 69, 69);

// At most this many found records are taken into the table per message, so that painting and
// input get their turn during a flood of answers.
constexpr std::size_t kFoundBatch = 200;

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// What each flag means to the user, one line each (looked up, so it can be translated).
const char* FlagExplanation(DeviceFlag flag) {
    switch (flag) {
        case kFlagAddressConflict:
            return TextKey("Address conflict: another device answers at this address.");
        case kFlagSharedId:
            return TextKey("Shared id: more than one device answers to this id.");
        case kFlagOtherSubnet:
            return TextKey("Other subnet: Next gives it an address the PC can reach.");
        case kFlagDhcp:
            return TextKey("DHCP: the camera takes its address from a DHCP server.");
    }
    return "";
}

QStringList FlagLines(DeviceFlags flags) {
    QStringList lines;
    for (DeviceFlag flag : kDeviceFlagOrder)
        if (flags & flag) lines << Text(LookupText(FlagExplanation(flag)));
    return lines;
}

// The mark of a row: amber where another device is in the way, light blue for a camera the PC
// cannot reach, light green for DHCP alone; each stays readable on the list's grey.
QColor FlagMark(DeviceFlags flags) {
    if (flags & (kFlagAddressConflict | kFlagSharedId)) return QColor(255, 184, 77);
    if (flags & kFlagOtherSubnet) return QColor(128, 200, 255);
    if (flags & kFlagDhcp) return QColor(150, 220, 150);
    return {};
}

// The mark of a device that speaks ONVIF, violet, unless a flag's colour says more.
const QColor kOnvifMark(200, 150, 255);
// What the hint line's tooltip says of an ONVIF device alone.
constexpr const char* kOnvifSettingsHere = TextKey(
    "This device answers ONVIF discovery, not the search of this wizard: Next reads and changes "
    "its network settings through its ONVIF device service, with the account you give there.");
// What Next says of one that gives no device service the wizard can reach.
constexpr const char* kOnvifNoService = TextKey(
    "This device names no ONVIF device service at an IPv4 address, so the wizard cannot change "
    "its settings. Double-click its row to open its own web page and change them there.");

// What the hint line, its tooltip and Next say of an ONVIF device on none of the PC's subnets.
constexpr const char* kOutOfReachHint =
    TextKey("The PC cannot reach this device: it is on none of the PC's subnets.");
constexpr const char* kOutOfReach = TextKey(
    "The PC cannot reach %1: it is on none of the PC's subnets, so the wizard cannot read or "
    "change its settings. Give the PC the free address %2 in the device's subnet for a while (a "
    "/24 around the device is assumed) with '%3', and remove it afterwards with '%4'.");
constexpr const char* kOutOfReachNoProposal = TextKey(
    "The PC cannot reach %1: it is on none of the PC's subnets, so the wizard cannot read or "
    "change its settings. Give the PC an address in the device's subnet for a while.");

// What the hint line says while several rows are chosen.
constexpr const char* kSeveralChosen =
    TextKey("%1 devices chosen: Next gives them their addresses in one pass.");

const char* SourceExplanation(DeviceSource source) {
    switch (source) {
        case DeviceSource::kBoth:
            return TextKey("Also an ONVIF device: it answers WS-Discovery too.");
        case DeviceSource::kOnvif:
            return TextKey(
                "ONVIF device: it answers WS-Discovery, not this wizard's search; Next changes its "
                "network settings through its ONVIF device service.");
        case DeviceSource::kVeskor:
            break;
    }
    return "";
}

bool SameRows(const std::vector<OnvifDevice>& a, const std::vector<OnvifDevice>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const OnvifDevice& x, const OnvifDevice& y) {
                          return x.endpoint == y.endpoint && x.host == y.host && x.port == y.port &&
                                 x.scopes == y.scopes;
                      });
}

}  // namespace

std::vector<int> DeviceListColumnWidths(int scalePercent) {
    // The factor is the scale less a tenth: 0.9 at 100, 1.4 at 150, kept in single precision.
    const float scale = static_cast<float>(std::max(scalePercent, 100)) / 100.0f;
    const float factor = static_cast<float>(scale - 0.1);
    std::vector<int> widths;
    for (const Column& column : kColumns)
        widths.push_back(static_cast<int>(static_cast<float>(column.width * factor)));
    return widths;
}

CDlgSearchIP::CDlgSearchIP(QWidget* parent)
    : CDlgSearchIP(parent, VeskorSearchLibrary(), SystemAdapterSource()) {
    m_onvifOpener = [](const std::string& address, std::function<void()> onChange) {
        std::string error;
        return OpenOnvifWatch(address, std::move(onChange), error);
    };
}

CDlgSearchIP::CDlgSearchIP(QWidget* parent, SearchLibrary& library, const AdapterSource& adapters)
    : CWizardPage(parent, kTemplateId, kLayout, ListControls),
      m_search(library, *this),
      m_table(*this),
      m_pFrame(FindWizardFrame(this)) {
    m_list = qobject_cast<CMyListCtrl*>(ControlById(this, kDeviceList));
    m_adapterBox = qobject_cast<QComboBox*>(ControlById(this, kAdapterBox));
    SetupList();
    UseTiledBackground();
    StyleGroupBox(qobject_cast<CXPGroupBox*>(ControlById(this, kGroupBox)));
    for (int id : {kRefreshButton, kSortButton}) {
        auto* button = qobject_cast<CxSkinButton*>(ControlById(this, id));
        button->ApplySkinInPlace(138);
        connect(button, &QAbstractButton::clicked, this,
                id == kRefreshButton ? &CDlgSearchIP::StartSearch : &CDlgSearchIP::SortDevices);
    }
    SetWindowText(ControlById(this, kSortButton), Text(LookupText("Sort")));
    SetWindowText(ControlById(this, kAdapterLabel), Text(LookupText("Network Card")));
    FillAdapterBox(adapters);
    m_table.SetPcAddresses(PcAddresses(m_search.m_adapters));
    m_search.m_nInterval = ParseDecimal(ReadSetting("INTERVAL"));
    m_search.m_nMaxTimes = ParseDecimal(ReadSetting("MAX_TIMES"));
    m_adapterBox->setCurrentIndex(m_adapterBox->count() > 0 ? 0 : -1);
    m_search.m_probeAlongside = [this] {
        std::lock_guard lock(m_onvifMutex);
        if (m_onvifWatch) m_onvifWatch->Probe();
    };
    hide();  // created hidden: showing the page is what starts a search
}

CDlgSearchIP::~CDlgSearchIP() {
    StopOnvifWatch();
    StopSearch();
}

void CDlgSearchIP::SetupList() {
    m_list->SetExtendedStyle(CMyListCtrl::kGridLines | CMyListCtrl::kFullRowSelect);
    m_list->SetExtendedSelection(true);
    m_list->SetRowNumbers(true);
    const std::vector<int> widths = DeviceListColumnWidths(ParseDecimal(ReadSetting("SCALE")));
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        m_list->InsertColumn(i, kColumns[i].title, Qt::AlignHCenter, widths[i]);
    m_list->SetBkColor(kListGrey);
    m_list->SetTextBkColor(kListGrey);
    m_list->SetTextColor(Qt::white);
    // A plain click below the rows chooses nothing (with Ctrl or Shift held it leaves the choice
    // alone); any other choice comes as a selection.
    connect(m_list, &CMyListCtrl::ItemClicked, this, [this](int row) {
        const bool adding =
            QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
        if (row == -1 && !adding) m_list->SetSelectionMark(-1);
    });
    connect(m_list, &CMyListCtrl::ItemDoubleClicked, this, &CDlgSearchIP::OpenWebPage);
    connect(m_list, &CMyListCtrl::ItemRightClicked, this,
            [this](int row) { ShowRowMenu(row, QCursor::pos()); });
    connect(m_list, &CMyListCtrl::ItemMenuKey, this, &CDlgSearchIP::ShowRowMenu);
    // Ctrl+S saves the list wherever the focus is in the wizard while this page shows.
    auto* save = new QShortcut(QKeySequence::Save, this);
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, this, &CDlgSearchIP::SaveListAsCsv);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CDlgSearchIP::OnSelectionChanged);
}

std::string CDlgSearchIP::RowKey(int row) const {
    if (const OnvifDevice* device = OnvifRow(row)) return "onvif " + device->endpoint;
    const DeviceRecord* record = m_table.Entry(row);
    return record ? "id " + DeviceId(*record) : std::string();
}

std::optional<ChosenDevice> CDlgSearchIP::DeviceOfRow(int row) const {
    // An ONVIF device alone goes on as the frame's ONVIF device, with its address, web port and
    // name in the frame's camera.
    if (const OnvifDevice* onvif = OnvifRow(row)) {
        ChosenDevice device;
        CopyToField(device.record.ip, onvif->host);
        CopyToField(device.record.port, std::to_string(onvif->port));
        CopyToField(device.record.name, onvif->name);
        device.onvif = *onvif;
        return device;
    }
    const DeviceRecord* record = m_table.Entry(row);
    if (!record) return std::nullopt;
    return ChosenDevice{*record, {}, m_table.Macs(row)};
}

void CDlgSearchIP::OnSelectionChanged() {
    if (m_bInsertingRow) return;
    // Rows taken away to be built anew, or selected again, keep the choice; the user's own
    // change makes it what is selected.
    if (!m_bRebuildingRows && !m_bReselecting) {
        m_chosenKeys.clear();
        for (int row : m_list->GetSelectedRows()) m_chosenKeys.insert(RowKey(row));
    }
    SelectDevice(m_list->GetSelectionMark());
    ShowSelectedRowHint();
}

void CDlgSearchIP::ReselectRow(int row) {
    m_bReselecting = true;
    m_list->AddToSelection(row);
    m_bReselecting = false;
}

void CDlgSearchIP::ReselectChosen() {
    if (m_chosenKeys.empty()) return;
    const std::vector<int> selected = m_list->GetSelectedRows();
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        if (m_chosenKeys.contains(RowKey(row)) &&
            !std::binary_search(selected.begin(), selected.end(), row))
            ReselectRow(row);
}

void CDlgSearchIP::FillAdapterBox(const AdapterSource& adapters) {
    // Read once: the table for the search, the list for the reach of ONVIF devices.
    m_adapterInfo = adapters.ReadAdapters().value_or(std::vector<AdapterInfo>{});
    FillAdapterTable(m_adapterInfo, m_search.m_adapters);
    for (const AdapterEntry& entry : m_search.m_adapters) {
        const std::string description = FieldText(entry.description);
        if (!description.empty()) AddComboItem(m_adapterBox, Text(description));
    }
}

void CDlgSearchIP::StartSearch() {
    // A Refresh while an earlier one still waits for the old search to stop: that earlier one
    // starts the new search as soon as the wait is over.
    if (m_bStopping) return;
    m_table.ClearDevices();
    StopSearch();
    ++m_nSearchRun;
    m_bSearching = true;
    RestoreHint();
    // The search thread binds the card chosen now, if this search opens the channels.
    const int chosen = m_adapterBox->currentIndex();
    m_strChosenAdapter = chosen < 0 ? std::string() : m_adapterBox->itemText(chosen).toStdString();
    WatchOnvif();
    m_hSearchThread = StartThread([this] { m_search.RunSearch(); });
    if (!m_hSearchThread) {
        m_bSearching = false;
        RestoreHint();
    }
}

void CDlgSearchIP::StopSearch() {
    if (!m_hSearchThread) return;
    m_search.RequestStop();
    m_bStopping = true;
    WaitWithMessagePump(&m_hSearchThread, 1, kWaitInfinite);
    m_bStopping = false;
}

void CDlgSearchIP::SortDevices() {
    m_table.SortDevices();
    UpdateFlags();
    UpdateOnvifRows();
}

void CDlgSearchIP::SelectDevice(int row) {
    // Nothing chosen leaves the frame's choice as it was, with Next off. Rows built anew while
    // the page is hidden leave the frame's Next, another page's now, alone.
    if (!isVisible()) return;
    std::optional<ChosenDevice> device = DeviceOfRow(row);
    if (device && m_pFrame) {
        m_pFrame->m_device = device->record;
        m_pFrame->m_deviceMacs = std::move(device->macs);
        m_pFrame->m_onvifDevice = std::move(device->onvif);
    }
    EnableNext(device.has_value());
}

std::vector<ChosenDevice> CDlgSearchIP::ChosenDevices() {
    std::vector<ChosenDevice> chosen;
    for (int row : m_list->GetSelectedRows())
        if (std::optional<ChosenDevice> device = DeviceOfRow(row))
            chosen.push_back(std::move(*device));
    return chosen;
}

std::vector<std::string> CDlgSearchIP::ListedAddresses() {
    std::vector<std::string> addresses;
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        if (const std::optional<ChosenDevice> device = DeviceOfRow(row))
            if (std::string address = FieldText(device->record.ip); !address.empty())
                addresses.push_back(std::move(address));
    return addresses;
}

bool CDlgSearchIP::MayGoToSettings() {
    if (m_list->GetSelectedRows().size() > 1) return true;
    const OnvifDevice* onvif = OnvifRow(m_list->GetSelectionMark());
    if (!onvif) return true;
    // The settings page would only fail to read a device the PC cannot reach.
    if (const QString why = WhyOutOfReach(*onvif); !why.isEmpty()) {
        ShowMessageBox(nullptr, why.toStdString(), LookupText("Installation Wizard"),
                       MessageBoxButtons::Ok);
        return false;
    }
    for (const std::string& xaddr : onvif->xaddrs)
        if (ParseOnvifTarget(xaddr)) return true;
    ShowMessageBox(nullptr, LookupText(kOnvifNoService), LookupText("Installation Wizard"),
                   MessageBoxButtons::Ok);
    return false;
}

QString CDlgSearchIP::WhyOutOfReach(const OnvifDevice& device) const {
    const auto host = ParseAddressText(device.host);
    if (!host || OnPcSubnet(*host, m_adapterInfo)) return {};
    std::vector<std::uint32_t> seen;
    for (const OnvifDevice& row : m_onvifRows)
        if (const auto address = ParseAddressText(row.host)) seen.push_back(*address);
    for (std::size_t row = 0; row < m_table.Count(); ++row)
        if (const auto address =
                ParseAddressText(FieldText(m_table.Entry(static_cast<int>(row))->ip)))
            seen.push_back(*address);
    const auto proposal =
        ProposeTemporaryAddress(*host, m_adapterInfo, {}, seen, ReadNetworkManagerState);
    if (!proposal) return Text(LookupText(kOutOfReachNoProposal)).arg(Text(device.host));
    return Text(LookupText(kOutOfReach))
        .arg(Text(device.host), Text(proposal->address + "/" + std::to_string(proposal->prefix)),
             Text(proposal->add), Text(proposal->remove));
}

void CDlgSearchIP::UpdateFlags() {
    m_rowFlags.resize(m_table.Count(), 0);
    for (int row = 0; row < static_cast<int>(m_table.Count()); ++row)
        SetRowFlags(row, m_table.Flags(row));
    FollowChosenDevice();
}

void CDlgSearchIP::SetRowFlags(int row, DeviceFlags flags) {
    const auto at = static_cast<std::size_t>(row);
    if (at >= m_rowFlags.size()) m_rowFlags.resize(at + 1, 0);
    // A new row starts unmarked (0), so only rows with flags or changed ones are touched.
    if (flags == m_rowFlags[at]) return;
    m_rowFlags[at] = flags;
    MarkCameraRow(row);
}

void CDlgSearchIP::FollowChosenDevice() {
    // A clone that answers after the choice still makes the choice a shared id.
    if (m_pFrame && m_pFrame->m_device.id[0] != '\0') {
        if (const int row = m_table.Row(DeviceId(m_pFrame->m_device)); row >= 0)
            m_pFrame->m_deviceMacs = m_table.Macs(row);
    }
    ShowSelectedRowHint();
}

void CDlgSearchIP::ShowSelectedRowHint() {
    if (const std::size_t chosen = m_list->GetSelectedRows().size(); chosen > 1) {
        ShowHint(Text(LookupText(kSeveralChosen)).arg(chosen), {});
        return;
    }
    const int row = m_list->GetSelectionMark();
    if (const OnvifDevice* onvif = OnvifRow(row)) {
        if (const QString why = WhyOutOfReach(*onvif); !why.isEmpty()) {
            ShowHint(Text(LookupText(kOutOfReachHint)), why);
            return;
        }
        ShowHint(Text(LookupText("ONVIF device: Next changes it through its device service.")),
                 Text(LookupText(kOnvifSettingsHere)));
        return;
    }
    const DeviceFlags flags =
        row >= 0 && static_cast<std::size_t>(row) < m_rowFlags.size() ? m_rowFlags[row] : 0;
    if (flags == 0) {
        // The diagnosis of an empty search stays until a camera is found.
        if (m_table.Count() > 0) RestoreHint();
        return;
    }
    const QStringList lines = FlagLines(flags);
    ShowHint(lines.front(), lines.join('\n'));
}

void CDlgSearchIP::OnDestroy() {
    StopOnvifWatch();
    m_table.ClearDevices();
    StopSearch();
    CWizardPage::OnDestroy();
}

void CDlgSearchIP::EnableNext(bool enable) {
    if (m_pFrame) m_pFrame->EnableNext(enable);
}

void CDlgSearchIP::InsertRow(int index, const DeviceRecord& record) {
    m_bInsertingRow = true;
    m_list->InsertItem(index, {});
    m_bInsertingRow = false;
    const std::string texts[] = {FieldText(record.ip),      Utf8ToLocal(record.name, kNameBytes),
                                 FieldText(record.mac),     FieldText(record.uid),
                                 FieldText(record.version), FieldText(record.port)};
    for (int column = 1; column <= 6; ++column)
        m_list->SetItemText(index, column, Text(texts[column - 1]));
    // What the page notes of each row moves down with the rows; a new row starts unmarked, as
    // a camera that answered our search alone.
    const auto at = static_cast<std::size_t>(index);
    if (at <= m_rowFlags.size()) m_rowFlags.insert(m_rowFlags.begin() + index, 0);
    if (at < m_rowSources.size())
        m_rowSources.insert(m_rowSources.begin() + index, DeviceSource::kVeskor);
    if (at < m_rowEndpoints.size()) m_rowEndpoints.insert(m_rowEndpoints.begin() + index, {});
    if (m_chosenKeys.contains("id " + DeviceId(record))) ReselectRow(index);
}

void CDlgSearchIP::DeleteAllRows() {
    m_bRebuildingRows = true;
    m_list->DeleteAllItems();
    m_rowSources.clear();
    m_rowEndpoints.clear();
    m_onvifRows.clear();
    m_rowFlags.clear();  // the rows are built anew, unmarked
    // The list forgets its selection without a word: nothing is chosen until the chosen row
    // is back.
    SelectDevice(-1);
    m_bRebuildingRows = false;
}

void CDlgSearchIP::HandOverChannels(VeskorHandle multicast, VeskorHandle broadcast) {
    m_hMulticastChannel.store(multicast);
    m_hBroadcastChannel.store(broadcast);
    if (!m_pFrame) return;
    m_pFrame->SetChannel(broadcast, 1);
    m_pFrame->SetChannel(multicast, 0);
}

void CDlgSearchIP::ReportOpenFailure() {
    ShowMessageBox(nullptr, LookupText("Initialize search service failed!"),
                   LookupText("Installation Wizard"), MessageBoxButtons::Ok);
}

// The message is posted under the queue's lock, which the user-interface thread takes before
// it is done with the message: so the message is made before it is used and freed, also in
// the eyes of the thread checker, which cannot see inside the toolkit's own queue.
void CDlgSearchIP::PostFoundRecord(SearchChannel channel, std::unique_ptr<DeviceRecord> copy) {
    std::lock_guard lock(m_foundMutex);
    const bool first = m_found.empty();
    m_found.push_back(std::move(copy));
    if (first)
        PostPrivateMessage(this, channel == SearchChannel::kBroadcast ? WM_FOUND_BY_BROADCAST
                                                                      : WM_FOUND_BY_MULTICAST);
}

void CDlgSearchIP::ReportSearchEnd(const SearchFacts& facts) {
    // The page may be gone by the time the user-interface thread gets to it.
    PostToUiThread([page = QPointer<CDlgSearchIP>(this), run = m_nSearchRun, facts] {
        if (!page) return;
        if (run == page->m_nSearchRun) {
            page->m_bSearching = false;
            page->ShowSelectedRowHint();
            if (page->m_table.Count() == 0) page->RestoreHint();
        }
        // A camera listed with the settings an earlier change asked for confirms that change;
        // the settings page says when the log cannot be written.
        std::vector<DeviceRecord> found;
        for (int row = 0; row < static_cast<int>(page->m_table.Count()); ++row)
            if (const DeviceRecord* record = page->m_table.Entry(row)) found.push_back(*record);
        std::string error;
        ConfirmFoundChanges(found, "search", error);
        page->ShowWhyNothingFound(run, facts);
    });
}

void CDlgSearchIP::ShowWhyNothingFound(int run, const SearchFacts& facts) {
    if (run != m_nSearchRun || m_table.Count() > 0) return;
    {
        std::lock_guard lock(m_foundMutex);
        if (!m_found.empty()) return;
    }
    const SearchDiagnosis why = DiagnoseEmptySearch(facts, DiagnosisFront::kWizard);
    // The commands that mend it do not fit on the line.
    QString tip = Text(why.summary);
    for (const std::string& line : why.details) tip += "\n" + Text(line);
    ShowHint(Text(why.summary), tip);
}

void CDlgSearchIP::ShowHint(const QString& text, const QString& toolTip) {
    QWidget* hint = ControlById(this, kHint);
    if (!m_usualHint) m_usualHint = WindowText(hint);
    SetWindowText(hint, text);
    hint->setToolTip(toolTip);
}

void CDlgSearchIP::RestoreHint() {
    // While a search runs the line says so, not yet what to do with the list.
    if (m_bSearching) {
        ShowHint(Text(LookupText("Searching...")), {});
        return;
    }
    if (!m_usualHint) return;
    QWidget* hint = ControlById(this, kHint);
    SetWindowText(hint, *m_usualHint);
    hint->setToolTip({});
    m_usualHint.reset();
}

void CDlgSearchIP::TakeFoundRecords() {
    std::vector<std::unique_ptr<DeviceRecord>> batch;
    bool more;
    {
        std::lock_guard lock(m_foundMutex);
        const std::size_t n = std::min(m_found.size(), kFoundBatch);
        batch.assign(std::make_move_iterator(m_found.begin()),
                     std::make_move_iterator(m_found.begin() + n));
        m_found.erase(m_found.begin(), m_found.begin() + n);
        more = !m_found.empty();
    }
    m_table.AddDevices(std::move(batch));
    FollowChosenDevice();
    UpdateOnvifRows();
    if (more) PostPrivateMessage(this, WM_FOUND_BY_BROADCAST);
}

bool CDlgSearchIP::event(QEvent* e) {
    if (e->type() == WM_FOUND_BY_BROADCAST || e->type() == WM_FOUND_BY_MULTICAST) {
        TakeFoundRecords();
        return true;
    }
    return CWizardPage::event(e);
}

void CDlgSearchIP::OpenWebPage(int row) {
    if (const OnvifDevice* device = OnvifRow(row)) {
        // Host and port come from its XAddr, read as an IPv4 address and a port in 1-65535.
        if (device->host.empty()) return;
        OpenUrl("http://" + device->host + ":" + std::to_string(device->port) + "/");
        return;
    }
    const DeviceRecord* record = m_table.Entry(row);
    if (!record) return;
    // Address and port come from the camera: only a real address and a port in 1-65535 make
    // a link.
    const std::string ip = FieldText(record->ip);
    const std::optional<uint16_t> port = ParsePortText(FieldText(record->port));
    if (!ParseAddressText(ip) || !port) return;
    // The page that opens may be the other device's: the user decides.
    if (static_cast<std::size_t>(row) < m_rowFlags.size() &&
        (m_rowFlags[row] & kFlagAddressConflict) &&
        ShowMessageBox(
            nullptr,
            LookupText("Another device also answers at this address:") + " " + ip + "\n" +
                LookupText("The page that opens may be that device's. Open it anyway?"),
            LookupText("Installation Wizard"), MessageBoxButtons::OkCancel) != kMessageBoxOk)
        return;
    char url[128];
    std::snprintf(url, sizeof url, "http://%s:%u", ip.c_str(), unsigned{*port});
    OpenUrl(url);
}

void CDlgSearchIP::ShowRowMenu(int row, const QPoint& at) {
    m_nContextRow = row;
    if (row == -1) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(Text(LookupText("Copy address")), this, [this] { CopyCell(kAddressColumn); });
    menu->addAction(Text(LookupText("Copy UID")), this, [this] { CopyCell(kUidColumn); });
    menu->addAction(Text(LookupText("Open web page")), this, [this] {
        if (m_nContextRow >= 0) OpenWebPage(m_nContextRow);
    });
    menu->addSeparator();
    QAction* save = menu->addAction(Text(LookupText("Save list as CSV...")), this,
                                    &CDlgSearchIP::SaveListAsCsv);
    save->setShortcut(QKeySequence::Save);
    menu->popup(at);
}

void CDlgSearchIP::CopyCell(int column) {
    if (m_nContextRow < 0 || m_nContextRow >= m_list->GetItemCount()) return;
    // An ONVIF device's UID column holds its endpoint address.
    if (const OnvifDevice* device = OnvifRow(m_nContextRow); device && column == kUidColumn) {
        SetClipboardText(device->endpoint);
        return;
    }
    SetClipboardText(m_list->GetItemText(m_nContextRow, column).toStdString());
}

void CDlgSearchIP::showEvent(QShowEvent* e) {
    CWizardPage::showEvent(e);
    if (e->spontaneous()) return;  // the desktop showing the window again: no new search
    if (m_pFrame) {
        m_pFrame->m_device = DeviceRecord{};
        m_pFrame->m_deviceMacs.clear();
    }
    EnableNext(false);
    // The chosen camera is chosen again when the new search finds it.
    StartSearch();
    m_list->setFocus(Qt::TabFocusReason);
}

void CDlgSearchIP::hideEvent(QHideEvent* e) {
    CWizardPage::hideEvent(e);
    if (!e->spontaneous()) StopOnvifWatch();
}

void CDlgSearchIP::WatchOnvif() {
    StopOnvifWatch();
    if (!m_onvifOpener) return;
    const AdapterEntry& adapter = ChooseAdapter(m_search.m_adapters, m_strChosenAdapter);
    if (adapter.addressCount <= 0) return;
    // Runs on the watch's thread, which ends before the page goes (StopOnvifWatch).
    auto onChange = [this, page = QPointer<CDlgSearchIP>(this)] {
        if (m_bOnvifUpdatePosted.exchange(true)) return;
        PostToUiThread([page] {
            if (!page) return;
            page->m_bOnvifUpdatePosted = false;
            page->UpdateOnvifRows();
        });
    };
    auto watch = m_onvifOpener(FieldText(adapter.addressBlock.address[0]), std::move(onChange));
    std::lock_guard lock(m_onvifMutex);
    m_onvifWatch = std::move(watch);
}

void CDlgSearchIP::StopOnvifWatch() {
    std::unique_ptr<OnvifWatch> watch;
    {
        std::lock_guard lock(m_onvifMutex);
        watch = std::move(m_onvifWatch);
    }
    watch.reset();  // its thread ends here, outside the lock the search thread probes under
    if (!m_onvifRows.empty() || std::find(m_rowSources.begin(), m_rowSources.end(),
                                          DeviceSource::kBoth) != m_rowSources.end())
        RebuildRows();
}

const OnvifDevice* CDlgSearchIP::OnvifRow(int row) const {
    const int first = static_cast<int>(m_table.Count());
    if (row < first || row >= first + static_cast<int>(m_onvifRows.size())) return nullptr;
    return &m_onvifRows[static_cast<std::size_t>(row - first)];
}

void CDlgSearchIP::UpdateOnvifRows() {
    std::vector<OnvifDevice> heard;
    {
        std::lock_guard lock(m_onvifMutex);
        if (m_onvifWatch) heard = m_onvifWatch->Devices();
    }
    // Nothing heard over WS-Discovery and nothing of it listed: every row is a camera of our
    // search alone, and a big site's answers are spared the merge over the whole list.
    if (heard.empty() && m_onvifRows.empty() &&
        std::find(m_rowSources.begin(), m_rowSources.end(), DeviceSource::kBoth) ==
            m_rowSources.end()) {
        m_rowSources.assign(m_table.Count(), DeviceSource::kVeskor);
        m_rowEndpoints.assign(m_table.Count(), {});
        return;
    }
    std::vector<const DeviceRecord*> cameras;
    for (int row = 0; row < static_cast<int>(m_table.Count()); ++row)
        cameras.push_back(m_table.Entry(row));
    std::vector<DeviceSource> sources;
    std::vector<std::string> endpoints;
    std::vector<OnvifDevice> alone;
    const NeighbourTable neighbours = heard.empty() ? NeighbourTable{} : ReadNeighbourTable();
    for (const MergedRow& row : MergeDevices(cameras, heard, neighbours)) {
        if (row.camera >= 0) {
            sources.push_back(row.source);
            endpoints.push_back(row.onvif >= 0 ? heard[static_cast<std::size_t>(row.onvif)].endpoint
                                               : std::string());
        } else {
            alone.push_back(heard[static_cast<std::size_t>(row.onvif)]);
        }
    }
    // A row can be taken out only by building all anew: when an ONVIF device went away or
    // turned out to be one of our cameras.
    const std::size_t kept = m_onvifRows.size();
    if (alone.size() < kept ||
        !SameRows(m_onvifRows, std::vector<OnvifDevice>(alone.begin(), alone.begin() + kept)))
        RebuildRows();
    m_rowEndpoints = std::move(endpoints);
    const std::vector<DeviceSource> before = std::exchange(m_rowSources, std::move(sources));
    for (std::size_t row = 0; row < m_rowSources.size(); ++row) {
        // A new row starts unmarked, as a camera that answered our search alone.
        const DeviceSource was = row < before.size() ? before[row] : DeviceSource::kVeskor;
        if (m_rowSources[row] != was) MarkCameraRow(static_cast<int>(row));
    }
    const int first = static_cast<int>(m_table.Count());
    for (std::size_t i = m_onvifRows.size(); i < alone.size(); ++i)
        AppendOnvifRow(first + static_cast<int>(i), alone[i], neighbours);
    m_onvifRows = std::move(alone);
    // A chosen device that went away leaves nothing chosen for Next until it comes back.
    ReselectChosen();
    ShowSelectedRowHint();
}

void CDlgSearchIP::AppendOnvifRow(int index, const OnvifDevice& device,
                                  const NeighbourTable& neighbours) {
    m_list->InsertItem(index, {});
    const auto mac = neighbours.find(device.host);
    const std::string texts[] = {device.host,
                                 device.name,
                                 mac == neighbours.end() ? std::string() : mac->second,
                                 device.endpoint,
                                 device.hardware,
                                 device.port == 0 ? std::string() : std::to_string(device.port)};
    for (int column = 1; column <= 6; ++column)
        m_list->SetItemText(index, column, Text(texts[column - 1]));
    m_list->SetItemMark(index, kOnvifMark,
                        Text(LookupText(SourceExplanation(DeviceSource::kOnvif))));
}

void CDlgSearchIP::MarkCameraRow(int row) {
    const auto at = static_cast<std::size_t>(row);
    const DeviceFlags flags = at < m_rowFlags.size() ? m_rowFlags[at] : 0;
    const DeviceSource source = at < m_rowSources.size() ? m_rowSources[at] : DeviceSource::kVeskor;
    QStringList lines = FlagLines(flags);
    if (source == DeviceSource::kBoth) lines << Text(LookupText(SourceExplanation(source)));
    const QColor mark =
        flags != 0 ? FlagMark(flags) : (source == DeviceSource::kBoth ? kOnvifMark : QColor());
    m_list->SetItemMark(row, mark, lines.join('\n'));
}

void CDlgSearchIP::RebuildRows() {
    // A chosen camera stays chosen (InsertRow selects it again).
    DeleteAllRows();
    for (int row = 0; row < static_cast<int>(m_table.Count()); ++row)
        InsertRow(row, *m_table.Entry(row));
    UpdateFlags();
}

void CDlgSearchIP::keyPressEvent(QKeyEvent* e) {
    // No key ends a page: Escape and Enter are swallowed.
    switch (e->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            e->accept();
            return;
        default:
            QDialog::keyPressEvent(e);
    }
}
