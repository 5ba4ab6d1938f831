/*
 * Plays the part of a rewarded-video network with timers on the house ads layer. Initialize leads
 * through a delay to StartLoad, whose timer calls Answer to draw whether a video fills; Show uses
 * up the ready video, puts up an overlay and starts the next load once that closes. The init, load
 * and retry steps share the one m_timer slot, since each is scheduled only after the step before
 * it has fired. m_load and m_shown together decide whether Show may go ahead.
 */
#include "platform/desktop/rewarded_video.h"

#include <algorithm>

#include "platform/desktop/desktop_sdks.h"
#include "platform/engine/log.h"
#include "platform/desktop/ad_overlay.h"

namespace engine::sdk {
namespace {
constexpr uint32_t kFillStream = 2;
}  // namespace

RewardedVideoSdk& RewardedVideoSdk::Shared() { return DesktopSdks::Current().video; }

RewardedVideoSdk::RewardedVideoSdk(HouseAdsState& houseAds) : m_houseAds(houseAds) {
    m_lostHandler = m_houseAds.AddLostHandler([this] { ForgetLayer(); });
    m_fill.Reseed(m_settings.seed, kFillStream);
}

RewardedVideoSdk::~RewardedVideoSdk() {
    Reset();
    m_houseAds.RemoveLostHandler(m_lostHandler);
}

void RewardedVideoSdk::Configure(const AdsSettings& settings) {
    m_settings = settings;
    m_fill.Reseed(m_settings.seed, kFillStream);
}

void RewardedVideoSdk::Reset() {
    CancelTimer();
    if (HouseAdOverlay* shown = m_shown.get()) shown->Dismiss();
    m_shown.reset();
    m_gameId.clear();
    m_initializing = m_initialized = false;
    m_load = Load::Idle;
    m_fill.Reseed(m_settings.seed, kFillStream);
}

void RewardedVideoSdk::ForgetLayer() {
    // The id belonged to the lost layer, so it is dropped without a Cancel. A Ready video stays
    // ready, as it needs nothing from the layer until it is shown.
    m_timer = 0;
    m_shown.reset();
    if (m_initializing) m_initializing = false;  // the init step was on the layer
    if (m_load == Load::Loading) m_load = Load::Idle;
}

bool RewardedVideoSdk::IsValidGameId(const std::string& id) {
    // Only '0' to '9' pass, whatever the locale: "007" is valid, while "+7" and "7 " are not.
    return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool RewardedVideoSdk::Initialize(const std::string& gameId) {
    if (m_initialized || m_initializing) {
        Log::Warning("RewardedVideoSdk: Initialize ignored, already initialised with game " + m_gameId);
        return false;
    }
    if (!IsValidGameId(gameId)) {
        Log::Error("RewardedVideoSdk: Initialize refused: the game id (" + std::to_string(gameId.size()) +
                   " characters) must be 1 to 32 decimal digits");
        return false;
    }
    m_gameId = gameId;
    m_initializing = true;
    Schedule(m_settings.rewardedVideo.initDelay, [](RewardedVideoSdk& sdk) {
        sdk.m_initializing = false;
        sdk.m_initialized = true;
        Log::Info("RewardedVideoSdk: initialised for game " + sdk.m_gameId);
        sdk.StartLoad();
    });
    return true;
}

void RewardedVideoSdk::Schedule(float delay, void (*step)(RewardedVideoSdk&)) {
    CancelTimer();
    m_timer = HouseAdsLayer::Get().Schedule(delay, [this, step] {
        // Cleared before the step runs, because the step may call Schedule again. Clearing
        // afterwards would wipe the new timer's id, and CancelTimer could no longer reach it.
        m_timer = 0;
        step(*this);
    });
}

void RewardedVideoSdk::CancelTimer() {
    if (m_timer == 0) return;
    if (HouseAdsLayer* layer = HouseAdsLayer::Find()) layer->Cancel(m_timer);
    m_timer = 0;
}

void RewardedVideoSdk::StartLoad() {
    if (!m_initialized || m_load != Load::Idle) return;
    m_load = Load::Loading;
    Schedule(m_settings.rewardedVideo.loadDelay, [](RewardedVideoSdk& sdk) { sdk.Answer(); });
}

void RewardedVideoSdk::Answer() {
    if (m_load != Load::Loading) return;
    if (m_fill.Draw(m_settings.rewardedVideo.fillRate)) {
        m_load = Load::Ready;
        return;
    }
    m_load = Load::Idle;
    // With a retryDelay of 0 or less an unfilled load is not repeated, and m_load stays Idle.
    if (m_settings.rewardedVideo.retryDelay > 0)
        Schedule(m_settings.rewardedVideo.retryDelay, [](RewardedVideoSdk& sdk) { sdk.StartLoad(); });
}

// Needs at least one placement in the settings, as front() of an empty list is undefined.
const std::string& RewardedVideoSdk::DefaultPlacement() const { return m_settings.rewardedVideo.placements.front(); }

bool RewardedVideoSdk::KnownPlacement(const std::string& placementId) const {
    const auto& p = m_settings.rewardedVideo.placements;
    return std::find(p.begin(), p.end(), placementId) != p.end();
}

bool RewardedVideoSdk::IsReady() const { return IsReady(DefaultPlacement()); }

bool RewardedVideoSdk::IsReady(const std::string& placementId) const {
    return m_initialized && m_load == Load::Ready && !m_shown && KnownPlacement(placementId);
}

void RewardedVideoSdk::Show(const std::string& placementId, const ShowOptions& options) {
    // Copied, because the overlay's callback below runs after Show has returned, when the caller's
    // options may be gone.
    auto result = options.resultCallback;
    auto fail = [&](const std::string& why) {
        Log::Error("RewardedVideoSdk: Show(" + placementId + ") failed: " + why);
        if (result) result(ShowResult::Failed);
    };
    if (!m_initialized) return fail("not initialised");
    if (!KnownPlacement(placementId)) return fail("unknown placement");
    if (m_shown) return fail("another video is on screen");
    if (m_load != Load::Ready) return fail("no video ready");
    // Used up before the play-failure draw, since StartLoad does nothing unless m_load is Idle;
    // both the failed and the shown path rely on this.
    m_load = Load::Idle;
    if (m_fill.Draw(m_settings.rewardedVideo.playFailRate)) {
        StartLoad();
        return fail("the video did not play");
    }
    const RewardedVideoSettings& v = m_settings.rewardedVideo;
    HouseAdOverlay::Options o;
    o.kind = HouseAdOverlay::Kind::Video;
    o.title = kNetworkTitle;
    o.length = v.videoLength;
    o.skippable = v.skippable;
    o.user = m_settings.simulateUser;
    o.userDelay = m_settings.simulateAfter;
    m_shown = HouseAdOverlay::Show(o, [this, result](HouseAdOverlay::Outcome outcome) {
        // The overlay is let go and the next load started before the result is reported, so a
        // callback that calls Show at once fails with "no video ready" and not with "another video
        // is on screen".
        m_shown.reset();
        StartLoad();
        if (result) result(outcome == HouseAdOverlay::Outcome::Finished ? ShowResult::Finished : ShowResult::Skipped);
    });
}

}  // namespace engine::sdk
