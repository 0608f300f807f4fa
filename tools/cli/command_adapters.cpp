// orvane-cli adapters [--json]: the adapter table as the wizard fills it, one line per address.

#include <cstdio>

#include "base/text_escape.h"
#include "base/text_field.h"
#include "net/adapter_table.h"
#include "net/system_sources.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"

namespace {

// In text output an empty field still shows as a column, as "-".
std::string OrDash(std::string text) {
    return text.empty() ? "-" : text;
}

// The JSON form of the same rule: an empty field becomes null rather than an empty string.
std::string JsonOrNull(const std::string& text) {
    return text.empty() ? "null" : JsonString(text);
}

// Writes one line per call, either as space-separated columns (slot, adapter, address, mask,
// gateway) or as one JSON object.
void Print(bool json, std::size_t slot, const std::string& adapter, const std::string& address,
           const std::string& mask, const std::string& gateway) {
    if (!json) {
        std::printf("%zu %s %s %s %s\n", slot, adapter.c_str(), OrDash(address).c_str(),
                    OrDash(mask).c_str(), OrDash(gateway).c_str());
        return;
    }
    std::printf("{\"slot\":%zu,\"adapter\":%s,\"address\":%s,\"mask\":%s,\"gateway\":%s}\n", slot,
                JsonString(adapter).c_str(), JsonOrNull(address).c_str(), JsonOrNull(mask).c_str(),
                JsonOrNull(gateway).c_str());
}

}  // namespace

// The slot printed is the table index, so numbers skip wherever a slot has no description. The
// command returns kExitOk whatever the table holds.
int RunAdapters(Arguments& arguments) {
    const bool json = arguments.Flag("json");
    if (!arguments.Finish()) return UsageError("adapters", arguments);
    AdapterTable table{};
    FillAdapterTable(SystemAdapterSource(), table);
    for (std::size_t slot = 0; slot < table.size(); ++slot) {
        const AdapterEntry& entry = table[slot];
        const std::string description = FieldText(entry.description);
        if (description.empty()) continue;
        // An adapter without any address still gets one line, with dashes or nulls, because the
        // row loop below prints nothing for it.
        if (entry.addressCount == 0) Print(json, slot, description, "", "", "");
        const AddressBlock& block = entry.addressBlock;
        for (int row = 0; row < entry.addressCount; ++row) {
            Print(json, slot, description, FieldText(block.address[row]),
                  FieldText(block.mask[row]), FieldText(block.gateway[row]));
        }
    }
    return kExitOk;
}
