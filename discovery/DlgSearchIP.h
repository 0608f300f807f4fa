#pragma once
// The device list page (template 130): the cameras that the device search finds, one row each,
// marked with what the list knows of them (device_flags.h). The user chooses the network card,
// searches again, sorts by address, chooses a camera for the next page (or several, with Ctrl- and
// Shift-click, Shift and the arrows, Ctrl+A, for a pass over them all), opens a camera's web
// page, copies a camera's UID and saves the list as CSV (row menu, Ctrl+S). After the cameras come
// the ONVIF devices that WS-Discovery finds on the chosen card, marked violet; a camera that is
// also one is a single row, marked so unless a flag's colour says more (onvif_merge.h).

#include <QPoint>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "discovery/device_flags.h"
#include "discovery/device_list_csv.h"
#include "discovery/device_search.h"
#include "discovery/device_table.h"
#include "discovery/onvif_merge.h"
#include "onvif/onvif_watch.h"
#include "pages/wizard_frame.h"
#include "pages/wizard_page.h"

class AdapterSource;
class CMyListCtrl;
class QComboBox;
class ThreadHandle;

// The list's column widths for a "SCALE" setting in percent. A scale below 100, a missing one
// included, counts as 100, as for the frame's own size, so no column can vanish.
std::vector<int> DeviceListColumnWidths(int scalePercent);

// How the page opens its WS-Discovery watch on the chosen adapter's address; `onChange` runs on
// the watch's own thread. Nothing when no watch could be opened.
using OnvifOpener = std::function<std::unique_ptr<OnvifWatch>(const std::string& adapterAddress,
                                                              std::function<void()> onChange)>;

class CDlgSearchIP : public CWizardPage,
                     public IDeviceListPage,
                     private DeviceRows,
                     private SearchHost {
    Q_OBJECT
public:
    // The page of the program: the real search library and the system's adapters.
    explicit CDlgSearchIP(QWidget* parent);
    CDlgSearchIP(QWidget* parent, SearchLibrary& library, const AdapterSource& adapters);
    ~CDlgSearchIP() override;

    // Empties the table, stops a running search and waits for it, then starts a new one.
    void StartSearch();
    void SortDevices();
    // `row` chosen, by a click, the keys or again after the rows were built anew (-1: none):
    // its camera goes to the frame and Next follows. Of several chosen rows, the current one.
    void SelectDevice(int row);
    // Next on an ONVIF device alone explains where its settings change and stays here; several
    // chosen devices go on to their pass, which tells of each one it cannot reach.
    bool MayGoToSettings() override;
    std::vector<ChosenDevice> ChosenDevices() override;
    std::vector<std::string> ListedAddresses() override;
    // Empties the table and stops the search; the frame closes the channels afterwards.
    void OnDestroy() override;
    // Where the page looks for ONVIF devices: the program's page watches the group through the
    // chosen adapter; a page built with fakes looks for none unless a test gives one here.
    void SetOnvifOpener(OnvifOpener opener) { m_onvifOpener = std::move(opener); }

    DeviceSearch m_search;
    DeviceTable m_table;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // DeviceRows
    void InsertRow(int index, const DeviceRecord& record) override;
    void SetRowFlags(int row, DeviceFlags flags) override;
    void DeleteAllRows() override;
    // SearchHost
    void HandOverChannels(VeskorHandle multicast, VeskorHandle broadcast) override;
    std::string ChosenAdapterText() override { return m_strChosenAdapter; }
    void ReportOpenFailure() override;
    void PostFoundRecord(SearchChannel channel, std::unique_ptr<DeviceRecord> copy) override;
    void ReportSearchEnd(const SearchFacts& facts) override;

    void SetupList();
    void FillAdapterBox(const AdapterSource& adapters);
    // What the PC must do to reach `device` when it is on none of its subnets; empty when it is.
    QString WhyOutOfReach(const OnvifDevice& device) const;
    void TakeFoundRecords();
    void OpenWebPage(int row);
    // The row menu of `row` (-1: none) at `at`, in screen coordinates.
    void ShowRowMenu(int row, const QPoint& at);
    // Copies `column` of the menu's row (an ONVIF device's endpoint for the UID).
    void CopyCell(int column);
    // Every listed device in row order, as the CSV file has it.
    std::vector<DeviceListRow> ListedRows() const;
    // Saves the list as CSV where the user chooses; the hint line or a box says how it went.
    void SaveListAsCsv();
    // What identifies a row's device across searches: its camera id or ONVIF endpoint.
    std::string RowKey(int row) const;
    // The device on `row` as the next pages take it; nothing for no row.
    std::optional<ChosenDevice> DeviceOfRow(int row) const;
    void OnSelectionChanged();
    // Selects the rows of the chosen devices again where they are listed and not selected.
    void ReselectChosen();
    // Selects `row` again for a device chosen before, leaving the chosen devices as they are.
    void ReselectRow(int row);
    void EnableNext(bool enable);
    void StopSearch();
    // Recomputes every row's flags and marks the rows whose flags changed; the chosen camera's
    // MAC addresses go to the frame, and the hint line follows the selected row.
    // Every row's flags from the table, after the rows were built anew.
    void UpdateFlags();
    // The chosen device's MAC addresses as the table knows them now, and the hint line.
    void FollowChosenDevice();
    void ShowSelectedRowHint();
    // Replaces the hint line's text (its own text is kept for RestoreHint).
    void ShowHint(const QString& text, const QString& toolTip);
    // The hint line says why search `run` found nothing, unless it found something meanwhile
    // or a newer search started; the next search or a camera found gives the hint back.
    void ShowWhyNothingFound(int run, const SearchFacts& facts);
    void RestoreHint();
    // ONVIF devices: a watch on the chosen adapter from each search's start until the page is
    // hidden; every change of what it heard, and every camera found, updates the rows.
    void WatchOnvif();
    void StopOnvifWatch();
    void UpdateOnvifRows();
    // Rebuilds every row in table order (a row can be taken out only so).
    void RebuildRows();
    // `neighbours`: the PC's neighbour table, for the row's MAC address.
    void AppendOnvifRow(int index, const OnvifDevice& device, const NeighbourTable& neighbours);
    // A camera's row mark: its flags' colour, else violet when it is also an ONVIF device; the
    // tooltip explains both.
    void MarkCameraRow(int row);
    // The ONVIF device alone on `row`, or null for a camera's row or none.
    const OnvifDevice* OnvifRow(int row) const;

    CWizardFrame* m_pFrame;
    CMyListCtrl* m_list = nullptr;
    QComboBox* m_adapterBox = nullptr;
    ThreadHandle* m_hSearchThread = nullptr;
    // True while the page waits for a stopped search to end; events are served meanwhile.
    bool m_bStopping = false;
    // The network card chosen when the search started; read by the search thread.
    std::string m_strChosenAdapter;
    // Counts the searches started, so that a late word on an older one is not shown; read by
    // the search thread.
    int m_nSearchRun = 0;
    // The hint line's own text while it says why nothing was found.
    std::optional<QString> m_usualHint;
    // The row of the last right click on a row; -1 at start and after one below the rows.
    int m_nContextRow = -1;
    // The devices the user chose (RowKey), kept across Refresh, Sort, Back and new answers;
    // the user's own change of the selection makes them the rows selected then.
    std::set<std::string> m_chosenKeys;
    // True while rows are taken away to be built anew, or selected again for a chosen device.
    bool m_bRebuildingRows = false;
    // True while a row goes in among the others: the list may report its selection as changed
    // before its rows moved, though the user's choice is the same.
    bool m_bInsertingRow = false;
    bool m_bReselecting = false;
    // From a search's start until its end is reported.
    bool m_bSearching = false;
    // The flags each row is marked with, in row order.
    std::vector<DeviceFlags> m_rowFlags;

    // Records found by the library threads, waiting for the user-interface thread. One
    // message is in flight while the queue is not empty, so a flood of answers costs one
    // message per batch and leaves room for painting and input between batches.
    std::mutex m_foundMutex;
    std::vector<std::unique_ptr<DeviceRecord>> m_found;

    OnvifOpener m_onvifOpener;
    // The watch, probed by the search thread beside its own probes.
    std::mutex m_onvifMutex;
    std::unique_ptr<OnvifWatch> m_onvifWatch;
    // One update of the rows in flight at a time, however many changes the watch reports.
    std::atomic<bool> m_bOnvifUpdatePosted{false};
    // What the rows show: the source of each camera's row, in row order, and the ONVIF devices
    // alone in the rows after the cameras'.
    std::vector<DeviceSource> m_rowSources;
    // The ONVIF endpoint of each camera's row, in row order; empty where it is none.
    std::vector<std::string> m_rowEndpoints;
    std::vector<OnvifDevice> m_onvifRows;
    // The PC's adapters as read for the adapter box: whether an ONVIF row is within reach.
    std::vector<AdapterInfo> m_adapterInfo;
};
