#pragma once
// A batch plan as a CSV file a technician writes or edits (base/csv.h): a header record
// id,ip,mask,gateway,port,name, then one camera a record. An empty gateway (or "none") is no
// gateway; an empty port or name is the camera's own, kept.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configure/batch_plan.h"

// The plan in the file's order, checked as a whole (CheckPlan); nothing, with `error` "line N:
// ..." naming the line at fault, when the file or a setting in it is wrong or it plans no
// camera.
std::optional<std::vector<PlannedSetting>> ReadPlanFile(std::string_view text, std::string& error);
