#include "tools/cli/commands.h"

namespace {

const CliCommand kCommands[] = {
    {"search", "[--interface NAME] [--seconds S] [--json]",
     "lists the devices that answer a search, one line each", RunSearch},
    {"set-network",
     "ID --ip A --mask M --gateway G [--dhcp] --user U [--password P] [--interface NAME] "
     "[--seconds S] [--timeout T]",
     "gives a device new network settings", RunSetNetwork},
    {"set-port", "ID PORT --user U [--password P] [--interface NAME] [--seconds S] [--timeout T]",
     "gives a device a new HTTP port (the device restarts)", RunSetPort},
    {"set-name", "ID NAME --user U [--password P] [--interface NAME] [--seconds S] [--timeout T]",
     "gives a device a new name", RunSetName},
    {"adapters", "", "lists the adapter table: slot, adapter, address, mask, gateway", RunAdapters},
    {"suggest", "", "shows the PC's address and the free address, mask and gateway proposed",
     RunSuggest},
    {"ping", "ADDRESS [--timeout MS]", "sends one echo and shows its status and time", RunPing},
};

}  // namespace

std::span<const CliCommand> Commands() {
    return kCommands;
}
