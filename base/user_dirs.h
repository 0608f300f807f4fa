#pragma once
// The user's own folders for Orvane, after the XDG base directory rules: settings under
// $XDG_CONFIG_HOME/orvane (default ~/.config/orvane), logs under $XDG_STATE_HOME/orvane (default
// ~/.local/state/orvane). A variable that is unset, empty or not an absolute path is ignored,
// as the rules ask. Thread-safe as long as nobody changes the environment meanwhile.

#include <string>

// The folder of the user's own config.ini and settings.ini; empty when neither the variable
// nor HOME gives one.
std::string UserConfigDirectory();

// The folder for the user's logs; empty when neither the variable nor HOME gives one.
std::string UserStateDirectory();

// Creates `path` and every missing parent, new folders readable by the user only. True when
// the folder exists afterwards.
bool MakeUserDirectory(const std::string& path);
