#pragma once
// The run summary (--summary, stdout, the page's skybounce.summary()): the
// frame count and game time, then the fields the layers that own them add.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace skybounce {

// Adds a field, or replaces the one of that name.
void AddSummaryField(const std::string& name, std::function<nlohmann::json()> value);
nlohmann::json BuildSummary();

}  // namespace skybounce
