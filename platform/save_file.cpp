/*
 * Shows the save dialog unless a test chooser is set. Files are written through QSaveFile, which
 * writes into a temporary file and replaces the target only on commit.
 */
#include "platform/save_file.h"

#include <QFileDialog>
#include <QSaveFile>
#include <QString>

#include <utility>

namespace {

// Set and read on the user-interface thread only.
SaveFileChooser g_chooser;

}  // namespace

std::optional<std::string> ChooseSaveFile(QWidget* parent, const std::string& title,
                                          const std::string& suggested, const std::string& filter,
                                          const std::string& suffix) {
    // The test chooser receives only the suggested path; the title, filter and suffix are not
    // passed to it.
    if (g_chooser) return g_chooser(suggested);
    QFileDialog dialog(parent, QString::fromStdString(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromStdString(filter));
    dialog.setDefaultSuffix(QString::fromStdString(suffix));
    dialog.selectFile(QString::fromStdString(suggested));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

void SetSaveFileChooser(SaveFileChooser chooser) {
    g_chooser = std::move(chooser);
}

std::string WriteWholeFile(const std::string& path, const std::string& text) {
    QSaveFile file(QString::fromStdString(path));
    // A failure to open, a short write or a failed commit returns QSaveFile's error text. An
    // uncommitted QSaveFile discards its temporary when it is destroyed, leaving the old file as
    // it was.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit())
        return file.errorString().toStdString();
    return {};
}
