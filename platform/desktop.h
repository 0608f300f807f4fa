#pragma once

// The desktop's services: the web browser and the clipboard.

#include <functional>
#include <string>

// Opens a web address (http or https) in the desktop's default browser, without a shell.
// Anything else is refused, so a text that came from a camera can never open a local file or
// start a program. Returns whether the desktop accepted it.
bool OpenUrl(const std::string& url);

// For tests: receives every address that OpenUrl would hand to the desktop (after the check)
// and answers for it; an empty handler restores the desktop.
using OpenUrlHandler = std::function<bool(const std::string& url)>;
void SetOpenUrlHandler(OpenUrlHandler handler);

// Puts plain text (UTF-8) on the clipboard, from any thread; false when there is no clipboard.
bool SetClipboardText(const std::string& text);
