// The device list page's CSV export: every listed device, as orvane-cli search --csv writes it,
// to a file the user names.

#include <QDate>
#include <QDir>
#include <QStandardPaths>

#include "base/settings.h"
#include "controls/MyListCtrl.h"
#include "discovery/DlgSearchIP.h"
#include "platform/message_box.h"
#include "platform/save_file.h"

namespace {

// The list control's MAC column, counted from zero; ListedRows reads the ONVIF rows' MAC addresses
// from it.
constexpr int kMacColumn = 3;

// Today's file in the user's documents folder (the home folder where there is none).
std::string SuggestedPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    // The file name carries today's date in ISO form, year-month-day.
    return QDir(folder)
        .filePath("cameras-" + QDate::currentDate().toString(Qt::ISODate) + ".csv")
        .toStdString();
}

}  // namespace

std::vector<DeviceListRow> CDlgSearchIP::ListedRows() const {
    std::vector<DeviceListRow> rows;
    for (std::size_t row = 0; row < m_table.Count(); ++row) {
        // Flags and endpoints are looked up by row and fall back to none when their vectors are
        // shorter than the table.
        const DeviceFlags flags = row < m_rowFlags.size() ? m_rowFlags[row] : 0;
        const std::string endpoint = row < m_rowEndpoints.size() ? m_rowEndpoints[row] : "";
        rows.push_back(CameraListRow(*m_table.Entry(static_cast<int>(row)), flags, endpoint));
    }
    for (std::size_t i = 0; i < m_onvifRows.size(); ++i) {
        // The MAC address the row shows came from the neighbour table when it was listed.
        const int row = static_cast<int>(m_table.Count() + i);
        rows.push_back(
            OnvifListRow(m_onvifRows[i], m_list->GetItemText(row, kMacColumn).toStdString()));
    }
    return rows;
}

void CDlgSearchIP::SaveListAsCsv() {
    const std::vector<DeviceListRow> rows = ListedRows();
    // An empty list shows a hint instead of opening the save dialog.
    if (rows.empty()) {
        ShowHint(QString::fromStdString(LookupText("No device is listed yet: nothing to save.")),
                 {});
        return;
    }
    const std::optional<std::string> path =
        ChooseSaveFile(window(), LookupText("Save the device list"), SuggestedPath(),
                       LookupText("CSV files (*.csv)"), "csv");
    // A cancelled dialog returns no path, and nothing is written.
    if (!path) return;
    std::string text = DeviceListCsvHeader();
    // Records are numbered from 1, matching the list's NO column.
    for (std::size_t i = 0; i < rows.size(); ++i) text += DeviceListCsvRecord(i + 1, rows[i]);
    // WriteWholeFile reports failure as nonempty text, which is shown with the path so the user
    // can choose another place; the list stays as it is.
    if (const std::string error = WriteWholeFile(*path, text); !error.empty()) {
        ShowMessageBox(window(),
                       LookupText("The device list could not be saved to") + " " + *path + ":\n" +
                           error + "\n" +
                           LookupText("Choose another folder or file name and save again."),
                       LookupText("Installation Wizard"), MessageBoxButtons::Ok);
        return;
    }
    // On success the hint gives the row count and the path.
    const QString saved = QString::fromStdString(LookupText("Saved %1 devices to %2"))
                              .arg(rows.size())
                              .arg(QString::fromStdString(*path));
    ShowHint(saved, saved);
}
