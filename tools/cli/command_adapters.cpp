// orvane-cli adapters: the adapter table as the wizard fills it, one line per address.

#include <cstdio>

#include "base/text_field.h"
#include "discovery/adapter_table.h"
#include "discovery/system_sources.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"

namespace {

std::string OrDash(std::string text) {
    return text.empty() ? "-" : text;
}

}  // namespace

int RunAdapters(Arguments& arguments) {
    if (!arguments.Finish()) return UsageError("adapters", arguments);
    AdapterTable table{};
    FillAdapterTable(SystemAdapterSource(), table);
    for (std::size_t slot = 0; slot < table.size(); ++slot) {
        const AdapterEntry& entry = table[slot];
        const std::string description = FieldText(entry.description);
        if (description.empty()) continue;
        if (entry.addressCount == 0) std::printf("%zu %s - - -\n", slot, description.c_str());
        const AddressBlock& block = entry.addressBlock;
        for (int row = 0; row < entry.addressCount; ++row) {
            std::printf("%zu %s %s %s %s\n", slot, description.c_str(),
                        OrDash(FieldText(block.address[row])).c_str(),
                        OrDash(FieldText(block.mask[row])).c_str(),
                        OrDash(FieldText(block.gateway[row])).c_str());
        }
    }
    return kExitOk;
}
