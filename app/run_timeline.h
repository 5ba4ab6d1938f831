#pragma once
#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>

namespace skybounce {

// When each run's player touched, completed each level and fell: what the
// tuning report measures. Kept for the first runs of a session.
class RunTimeline {
public:
    static constexpr size_t k_Runs = 500;

    // All the room it needs is made here, so that watching a frame allocates nothing.
    RunTimeline() {
        m_Runs.reserve(k_Runs);
        m_LevelAt.reserve(4096);
    }

    // Once a frame: the newest run's touch, levels and fall.
    void Watch();
    nlohmann::json ToJson() const;
    void Clear() {
        m_Runs.clear();
        m_LevelAt.clear();
    }

private:
    struct Run {
        double touchAt = -1;
        size_t firstLevel = 0;  // into m_LevelAt
        size_t levels = 0;
        double fellAt = -1;
        int fellAtLevel = -1;
        bool continueOffered = false;
        bool continueTaken = false;
    };
    std::vector<Run> m_Runs;
    std::vector<double> m_LevelAt;  // the times at which each run completed each level
};

}  // namespace skybounce
