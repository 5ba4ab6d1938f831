/*
 * Samples the game once a frame and notes, for each run, when it was first touched, when its
 * levels were completed and when the player fell. Runs are numbered by scene loads, the first
 * being run 0. Level times share one vector, where each run owns the slice given by firstLevel and
 * levels; ToJson cuts the slices out again.
 */
#include "app/run_timeline.h"

#include <algorithm>

#include "actors/Player.h"
#include "game/GameController.h"
#include "platform/engine/engine.h"

namespace skybounce {

void RunTimeline::Watch() {
    GameController* c = GameController::instance.get();
    const int run = engine::Engine::Get().sceneLoads() - 1;
    if (!c || run < 0 || size_t(run) >= k_Runs) return;
    if (m_Runs.size() <= size_t(run)) m_Runs.resize(run + 1, Run{.firstLevel = m_LevelAt.size()});
    Run& r = m_Runs[run];
    r.continueOffered = r.continueOffered || c->continueUsed;
    r.continueTaken = r.continueTaken || c->continueTaken;
    // After the fall only the two continue flags above may still change; touch and level times are
    // frozen.
    if (r.fellAt >= 0) return;
    const double now = engine::Time::time();
    if (r.touchAt < 0 && c->firstTouch) r.touchAt = now;
    // Only the newest run grows, so each run's level times stay together.
    for (; r.levels < size_t(std::max(c->level, 0)); ++r.levels) m_LevelAt.push_back(now);
    const Player* ball = c->thePlayer;
    if (r.touchAt >= 0 && ball && !ball->gameObject()->activeInHierarchy()) {
        r.fellAt = now;
        r.fellAtLevel = c->level;
    }
}

nlohmann::json RunTimeline::ToJson() const {
    nlohmann::json out = nlohmann::json::array();
    for (const Run& r : m_Runs) {
        nlohmann::ordered_json j;
        j["touchAt"] = r.touchAt;
        const auto first = m_LevelAt.begin() + long(r.firstLevel);
        j["levelAt"] = std::vector<double>(first, first + long(r.levels));
        // A run without a fall has null here, whereas a missing touch stays -1.
        j["fellAt"] = r.fellAt >= 0 ? nlohmann::ordered_json(r.fellAt) : nlohmann::ordered_json();
        j["fellAtLevel"] = r.fellAt >= 0 ? nlohmann::ordered_json(r.fellAtLevel) : nlohmann::ordered_json();
        j["continueOffered"] = r.continueOffered;
        j["continueTaken"] = r.continueTaken;
        out.push_back(nlohmann::json(j));
    }
    return out;
}

}  // namespace skybounce
