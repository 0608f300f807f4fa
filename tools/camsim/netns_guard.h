// camsim adds addresses and sends broadcasts: it must only ever do so inside the lab.
#pragma once

#include <string>

namespace camsim {

// True when this process runs in the named network namespace (/run/netns/NAME).
bool RunsInNetns(const std::string& name, std::string& error);

}  // namespace camsim
