/*
 * Reads a batch plan from CSV text: size limits, an exact header, at least one camera, then
 * CheckPlan over all rows, with every failure reported against a file line.
 */
#include "configure/plan_file.h"

#include "base/csv.h"

namespace {

const std::vector<std::string> kColumns = {"id", "ip", "mask", "gateway", "port", "name"};

// A site has tens or hundreds of cameras: far below these bounds, which keep a wrong file from
// costing anything.
constexpr CsvLimits kLimits{.bytes = 1 << 20, .records = 5000, .fieldBytes = 256};

}  // namespace

std::optional<std::vector<PlannedSetting>> ReadPlanFile(std::string_view text, std::string& error) {
    const auto rows = ReadCsv(text, kColumns.size(), kLimits, error);
    if (!rows) return std::nullopt;
    // The header must name the six columns exactly, in this order.
    if (rows->empty() || rows->front().fields != kColumns) {
        error = "line 1: the header must be id,ip,mask,gateway,port,name";
        return std::nullopt;
    }
    if (rows->size() == 1) {
        error = "line 2: no camera in the plan";
        return std::nullopt;
    }
    std::vector<PlannedSetting> settings;
    for (std::size_t i = 1; i < rows->size(); ++i) {
        const std::vector<std::string>& f = (*rows)[i].fields;
        settings.push_back({.id = f[0],
                            .ip = f[1],
                            .mask = f[2],
                            .gateway = f[3] == "none" || f[3] == "0.0.0.0" ? "" : f[3],
                            .port = f[4],
                            .name = f[5]});
    }
    if (const auto problem = CheckPlan(settings)) {
        // Setting index i came from row i + 1, because row 0 is the header, and that row's own
        // line number is reported.
        error = "line " + std::to_string((*rows)[problem->index + 1].line) + ": " + problem->text;
        return std::nullopt;
    }
    return settings;
}
