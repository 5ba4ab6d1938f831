/*
 * Fills AdsSettings from JSON files and gives the ad networks repeatable random fill decisions.
 * Load lays the asset and then an optional override over the built-in defaults, and ApplyFile
 * limits, parses and passes each file to Apply. Apply reads into a copy through nested Reader
 * objects that share one list of unknown keys, and it replaces the live settings once the whole
 * input has passed. The first error turns every later read into a no-op and travels up from the
 * inner readers to the outermost one. ConfigureAdNetworks hands the same result to both ad SDKs.
 */
#include "platform/desktop/ads_config.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/engine/files.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/desktop/ad_mediation.h"
#include "platform/desktop/rewarded_video.h"

namespace engine::sdk {
namespace {

using nlohmann::json;

// Reads the members of one JSON object; the first wrong value stops it.
class Reader {
public:
    // The JSON object and the unknown list are held by reference, so both must outlive the reader.
    // Nested readers get the same list, which collects names from all levels.
    Reader(const json& object, std::string path, std::vector<std::string>& unknown)
        : m_object(object), m_path(std::move(path)), m_unknown(unknown) {}

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    // Notes the members that are not among `known`.
    void NoteUnknown(std::initializer_list<const char*> known) const {
        for (auto it = m_object.begin(); it != m_object.end(); ++it) {
            bool found = false;
            for (const char* k : known) found = found || it.key() == k;
            if (!found) m_unknown.push_back(Key(it.key()));
        }
    }

    // A missing key leaves `out` as it was, which is what lets a file override single values. The
    // bounds are inclusive and are checked on the double, before the value is narrowed to float.
    void Number(const char* key, float& out, float min, float max) {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_number()) return Fail(key, "must be a number");
        double d = v->get<double>();
        if (d < min || d > max) {
            std::ostringstream what;
            what << "must be between " << min << " and " << max;
            return Fail(key, what.str());
        }
        out = float(d);
    }
    void Delay(const char* key, float& out) { Number(key, out, 0, 3600); }
    void Rate(const char* key, float& out) { Number(key, out, 0, 1); }
    // The range reaches down to -1 so that a file can turn retrying off; Delay would refuse a
    // negative value.
    void Retry(const char* key, float& out) { Number(key, out, -1, 3600); }

    void Bool(const char* key, bool& out) {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_boolean()) return Fail(key, "must be true or false");
        out = v->get<bool>();
    }
    void Seed(const char* key, uint64_t& out) {
        const json* v = Find(key);
        if (!v) return;
        // The parser stores whole numbers without a sign as unsigned, so 7 passes while -1, 7.0
        // and "7" are refused.
        if (!v->is_number_unsigned()) return Fail(key, "must be a whole number >= 0");
        out = v->get<uint64_t>();
    }
    void Text(const char* key, std::string& out) {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_string() || v->get_ref<const std::string&>().empty()) return Fail(key, "must be a non-empty text");
        out = v->get<std::string>();
    }
    // An object member, or null (with an error when it is of another type).
    const json* Object(const char* key) {
        const json* v = Find(key);
        if (v && !v->is_object()) Fail(key, "must be an object");
        // Null means that the key is absent, has the wrong type or follows an earlier error, so
        // callers can simply skip the section.
        return ok() ? v : nullptr;
    }
    const json* Array(const char* key) {
        const json* v = Find(key);
        // An empty list is an error, so a file cannot leave the waterfall or the placements
        // without entries.
        if (v && (!v->is_array() || v->empty())) Fail(key, "must be a non-empty list");
        return ok() ? v : nullptr;
    }
    std::string Key(const std::string& key) const { return m_path.empty() ? key : m_path + "." + key; }
    void Fail(const std::string& key, const std::string& what) {
        if (ok()) m_error = Key(key) + ": " + what;
    }
    void Take(const Reader& inner) {
        // The inner message already carries its full path, so it is copied without adding this
        // reader's path. A video rate of 2 in the second network arrives as
        // "mediation.networks[1].video: must be between 0 and 1".
        if (ok() && !inner.ok()) m_error = inner.error();
    }

private:
    const json* Find(const char* key) const {
        // This check makes the first error final: after it no key is found, so the remaining reads
        // change nothing and cannot replace the message.
        if (!ok()) return nullptr;
        auto it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }

    const json& m_object;
    std::string m_path;
    std::vector<std::string>& m_unknown;
    std::string m_error;
};

// The list replaces the previous one as a whole instead of merging by index or name. Each entry
// starts from the MediationNetwork defaults, so {"name": "a", "video": 0.5} gets interstitial 1
// and banner 1, whatever an earlier file said.
void ReadNetworks(Reader& parent, const json& list, std::vector<std::string>& unknown, std::vector<MediationNetwork>& out) {
    std::vector<MediationNetwork> networks;
    for (size_t i = 0; i < list.size() && parent.ok(); ++i) {
        const std::string key = "networks[" + std::to_string(i) + "]";
        if (!list[i].is_object()) return parent.Fail(key, "must be an object");
        Reader r(list[i], parent.Key(key), unknown);
        MediationNetwork n;
        r.Text("name", n.name);
        r.Rate("interstitial", n.interstitial);
        r.Rate("video", n.video);
        r.Rate("banner", n.banner);
        r.NoteUnknown({"name", "interstitial", "video", "banner"});
        parent.Take(r);
        networks.push_back(std::move(n));
    }
    if (parent.ok()) out = std::move(networks);
}

// Values go straight into `m`, even if a later key turns out to be wrong. That is acceptable only
// because Apply passes part of a copy that it drops on error.
void ReadMediation(Reader& parent, const json& object, std::vector<std::string>& unknown, MediationSettings& m) {
    Reader r(object, parent.Key("mediation"), unknown);
    if (const json* list = r.Array("networks")) ReadNetworks(r, *list, unknown, m.networks);
    r.Delay("loadDelay", m.loadDelay);
    r.Retry("retryDelay", m.retryDelay);
    r.Delay("closeDelay", m.closeDelay);
    r.Delay("videoLength", m.videoLength);
    r.Bool("videoSkippable", m.videoSkippable);
    r.Bool("reportLoadedAgain", m.reportLoadedAgain);
    r.NoteUnknown({"networks", "loadDelay", "retryDelay", "closeDelay", "videoLength", "videoSkippable",
                   "reportLoadedAgain"});
    parent.Take(r);
}

void ReadRewardedVideo(Reader& parent, const json& object, std::vector<std::string>& unknown, RewardedVideoSettings& v) {
    Reader r(object, parent.Key("rewardedVideo"), unknown);
    if (const json* list = r.Array("placements")) {
        std::vector<std::string> placements;
        for (const auto& p : *list) {
            if (!p.is_string() || p.get_ref<const std::string&>().empty()) {
                r.Fail("placements", "must be a list of non-empty texts");
                break;
            }
            placements.push_back(p.get<std::string>());
        }
        // Placements are replaced as a whole, and their order matters because the first one is the
        // default.
        if (r.ok()) v.placements = std::move(placements);
    }
    r.Rate("fillRate", v.fillRate);
    r.Delay("initDelay", v.initDelay);
    r.Delay("loadDelay", v.loadDelay);
    r.Retry("retryDelay", v.retryDelay);
    r.Delay("videoLength", v.videoLength);
    r.Bool("skippable", v.skippable);
    r.Rate("playFailRate", v.playFailRate);
    r.NoteUnknown({"placements", "fillRate", "initDelay", "loadDelay", "retryDelay", "videoLength", "skippable",
                   "playFailRate"});
    parent.Take(r);
}

}  // namespace

bool AdsSettings::Apply(const json& in, const std::string& source, std::string* error) {
    if (!in.is_object()) {
        if (error) *error = "the settings must be a JSON object";
        return false;
    }
    // All reads go into this copy, so a failure at any depth leaves *this unchanged.
    AdsSettings next = *this;
    std::vector<std::string> unknown;
    Reader r(in, "", unknown);
    r.Seed("seed", next.seed);
    std::string user;
    r.Text("simulateUser", user);
    // Text refuses an empty string, so an empty `user` here means the key was absent and the
    // earlier choice stays.
    if (r.ok() && !user.empty()) {
        if (user == "none") next.simulateUser = SimulatedUser::None;
        else if (user == "watch") next.simulateUser = SimulatedUser::Watch;
        else if (user == "skip") next.simulateUser = SimulatedUser::Skip;
        else r.Fail("simulateUser", "must be \"none\", \"watch\" or \"skip\"");
    }
    r.Delay("simulateAfter", next.simulateAfter);
    if (const json* m = r.Object("mediation")) ReadMediation(r, *m, unknown, next.mediation);
    if (const json* v = r.Object("rewardedVideo")) ReadRewardedVideo(r, *v, unknown, next.rewardedVideo);
    if (!r.ok()) {
        if (error) *error = r.error();
        return false;
    }
    r.NoteUnknown({"seed", "simulateUser", "simulateAfter", "mediation", "rewardedVideo"});
    // Warnings wait until the input is accepted; a refused file yields its one error and no list
    // of unknown keys.
    for (const auto& key : unknown) Log::Warning("AdsSettings: " + source + ": unknown key '" + key + "' ignored");
    *this = std::move(next);
    return true;
}

bool AdsSettings::ApplyFile(const std::string& path) {
    std::string error, text;
    // On failure the message begins with the path, a colon and a space, which are cut off because
    // the log line below adds the path itself. Nesting depth is measured on the raw text, so text
    // that is too deep is never parsed.
    if (!ReadFileLimited(path, kMaxSettingsFileBytes, text, error)) {
        // The path starts the line already.
        error = error.substr(std::min(error.size(), path.size() + 2));
    } else if (JsonDepth(text) > kMaxJsonDepth) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    } else {
        // With exceptions turned off, bad JSON comes back as a discarded value, which must be
        // tested before use.
        json parsed = json::parse(text, nullptr, false);
        if (parsed.is_discarded()) error = "malformed JSON";
        else Apply(parsed, path, &error);
    }
    // An empty `error` is the sign of success. Apply's return value can be ignored because it
    // fills the message on each of its failures.
    if (error.empty()) return true;
    Log::Error("AdsSettings: " + path + ": " + error + "; its settings are not used");
    return false;
}

void FillSource::Reseed(uint64_t seed, uint32_t stream) {
    // Both halves of the seed and the stream number enter the sequence, so seed 1 with stream 2
    // gives {1, 0, 2}. Networks with different streams can share a seed without sharing their
    // decisions.
    std::seed_seq seq{uint32_t(seed), uint32_t(seed >> 32), stream};
    m_engine.seed(seq);
}

bool FillSource::Draw(float rate) {
    // Keeping 24 bits makes the value exact in a float: the largest is 16777215/16777216, still
    // below 1, so rate 1 always fills and rate 0 never does. All 32 bits could round up to 1.0.
    // One engine value is used per call whatever the rate, so changing a rate does not shift later
    // draws.
    const float u = float(m_engine() >> 8) / float(1u << 24);  // [0, 1)
    return u < rate;
}

AdsSettings AdsSettings::Load(const std::string& overrideFile) {
    AdsSettings settings;
    // The result is ignored on purpose: if the asset fails, the built-in defaults stand and the
    // override is still laid over them.
    settings.ApplyFile(Resources::PathOf("ads"));
    if (!overrideFile.empty()) settings.ApplyFile(overrideFile);
    return settings;
}

AdsSettings ConfigureAdNetworks(const std::string& overrideFile) {
    AdsSettings settings = AdsSettings::Load(overrideFile);
    AdMediationSdk::Shared().Configure(settings);
    RewardedVideoSdk::Shared().Configure(settings);
    return settings;
}

}  // namespace engine::sdk
