#pragma once

// Saving a file that the user names: the desktop's save dialog, and a write that leaves either
// the whole new file or what was there before.

#include <functional>
#include <optional>
#include <string>

class QWidget;

// Asks where to save with the platform's file dialog over `parent`, `suggested` (a path)
// preselected, `filter` offered ("CSV files (*.csv)") and `suffix` added to a name typed
// without one; asks before replacing a file. Nothing when the user cancels.
std::optional<std::string> ChooseSaveFile(QWidget* parent, const std::string& title,
                                          const std::string& suggested, const std::string& filter,
                                          const std::string& suffix);

// For tests: answers in place of the dialog; an empty chooser shows the dialog again.
using SaveFileChooser = std::function<std::optional<std::string>(const std::string& suggested)>;
void SetSaveFileChooser(SaveFileChooser chooser);

// Writes `text` as the whole file at `path`; a file already there is replaced only once the
// new one is complete. Empty on success, else why not, in the system's words.
std::string WriteWholeFile(const std::string& path, const std::string& text);
