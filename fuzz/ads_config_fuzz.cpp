// The ads settings file (--ads FILE, and the asset "ads" under it): parsed as
// AdsSettings::ApplyFile parses it and laid over the defaults. A refused file
// changes nothing; an accepted one leaves only values in their ranges.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/desktop/ads_config.h"

using namespace engine::sdk;

namespace {

// Both ends are included. NaN fails both comparisons, so it counts as out of range.
bool InRange(float v, float min, float max) { return v >= min && v <= max; }

// Flattens the settings to text so that two states can be compared as strings. A field missing
// here can change without the checks below noticing.
std::string Dump(const AdsSettings& s) {
    nlohmann::json j = {{"seed", s.seed},
                        {"user", int(s.simulateUser)},
                        {"after", s.simulateAfter},
                        {"m", {s.mediation.loadDelay, s.mediation.retryDelay, s.mediation.closeDelay,
                               s.mediation.videoLength, s.mediation.videoSkippable}},
                        {"v", {s.rewardedVideo.placements, s.rewardedVideo.fillRate, s.rewardedVideo.initDelay,
                               s.rewardedVideo.loadDelay, s.rewardedVideo.retryDelay, s.rewardedVideo.videoLength,
                               s.rewardedVideo.skippable, s.rewardedVideo.playFailRate}}};
    // The "n" array comes into being with the first push, so settings without networks simply have
    // no such key.
    for (const auto& n : s.mediation.networks) j["n"].push_back({n.name, n.interstitial, n.video, n.banner});
    return j.dump();
}

// Traps when accepted settings break a limit. The two retry delays may go down to -1 while the
// other delays stop at 0, and neither networks nor placements may be empty or hold an empty name.
void CheckRanges(const AdsSettings& s) {
    const auto& m = s.mediation;
    const auto& v = s.rewardedVideo;
    bool ok = InRange(s.simulateAfter, 0, 3600) && !m.networks.empty() && InRange(m.loadDelay, 0, 3600) &&
              InRange(m.retryDelay, -1, 3600) && InRange(m.closeDelay, 0, 3600) && InRange(m.videoLength, 0, 3600) &&
              !v.placements.empty() && InRange(v.fillRate, 0, 1) && InRange(v.initDelay, 0, 3600) &&
              InRange(v.loadDelay, 0, 3600) && InRange(v.retryDelay, -1, 3600) && InRange(v.videoLength, 0, 3600) &&
              InRange(v.playFailRate, 0, 1);
    for (const auto& n : m.networks)
        ok = ok && !n.name.empty() && InRange(n.interstitial, 0, 1) && InRange(n.video, 0, 1) &&
             InRange(n.banner, 0, 1);
    for (const auto& p : v.placements) ok = ok && !p.empty();
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartRuntime();
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // With exceptions turned off, malformed JSON comes back as a discarded value; such input ends
    // here because Apply takes a parsed document.
    nlohmann::json parsed = nlohmann::json::parse(fuzz::Bytes(data, size), nullptr, false);
    if (parsed.is_discarded()) return 0;
    AdsSettings settings;
    // Taken from untouched defaults, as the reference for a refusal.
    const std::string before = Dump(settings);
    std::string error;
    if (!settings.Apply(parsed, "fuzz.json", &error)) {
        // A refusal has to give a reason and leave no half-applied values behind.
        if (error.empty() || Dump(settings) != before) __builtin_trap();
        return 0;
    }
    CheckRanges(settings);
    // Laid over itself again, a good file keeps what it gave.
    const std::string after = Dump(settings);
    // The second pass catches lists that grow instead of being replaced: two placements must not
    // turn into four.
    if (!settings.Apply(parsed, "fuzz.json", &error) || Dump(settings) != after) __builtin_trap();
    // Draws once with the accepted seed and fill rate; the result is dropped, since only a crash
    // matters here.
    FillSource fill(settings.seed, 1);
    fill.Draw(settings.rewardedVideo.fillRate);
    return 0;
}
