#include "platform/desktop/ad_mediation.h"

#include "platform/desktop/desktop_sdks.h"
#include "platform/engine/log.h"
#include "platform/desktop/ad_overlay.h"

namespace engine::sdk {
namespace {

// Every reseed uses this same stream, so a given seed starts the same fill sequence again.
constexpr uint32_t kFillStream = 1;
// Indexed by Kind, so the order must match the enum: 0 interstitial, 1 incentivized, 2 banner.
const char* const kKindNames[] = {"interstitial", "incentivized video", "banner"};

}  // namespace

AdMediationSdk& AdMediationSdk::Shared() { return DesktopSdks::Current().mediation; }

AdMediationSdk::AdMediationSdk(HouseAdsState& houseAds) : m_houseAds(houseAds) {
    m_lostHandler = m_houseAds.AddLostHandler([this] { ForgetLayer(); });
    m_fill.Reseed(m_settings.seed, kFillStream);
}

AdMediationSdk::~AdMediationSdk() {
    // Runs first because pending timers capture this; they must be cancelled before the object
    // goes away.
    Reset();
    m_houseAds.RemoveLostHandler(m_lostHandler);
}

// Slots and timers are left alone: a loaded ad stays loaded, and a fetch still waiting keeps its
// old delay but draws from the new network list.
void AdMediationSdk::Configure(const AdsSettings& settings) {
    m_settings = settings;
    m_fill.Reseed(m_settings.seed, kFillStream);
    RefreshTestSuite();
}

void AdMediationSdk::Reset() {
    for (Slot& s : m_slots) {
        // Cancel before the slot is overwritten, or the timer's id is lost and its callback would
        // still run.
        CancelTimer(s.timer);
        s = Slot{};
    }
    for (Ref<HouseAdOverlay>* shown : {&m_fullScreen, &m_banner, &m_testSuite}) {
        if (HouseAdOverlay* overlay = shown->get()) overlay->Dismiss();
        shown->reset();
    }
    m_networkListener = nullptr;
    for (auto& l : m_display) l = nullptr;
    m_started = false;
    m_consent = false;
    m_publisherId.clear();
    m_fill.Reseed(m_settings.seed, kFillStream);
}

// Runs when the overlay layer is lost, so timer ids and overlays are dropped, not cancelled or
// dismissed.
void AdMediationSdk::ForgetLayer() {
    for (Slot& s : m_slots) {
        s.timer = 0;
        // The answer will no longer arrive. Left at Loading, the slot would make Fetch return
        // early from then on. A Ready interstitial or video needs no layer yet and is kept.
        if (s.load == Load::Loading) s.load = Load::Idle;
    }
    // This clears wanted too, so the banner comes back only after another ShowBanner.
    m_slots[Banner] = Slot{};
    m_fullScreen.reset();
    m_banner.reset();
    m_testSuite.reset();
}

bool AdMediationSdk::IsValidPublisherId(std::string_view id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool AdMediationSdk::Start(const std::string& publisherId, int options) {
    if (m_started) {
        Log::Warning("AdMediationSdk: Start ignored, already started");
        return false;
    }
    if (!IsValidPublisherId(publisherId)) {
        // The id itself is not echoed: it is outside input of any length.
        Log::Error("AdMediationSdk: Start refused: the publisher id (" + std::to_string(publisherId.size()) +
                   " characters) must be 32 lower-case hexadecimal characters");
        return false;
    }
    // Set before the networks are reported, so a listener may already fetch from inside its
    // "initialized" call.
    m_started = true;
    m_publisherId = publisherId;
    std::string names;
    for (const auto& n : m_settings.mediation.networks) names += (names.empty() ? "" : ", ") + n.name;
    Log::Info("AdMediationSdk: started with options " + std::to_string(options) + ", consent " +
              (m_consent ? "given" : "not given") + ", networks: " + names);
    for (const auto& n : m_settings.mediation.networks) Notify(n.name, "initialized");
    RefreshTestSuite();
    return true;
}

float AdMediationSdk::Rate(const MediationNetwork& n, Kind kind) const {
    switch (kind) {
        case Interstitial: return n.interstitial;
        case Incentivized: return n.video;
        case Banner: return n.banner;
    }
    return 0;
}

// Takes the slot's own field by reference so that it ends at 0, which means no timer. Without a
// layer there is nothing to cancel and the id is just forgotten.
void AdMediationSdk::CancelTimer(int& timer) {
    if (timer == 0) return;
    if (HouseAdsLayer* layer = HouseAdsLayer::Find()) layer->Cancel(timer);
    timer = 0;
}

void AdMediationSdk::Fetch(Kind kind) {
    if (!m_started) {
        Log::Error(std::string("AdMediationSdk: fetching an ") + kKindNames[kind] + " before Start is refused");
        return;
    }
    Slot& s = m_slots[kind];
    if (s.load == Load::Ready && kind != Banner) {
        // A fetch with an ad already loaded reports that ad again, at the next frame (when so set).
        if (s.timer == 0 && m_settings.mediation.reportLoadedAgain)
            s.timer = HouseAdsLayer::Get().Schedule(0, [this, kind] {
                m_slots[kind].timer = 0;
                if (m_slots[kind].load == Load::Ready) Announce(kind);
            });
        return;
    }
    if (s.load != Load::Idle) return;
    CancelTimer(s.timer);  // a retry that is waiting: fetch now instead
    s.load = Load::Loading;
    s.timer = HouseAdsLayer::Get().Schedule(m_settings.mediation.loadDelay, [this, kind] {
        m_slots[kind].timer = 0;
        Answer(kind);
    });
    RefreshTestSuite();
}

void AdMediationSdk::Answer(Kind kind) {
    Slot& s = m_slots[kind];
    if (s.load != Load::Loading) return;
    const MediationNetwork* filled = nullptr;
    // The first network that fills ends the search. With A, B and C listed, if A fails and B
    // fills, A reports a failure, B becomes the slot's network and C is not asked.
    for (const auto& n : m_settings.mediation.networks) {
        if (m_fill.Draw(Rate(n, kind))) {
            filled = &n;
            break;
        }
        Notify(n.name, kind == Banner ? "banner-fetch_failed" : "fetch_failed");
    }
    if (!filled) {
        // Back to Idle before the listener hears of the failure, so it may fetch again at once.
        s.load = Load::Idle;
        RefreshTestSuite();
        Display(kind, kind == Banner ? "error" : "fetch_failed");
        const float retry = m_settings.mediation.retryDelay;
        // Looked at after the listener has run, since it may have started a fetch, hidden the
        // banner or reset the SDK; a retry is then not added. A delay of 0 or less turns retries
        // off.
        if (retry > 0 && (kind != Banner || m_slots[kind].wanted) && m_slots[kind].load == Load::Idle &&
            m_slots[kind].timer == 0 && m_started)
            m_slots[kind].timer = HouseAdsLayer::Get().Schedule(retry, [this, kind] {
                m_slots[kind].timer = 0;
                Fetch(kind);
            });
        return;
    }
    // Ready before any report, so a listener can show the ad as soon as it hears "available".
    s.load = Load::Ready;
    s.network = filled->name;
    if (kind == Banner) {
        const std::string network = filled->name;  // the listeners may reconfigure
        Notify(network, "banner-loaded");
        PlaceBanner();
        Display(kind, "loaded");
    } else {
        Announce(kind);
    }
    RefreshTestSuite();
}

void AdMediationSdk::Announce(Kind kind) {
    const std::string network = m_slots[kind].network;  // the listeners may reconfigure
    Notify(network, "available");
    Display(kind, "available");
}

bool AdMediationSdk::Available(Kind kind) const { return m_started && m_slots[kind].load == Load::Ready; }

// Interstitials and videos share m_fullScreen, so either one blocks the other. A refusal is
// reported as "failed" and leaves the slot as it was.
void AdMediationSdk::ShowFullScreen(Kind kind) {
    Slot& s = m_slots[kind];
    const char* refusal = nullptr;
    if (!m_started) refusal = " before Start is refused";
    else if (m_fullScreen) refusal = " refused: another ad is on screen";
    else if (s.load != Load::Ready) refusal = " refused: none is available";
    if (refusal) {
        Log::Warning(std::string("AdMediationSdk: showing an ") + kKindNames[kind] + refusal);
        Display(kind, "failed");
        return;
    }
    const std::string network = s.network;
    // The ad is used up before "show" is reported: from here availability answers false, and the
    // name lives on only in the local copy.
    s.load = Load::Idle;
    s.network.clear();
    Notify(network, "show");

    const MediationSettings& m = m_settings.mediation;
    HouseAdOverlay::Options o;
    o.kind = kind == Interstitial ? HouseAdOverlay::Kind::Interstitial : HouseAdOverlay::Kind::Video;
    o.title = network;
    o.closeDelay = m.closeDelay;
    o.length = m.videoLength;
    o.skippable = m.videoSkippable;
    o.user = m_settings.simulateUser;
    o.userDelay = m_settings.simulateAfter;
    m_fullScreen = HouseAdOverlay::Show(o, [this, kind](HouseAdOverlay::Outcome outcome) {
        OnFullScreenEnd(kind, outcome == HouseAdOverlay::Outcome::Finished);
    });
    Display(kind, "show");
    RefreshTestSuite();
}

void AdMediationSdk::OnFullScreenEnd(Kind kind, bool finished) {
    // Cleared first, so a listener told of "hide" can show another ad without being refused.
    m_fullScreen.reset();
    if (kind == Incentivized) Display(kind, finished ? "incentivized_result_complete" : "incentivized_result_incomplete");
    Display(kind, "hide");
    // Does nothing if a listener has already started this fetch, because the slot is then Loading.
    Fetch(kind);
}

void AdMediationSdk::ShowBanner(const BannerOptions& options) {
    if (!m_started) {
        Log::Error("AdMediationSdk: showing a banner before Start is refused");
        return;
    }
    Slot& s = m_slots[Banner];
    if (options.position != "bottom" && options.position != "top")
        Log::Warning("AdMediationSdk: unknown banner position '" + options.position + "', using bottom");
    // Keeps retries going after a failed answer; HideBanner clears it.
    s.wanted = true;
    s.top = options.position == "top";
    if (HouseAdOverlay* banner = m_banner.get()) {
        // A strip already up is rebuilt only when its position changes. During a load the new
        // position is simply stored: asking for bottom, then top, before the answer places the
        // strip at the top.
        if (banner->options().top != s.top) PlaceBanner();
        return;
    }
    Fetch(Banner);
}

// Replaces a strip that is up and takes network and position from the slot, so the slot must be
// filled in before the call. It reports nothing itself.
void AdMediationSdk::PlaceBanner() {
    if (HouseAdOverlay* old = m_banner.get()) old->Dismiss();
    const Slot& s = m_slots[Banner];
    HouseAdOverlay::Options o;
    o.kind = HouseAdOverlay::Kind::Banner;
    o.title = s.network;
    o.top = s.top;
    m_banner = HouseAdOverlay::Show(o, nullptr);
}

void AdMediationSdk::HideBanner() {
    Slot& s = m_slots[Banner];
    // Drops a pending answer or retry, so the banner does not reappear after being hidden.
    CancelTimer(s.timer);
    s = Slot{};
    if (HouseAdOverlay* banner = m_banner.get()) banner->Dismiss();
    m_banner.reset();
    RefreshTestSuite();
}

bool AdMediationSdk::IsBannerShown() const { return bool(m_banner); }

std::vector<std::string> AdMediationSdk::TestSuiteLines() const {
    std::vector<std::string> lines;
    lines.push_back("Mediation test suite");
    lines.push_back(std::string("SDK: ") + (m_started ? "started" : "not started") +
                    ", consent: " + (m_consent ? "given" : "not given"));
    for (const auto& n : m_settings.mediation.networks) {
        auto state = [&](Kind kind) -> std::string {
            const Slot& s = m_slots[kind];
            if (s.load == Load::Ready && s.network == n.name) return kind == Banner ? "shown" : "ready";
            // Which network will fill is not known while loading, so every network's line says
            // "loading" for that kind.
            if (s.load == Load::Loading) return "loading";
            return "-";
        };
        lines.push_back(n.name + ": interstitial " + state(Interstitial) + ", video " + state(Incentivized) +
                        ", banner " + state(Banner));
    }
    return lines;
}

void AdMediationSdk::ShowMediationTestSuite() {
    // One suite at a time: a second call leaves the open one in place. Its lines are built on
    // opening and later replaced by RefreshTestSuite.
    if (m_testSuite) return;
    HouseAdOverlay::Options o;
    o.kind = HouseAdOverlay::Kind::TestSuite;
    o.lines = TestSuiteLines();
    o.user = m_settings.simulateUser;
    o.userDelay = m_settings.simulateAfter;
    m_testSuite = HouseAdOverlay::Show(o, [this](HouseAdOverlay::Outcome) { m_testSuite.reset(); });
}

void AdMediationSdk::RefreshTestSuite() {
    if (HouseAdOverlay* suite = m_testSuite.get()) suite->SetLines(TestSuiteLines());
}

void AdMediationSdk::Notify(const std::string& network, const char* event) {
    // Calls a copy, so a listener that replaces or clears itself during the call does not destroy
    // the function that is running. An empty listener is skipped. Display works the same way.
    if (NetworkCallbackListener listener = m_networkListener) listener(network, event);
}

void AdMediationSdk::Display(Kind kind, const char* state) {
    if (DisplayListener listener = m_display[kind]) listener(state, kDefaultTag);
}

}  // namespace engine::sdk
