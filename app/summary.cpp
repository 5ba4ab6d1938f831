/*
 * Keeps named value functions in App() and calls them only when a summary is built, so each value
 * is current at that moment. A field whose function throws a std::exception becomes null and is
 * logged, and the others still appear.
 */
#include "app/summary.h"

#include "app/app_state.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace skybounce {
namespace {

std::vector<std::pair<std::string, std::function<nlohmann::json()>>>& SummaryFields() { return App().summaryFields; }

}  // namespace

void AddSummaryField(const std::string& name, std::function<nlohmann::json()> value) {
    for (auto& f : SummaryFields())
        if (f.first == name) {
            f.second = std::move(value);
            return;
        }
    SummaryFields().emplace_back(name, std::move(value));
}

nlohmann::json BuildSummary() {
    nlohmann::json out;
    out["frames"] = engine::Time::frameCount();
    out["time"] = engine::Time::time();
    for (auto& [name, fn] : SummaryFields()) {
        try {
            // A field named frames or time would replace the value set above.
            out[name] = fn();
        } catch (const std::exception& e) {
            out[name] = nullptr;
            engine::Log::Error("summary field '" + name + "' failed: " + e.what());
        }
    }
    return out;
}

}  // namespace skybounce
