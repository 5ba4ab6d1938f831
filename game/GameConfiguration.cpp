/*
 * Reads the tuning values from JSON, checks them and answers per-level lookups. Instance() hands
 * out one shared configuration and calls Load() while none is held; Load() fetches the JSON and
 * passes it to FromJson(), which pulls out the fields through a Reader. The Reader keeps the first
 * problem it meets and turns the later reads into no-ops, so a bad file yields one message and no
 * half-filled configuration. The lookups at the end cover levels beyond their tables, so a run can
 * outlast the configured levels.
 */
#include "game/GameConfiguration.h"

#include <cmath>
#include <limits>

#include <algorithm>

#include "game/GameState.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"

namespace skybounce {
namespace {

std::unique_ptr<GameConfiguration>& Loaded() { return Game().configuration; }
std::string& LastErrorRef() { return Game().configurationError; }

// Reads the fields of one JSON object and remembers the first problem.
class Reader {
public:
    // Both arguments are kept as references, so the JSON and the file name must outlive the
    // Reader.
    Reader(const nlohmann::json& json, const std::string& file) : m_json(json), m_file(file) {}

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    // Returns a pointer into the JSON object, or null when the field is absent or an earlier read
    // has failed. The typed readers below go through here, which is how one failure stops the
    // rest.
    const nlohmann::json* Field(const char* name) {
        if (!ok()) return nullptr;
        auto it = m_json.find(name);
        if (it == m_json.end()) {
            Fail(name, "is missing");
            return nullptr;
        }
        return &*it;
    }

    void Int(const char* name, int& out, int min = INT32_MIN) {
        const nlohmann::json* v = Field(name);
        if (!v) return;
        // The test is on the JSON type, not the value: 3 passes, 3.0 is stored as a floating-point
        // number and is refused.
        if (!IsInt(*v)) return Fail(name, "must be a whole number");
        // Large unsigned values are tested before the signed read. Without that,
        // 18446744073709551615 would turn into -1 as a long long and pass the default minimum.
        if ((v->is_number_unsigned() && v->get<unsigned long long>() > unsigned(INT32_MAX)) ||
            v->get<long long>() < min || v->get<long long>() > INT32_MAX)
            return Fail(name, "must be a whole number of at least " + std::to_string(min));
        out = v->get<int>();
    }

    void Float(const char* name, float& out) {
        const nlohmann::json* v = Field(name);
        if (!v) return;
        if (!v->is_number() || !FitsFloat(v->get<double>())) return Fail(name, "must be a number");
        out = v->get<float>();
    }

    // A non-empty array of numbers, each greater than zero.
    void PositiveFloats(const char* name, std::vector<float>& out) {
        const nlohmann::json* v = Array(name);
        if (!v) return;
        out.clear();
        for (size_t i = 0; i < v->size(); ++i) {
            const auto& e = (*v)[i];
            if (!e.is_number() || !(e.get<double>() > 0) || !FitsFloat(e.get<double>()))
                return Fail(name, "entry " + std::to_string(i) + " must be a number greater than 0");
            out.push_back(e.get<float>());
        }
    }

    // A non-empty array of whole numbers, each at least 1.
    void PositiveInts(const char* name, std::vector<int>& out) {
        const nlohmann::json* v = Array(name);
        if (!v) return;
        out.clear();
        for (size_t i = 0; i < v->size(); ++i) {
            const auto& e = (*v)[i];
            // No separate unsigned test is needed here: a value too large for long long comes out
            // negative and fails the lower bound of 1.
            if (!IsInt(e) || e.get<long long>() < 1 || e.get<long long>() > INT32_MAX)
                return Fail(name, "entry " + std::to_string(i) + " must be a whole number of at least 1");
            out.push_back(e.get<int>());
        }
    }

    // A non-empty array of [r, g, b] or [r, g, b, a], each 0..255.
    void Colors(const char* name, std::vector<engine::Color>& out) {
        const nlohmann::json* v = Array(name);
        if (!v) return;
        out.clear();
        for (size_t i = 0; i < v->size(); ++i) {
            const auto& e = (*v)[i];
            bool good = e.is_array() && (e.size() == 3 || e.size() == 4);
            // A wrong shape leaves `good` false, so the loop never indexes into it. The 0 to 255
            // test must come before the uint8_t casts below, which would otherwise wrap 256 to 0.
            for (size_t c = 0; good && c < e.size(); ++c)
                good = IsInt(e[c]) && e[c].get<long long>() >= 0 && e[c].get<long long>() <= 255;
            if (!good)
                return Fail(name, "entry " + std::to_string(i) +
                                      " must be a colour [r, g, b] or [r, g, b, a] with values 0 to 255");
            out.push_back(engine::Color::RGBA8(uint8_t(e[0].get<int>()), uint8_t(e[1].get<int>()),
                                               uint8_t(e[2].get<int>()),
                                               e.size() == 4 ? uint8_t(e[3].get<int>()) : uint8_t(255)));
        }
    }

    // Later calls change nothing, so the message names the first field that failed in the order
    // FromJson() reads them.
    void Fail(const std::string& field, const std::string& what) {
        if (ok()) m_error = m_file + ": field '" + field + "' " + what;
    }
    // `why` already names its field.
    void FailWith(const std::string& why) {
        if (ok()) m_error = m_file + ": " + why;
    }

private:
    static bool IsInt(const nlohmann::json& v) { return v.is_number_integer(); }
    // Checked on the double before narrowing, since a value such as 1e39 is finite as a double but
    // beyond the range of a float.
    static bool FitsFloat(double d) { return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max(); }

    const nlohmann::json* Array(const char* name) {
        const nlohmann::json* v = Field(name);
        if (!v) return nullptr;
        if (!v->is_array()) {
            Fail(name, "must be an array");
            return nullptr;
        }
        if (v->empty()) {
            Fail(name, "is empty");
            return nullptr;
        }
        return v;
    }

    const nlohmann::json& m_json;
    const std::string& m_file;
    std::string m_error;
};

}  // namespace

GameConfiguration* GameConfiguration::Instance() {
    auto& loaded = Loaded();
    // A failed load leaves the pointer null, so the next call tries again; a success wipes the
    // message of an earlier failure.
    if (!loaded) {
        std::string error;
        loaded = Load(&error);
        LastErrorRef() = loaded ? std::string() : error;
    }
    return loaded.get();
}

const std::string& GameConfiguration::LastError() { return LastErrorRef(); }

// The previous configuration is destroyed here, so pointers obtained earlier from Instance() must
// not be used afterwards. After a null, the next Instance() call loads the asset again.
void GameConfiguration::SetInstance(std::unique_ptr<GameConfiguration> config) {
    Loaded() = std::move(config);
    LastErrorRef().clear();
}

std::unique_ptr<GameConfiguration> GameConfiguration::Load(std::string* error) {
    std::string why;
    auto json = engine::Resources::LoadJson(k_AssetName, &why);
    if (!json) {
        if (error) *error = why;
        return nullptr;
    }
    auto config = FromJson(*json, engine::Resources::PathOf(k_AssetName), &why);
    if (!config) {
        if (error) *error = why;
        return nullptr;
    }
    return std::make_unique<GameConfiguration>(std::move(*config));
}

std::optional<GameConfiguration> GameConfiguration::FromJson(const nlohmann::json& json, const std::string& file,
                                                             std::string* error) {
    if (!json.is_object()) {
        if (error) *error = file + ": the configuration must be a JSON object";
        return std::nullopt;
    }
    // Filled locally and returned only when the Reader reports no problem, so callers never
    // receive a partly read configuration.
    GameConfiguration c;
    Reader r(json, file);
    if (const nlohmann::json* movement = r.Field("MovementXData")) {
        std::string why;
        if (!movement->is_object()) {
            r.Fail("MovementXData", "must be an object");
        } else {
            // The nested parser writes its own message, so it goes through FailWith(), which adds
            // just the file name.
            if (!skybounce::MovementXData::FromJson(*movement, c.MovementXData, &why)) r.FailWith(why);
        }
    }
    r.Int("platformID", c.platformID);
    r.Int("movingPlatformID", c.movingPlatformID);
    r.Int("diamondID", c.diamondID);
    r.Int("diamondParticlesID", c.diamondParticlesID);
    r.Int("enemyID", c.enemyID);
    r.Int("textEffectID", c.textEffectID);
    r.Int("dustPoofID", c.dustPoofID);
    r.Int("diamondSparkID", c.diamondSparkID);
    r.Int("highscoreLineID", c.highscoreLineID);
    r.Int("crackedPlatfromID", c.crackedPlatfromID);
    r.Int("confettiID", c.confettiID);
    r.Int("lightRadiusMin", c.lightRadiusMin, 0);
    r.Int("lightRadiusMax", c.lightRadiusMax, 0);
    r.Int("crackedPlatformAfter", c.crackedPlatformAfter, 0);
    r.Int("movingPlatformAfter", c.movingPlatformAfter, 0);
    r.Float("initialFeverRadius", c.initialFeverRadius);
    r.Float("feverRadiusDecreaseByLevel", c.feverRadiusDecreaseByLevel);
    r.Float("movingPlatformSpeed", c.movingPlatformSpeed);
    // Float() accepts zero and negative numbers, so the lower bound needs this extra test.
    if (r.ok() && !(c.movingPlatformSpeed > 0)) r.Fail("movingPlatformSpeed", "must be greater than 0");
    r.PositiveFloats("platformDistancePerLevel", c.platformDistancePerLevel);
    r.PositiveFloats("playerVelocityPerLevel", c.playerVelocityPerLevel);
    r.PositiveFloats("gravityScalePerLevel", c.gravityScalePerLevel);
    r.PositiveInts("platformsPerLevel", c.platformsPerLevel);
    r.Colors("backgroundColors", c.backgroundColors);
    r.Colors("textEffectColors", c.textEffectColors);
    if (!r.ok()) {
        if (error) *error = r.error();
        return std::nullopt;
    }
    return c;
}

// A negative level also gets the last entry. With {2, 3, 4}, level 1 gives 3 and level 7 gives 4;
// an empty table gives 0.
float GameConfiguration::PerLevel(const std::vector<float>& table, int level) {
    if (table.empty()) return 0;
    return level >= 0 && size_t(level) < table.size() ? table[size_t(level)] : table.back();
}

// Inside the table the entry itself is the line and `previous` is ignored; past the end the last
// entry becomes a step. With {10, 20, 30}, level 2 gives 30, then level 3 with previous 30 gives
// 60 and level 4 with previous 60 gives 90.
int GameConfiguration::NextLevelLine(int level, int previous) const {
    if (platformsPerLevel.empty()) return previous;
    if (level >= 0 && size_t(level) < platformsPerLevel.size()) return platformsPerLevel[size_t(level)];
    return previous + platformsPerLevel.back();
}

engine::Color GameConfiguration::BackgroundColor(int level) const {
    if (backgroundColors.empty()) return engine::Color::White();
    if (level >= 0 && size_t(level) < backgroundColors.size()) return backgroundColors[size_t(level)];
    // Drawn anew on each call, so asking twice for the same late level can give two colours. The
    // index relies on Range leaving out its upper bound.
    return backgroundColors[size_t(engine::Random::Range(0, int(backgroundColors.size())))];
}

engine::Color GameConfiguration::RandomTextEffectColor() const {
    if (textEffectColors.empty()) return engine::Color::White();
    return textEffectColors[size_t(engine::Random::Range(0, int(textEffectColors.size())))];
}

float GameConfiguration::FeverRadius(int level) const {
    // Level 0 already loses one step. With a start of 0.5 and a decrease of 0.05, level 0 gives
    // 0.45 and level 5 gives 0.2; level 9 would reach 0 and is held at 0.15.
    return std::max(k_MinFeverRadius, initialFeverRadius - float(level + 1) * feverRadiusDecreaseByLevel);
}

}  // namespace skybounce
