#pragma once
// How the two local ad networks behave: which ads fill, how long loading takes,
// how long the house ads run and whether a video may be skipped.
//
// The defaults are the asset "ads" (assets/ads.json); a file given on the
// command line (--ads FILE) is laid over them, key by key, so it only needs the
// keys it changes. A file that cannot be read, is not JSON or holds a wrong
// value is one error naming the file, and that file is ignored as a whole.
//
//   {
//     "seed": 1,                       fill decisions replay from this seed
//     "simulateUser": "none",          a pretend viewer for headless demos, who
//     "simulateAfter": 1.0,              clicks a house ad's button this long after
//                                        it appears: "watch" closes interstitials
//                                        and the test suite and lets videos run
//                                        out; "skip" also taps a video's "Skip";
//                                        "none" touches nothing
//     "mediation": {
//       "networks": [ { "name": "house", "interstitial": 1.0, "video": 1.0, "banner": 1.0 } ],
//       "loadDelay": 1.0,              seconds from a fetch to its answer
//       "retryDelay": 10.0,            a fetch that did not fill is tried again (<= 0: never)
//       "closeDelay": 3.0,             the interstitial's close button appears after this
//       "videoLength": 5.0,            the incentivized video's countdown
//       "videoSkippable": true,        the video offers "Skip"
//       "reportLoadedAgain": true      a fetch with an ad loaded reports it again
//                                        at the next frame (a real SDK may not)
//     },
//     "rewardedVideo": {
//       "placements": ["rewardedVideo", "video"],   the first is the default placement
//       "fillRate": 1.0, "initDelay": 0.5, "loadDelay": 1.0, "retryDelay": 10.0,
//       "videoLength": 5.0, "skippable": true,
//       "playFailRate": 0.0            share of shown videos that fail to play
//     }
//   }
//
// Fill rates are in [0, 1]: each network of the waterfall is asked in order and
// fills with that probability.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::sdk {

enum class SimulatedUser { None, Watch, Skip };

// One network of the mediation waterfall and its fill rate per ad kind.
struct MediationNetwork {
    std::string name = "house";
    float interstitial = 1;
    float video = 1;
    float banner = 1;
};

struct MediationSettings {
    std::vector<MediationNetwork> networks{MediationNetwork{}};
    float loadDelay = 1;
    float retryDelay = 10;
    float closeDelay = 3;
    float videoLength = 5;
    bool videoSkippable = true;
    bool reportLoadedAgain = true;
};

struct RewardedVideoSettings {
    std::vector<std::string> placements{"rewardedVideo", "video"};
    float fillRate = 1;
    float initDelay = 0.5f;
    float loadDelay = 1;
    float retryDelay = 10;
    float videoLength = 5;
    bool skippable = true;
    float playFailRate = 0;
};

struct AdsSettings {
    uint64_t seed = 1;
    SimulatedUser simulateUser = SimulatedUser::None;
    float simulateAfter = 1;
    MediationSettings mediation;
    RewardedVideoSettings rewardedVideo;

    // The asset "ads", then overrideFile (when not empty) laid over it. Errors
    // are logged; what could not be read leaves the values before it.
    static AdsSettings Load(const std::string& overrideFile = {});

    // Lays `json` over *this. False with *error ("key: what") when a value is
    // wrong; *this is then unchanged. Unknown keys are logged as warnings
    // naming `source`.
    bool Apply(const nlohmann::json& json, const std::string& source, std::string* error);
    // Reads and lays a file over *this; false with one logged error naming it.
    bool ApplyFile(const std::string& path);
};

// Loads the settings (AdsSettings::Load) and hands them to both ad SDKs'
// shared instances; the app calls it once at start-up with its --ads file.
AdsSettings ConfigureAdNetworks(const std::string& overrideFile = {});

// The fill decisions of one network, replayable from the settings' seed and a
// stream number of its own.
class FillSource {
public:
    FillSource(uint64_t seed, uint32_t stream) { Reseed(seed, stream); }
    void Reseed(uint64_t seed, uint32_t stream);
    // True with probability `rate` (never for 0, always for 1).
    bool Draw(float rate);

private:
    std::mt19937 m_engine;
};

}  // namespace engine::sdk
