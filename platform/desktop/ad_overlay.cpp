#include "platform/desktop/ad_overlay.h"

#include <algorithm>
#include <cmath>

#include "platform/desktop/desktop_sdks.h"
#include "platform/engine/input.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace engine::sdk {
namespace {

// Slack for the sums of frame times that should land exactly on a delay.
constexpr float kTimeSlack = 1e-4f;

HouseAdsState& State() { return DesktopSdks::Current().houseAds; }

}  // namespace

// ---------------------------------------------------------------- layer

HouseAdsLayer& HouseAdsLayer::Get() {
    if (HouseAdsLayer* layer = State().layer.get()) return *layer;
    GameObject* go = Engine::Get().CreateObject(kObjectName);
    Engine::Get().DontDestroyOnLoad(go);
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = kSortOrder;
    canvas->scaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1080, 1920};
    HouseAdsLayer* layer = go->AddComponent<HouseAdsLayer>();
    State().layer = layer;
    return *layer;
}

HouseAdsLayer* HouseAdsLayer::Find() { return State().layer.get(); }

// Ids count up from 1 and are not reused, so cancelling a step that has already run does nothing.
// The slack comes off the due time: a 0.5 s delay set at 10 s falls due at 10.4999, so frame times
// that add up to a hair under 10.5 still count.
int HouseAdsLayer::Schedule(float delay, std::function<void()> fn) {
    int id = m_nextId++;
    m_timers.push_back({id, Time::unscaledTime() + std::max(0.f, delay) - kTimeSlack, std::move(fn)});
    return id;
}

void HouseAdsLayer::Cancel(int id) {
    std::erase_if(m_timers, [id](const Timer& t) { return t.id == id; });
}

bool HouseAdsLayer::Scheduled(int id) const {
    return std::any_of(m_timers.begin(), m_timers.end(), [id](const Timer& t) { return t.id == id; });
}

void HouseAdsLayer::Update() {
    // Earliest first; a step may schedule or cancel others.
    for (;;) {
        auto due = m_timers.end();
        // Searches afresh after each call, because fn may have changed m_timers and invalidated
        // the iterators. With equal due times the strict comparison picks the one scheduled first.
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->due <= Time::unscaledTime() && (due == m_timers.end() || it->due < due->due)) due = it;
        if (due == m_timers.end()) return;
        // Taken out and erased before the call, so fn may add or cancel timers, and Scheduled
        // already answers false for this step while it runs.
        std::function<void()> fn = std::move(due->fn);
        m_timers.erase(due);
        fn();
    }
}

void HouseAdsLayer::OnDestroy() {
    m_timers.clear();
    HouseAdsState& state = State();
    // Cleared before the handlers run, so Find gives them null rather than the dying layer. A
    // reference to another layer is left alone.
    if (state.layer.get() == this) state.layer.reset();
    // A copy, since a handler may add or remove handlers while the loop runs. One removed during
    // this pass is still called.
    auto handlers = state.lostHandlers;
    for (auto& h : handlers) h.fn();
}

int HouseAdsState::AddLostHandler(std::function<void()> handler) {
    lostHandlers.push_back({nextLostHandler, std::move(handler)});
    return nextLostHandler++;
}

void HouseAdsState::RemoveLostHandler(int id) {
    std::erase_if(lostHandlers, [id](const LostHandler& h) { return h.id == id; });
}

// ---------------------------------------------------------------- overlay

namespace {

// Layout in canvas units of the 1080 x 1920 reference screen.
constexpr float kMargin = 40;
constexpr Vec2 kCloseSize{130, 130};
constexpr Vec2 kSkipSize{300, 130};  // 44 CSS px high on a 390 px wide phone
constexpr float kBannerHeight = 150;
constexpr float kLineHeight = 64;
const std::string kNoText;

// The made-up products our house ads show.
struct Product {
    const char* name;
    const char* tagline;
    const char* action;
    const char* icon;
};
constexpr Product kInterstitialProduct{"Orbit Garden", "Grow a garden on a tiny planet", "PLAY FREE", "house_app_icon"};
constexpr Product kVideoProduct{"Lantern Drift", "Light the way across the lake", "INSTALL", "house_app_icon_lantern"};
constexpr Product kBannerProduct{"Orbit Garden", "", "PLAY", "house_app_icon"};
constexpr Vec2 kCardSize{1000, 430};
const Color kCardInk = Color::RGBA8(28, 30, 58);

// Pivot and anchor are the same point, so position is the gap between that point of the parent and
// of the child. Close, at anchor {1, 1} with offset {-40, -40} and 130 wide, spans x 910 to 1040
// of 1080.
RectTransform* Place(GameObject* go, Vec2 anchor, Vec2 position, Vec2 size) {
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchor, anchor);
    rt->pivot = anchor;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

GameObject* Child(GameObject* parent, const char* name) {
    GameObject* go = Engine::Get().CreateObject(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

}  // namespace

const char* HouseAdOverlay::SpriteName(Kind kind) {
    switch (kind) {
        case Kind::Interstitial: return "house_interstitial";
        case Kind::Video: return "house_video";
        case Kind::Banner: return "house_banner";
        case Kind::TestSuite: return "house_test_suite";
    }
    return "";
}

HouseAdOverlay* HouseAdOverlay::Show(const Options& options, std::function<void(Outcome)> onEnd) {
    HouseAdsLayer& layer = HouseAdsLayer::Get();
    ConstructScope scope;
    GameObject* go = Engine::Get().CreateObject(SpriteName(options.kind));
    go->transform()->SetParent(layer.transform(), false);
    auto* overlay = go->AddComponent<HouseAdOverlay>();
    overlay->m_options = options;
    overlay->m_onEnd = std::move(onEnd);
    overlay->Build();
    // The test suite fills the screen too but leaves the game running.
    if (options.kind == Kind::Interstitial || options.kind == Kind::Video) overlay->HoldGameTime();
    return overlay;
}

void HouseAdOverlay::HoldGameTime() {
    if (m_holdsTime) return;
    m_holdsTime = true;
    HouseAdsState& state = State();
    // Only the first full-screen ad saves the time scale; a second would save the 0 set here. With
    // a scale of 1 and two ads open, closing one leaves the scale at 0, and closing the other
    // restores 1.
    if (state.fullScreenAds++ == 0) {
        state.heldTimeScale = Time::timeScale();
        Time::timeScale() = 0;
    }
}

// Reached from both End and OnDestroy; m_holdsTime makes the second call a no-op, so each overlay
// is counted down once.
void HouseAdOverlay::ReleaseGameTime() {
    if (!m_holdsTime) return;
    m_holdsTime = false;
    HouseAdsState& state = State();
    if (--state.fullScreenAds == 0) Time::timeScale() = state.heldTimeScale;
}

// Covers an overlay destroyed without End; otherwise the count would stay up and the game would
// stay frozen.
void HouseAdOverlay::OnDestroy() { ReleaseGameTime(); }

Text* HouseAdOverlay::AddText(const char* name, Vec2 anchor, Vec2 position, Vec2 size, int fontSize) {
    GameObject* go = Child(gameObject(), name);
    Place(go, anchor, position, size);
    auto* text = go->AddComponent<Text>();
    text->SetFontSize(fontSize);
    text->raycastTarget = false;
    return text;
}

Image* HouseAdOverlay::AddImage(const char* name, const char* sprite, Vec2 anchor, Vec2 position, Vec2 size) {
    GameObject* go = Child(gameObject(), name);
    Place(go, anchor, position, size);
    auto* image = go->AddComponent<Image>();
    image->sprite = Sprite::Named(sprite);
    image->raycastTarget = false;
    return image;
}

void HouseAdOverlay::AddCard(float bottom) {
    const Product& p = m_options.kind == Kind::Video ? kVideoProduct : kInterstitialProduct;
    const Vec2 anchor{0.5f, 0};
    const float x0 = -kCardSize.x / 2, top = bottom + kCardSize.y;
    AddImage("Card", "house_card", anchor, {0, bottom}, kCardSize)->rectTransform()->pivot = {0.5f, 0};
    auto at = [&](const char* name, Vec2 topLeft, Vec2 size) {
        GameObject* go = Child(gameObject(), name);
        RectTransform* rt = Place(go, anchor, {}, size);
        rt->pivot = {0, 1};
        rt->anchoredPosition = {x0 + topLeft.x, top - topLeft.y};
        return go;
    };
    GameObject* icon = at("Icon", {40, 40}, {190, 190});
    auto* image = icon->AddComponent<Image>();
    image->sprite = Sprite::Named(p.icon);
    image->raycastTarget = false;
    auto text = [&](const char* name, Vec2 topLeft, Vec2 size, int fontSize, const char* value) {
        auto* t = at(name, topLeft, size)->AddComponent<Text>();
        t->SetFontSize(fontSize);
        t->SetAlignment(TextAnchor::MiddleLeft);
        t->SetText(value);
        t->color = kCardInk;
        t->raycastTarget = false;
        return t;
    };
    text("Product", {260, 50}, {700, 100}, 76, p.name)->SetBold(true);
    text("Tagline", {260, 150}, {700, 70}, 38, p.tagline)->color = Color{kCardInk.r, kCardInk.g, kCardInk.b, 0.7f};
    // The call to action is a picture of a button: the ad's only actions are Close and Skip.
    GameObject* action = at("Action", {40, 270}, {kCardSize.x - 80, 124});
    auto* button = action->AddComponent<Image>();
    button->sprite = Sprite::Named("house_cta");
    button->raycastTarget = false;
    Text* label = text("ActionText", {40, 270}, {kCardSize.x - 80, 124}, 56, p.action);
    label->SetAlignment(TextAnchor::MiddleCenter);
    label->SetBold(true);
    label->color = Color::White();
    label->SetOutline(true);
}

void HouseAdOverlay::AddAdMark(Vec2 anchor, Vec2 position) {
    AddImage("AdMark", "house_ad_mark", anchor, position, {96, 56});
    Text* mark = AddText("AdMarkText", anchor, position, {96, 56}, 34);
    mark->SetText("Ad");
    mark->SetBold(true);
    mark->color = kCardInk;
}

// The image keeps its raycast setting, unlike in AddImage, so the pointer can hit the button,
// while the label over it is no target. The listener captures this, as the button is a child of
// the overlay.
Button* HouseAdOverlay::AddButton(const char* name, const char* sprite, const char* label, Vec2 anchor, Vec2 position,
                                  Vec2 size, void (HouseAdOverlay::*action)()) {
    GameObject* go = Child(gameObject(), name);
    Place(go, anchor, position, size);
    go->AddComponent<Image>()->sprite = Sprite::Named(sprite);
    auto* button = go->AddComponent<Button>();
    button->onClick.AddListener([this, action] { (this->*action)(); });
    GameObject* textObject = Child(go, "Text");
    textObject->AddComponent<RectTransform>()->Stretch();
    auto* text = textObject->AddComponent<Text>();
    text->SetText(label);
    text->SetBold(true);
    text->raycastTarget = false;
    return button;
}

void HouseAdOverlay::Build() {
    GameObject* go = gameObject();
    auto* rt = go->AddComponent<RectTransform>();
    const bool banner = m_options.kind == Kind::Banner;
    if (banner) {
        const float y = m_options.top ? 1.f : 0.f;
        rt->SetAnchors({0, y}, {1, y});
        rt->pivot = {0.5f, y};
        rt->sizeDelta = {0, kBannerHeight};
    } else {
        rt->Stretch();
    }
    auto* image = go->AddComponent<Image>();
    image->sprite = Sprite::Named(SpriteName(m_options.kind));

    m_attribution = m_options.kind == Kind::TestSuite ? "" : "House ad";
    if (!m_options.title.empty() && !m_attribution.empty()) m_attribution += " - " + m_options.title;
    if (banner) {
        AddImage("Icon", kBannerProduct.icon, {0, 0.5f}, {20, 0}, {116, 116});
        AddAdMark({0, 1}, {156, -16});
        Text* name = AddText("Product", {0, 0.5f}, {156, -30}, {560, 70}, 48);
        name->SetAlignment(TextAnchor::MiddleLeft);
        name->SetBold(true);
        name->SetText(kBannerProduct.name);
        AddImage("Action", "house_cta", {1, 0.5f}, {-24, 0}, {220, 96});
        Text* action = AddText("ActionText", {1, 0.5f}, {-24, 0}, {220, 96}, 44);
        action->SetText(kBannerProduct.action);
        action->SetBold(true);
    } else if (m_options.kind != Kind::TestSuite) {
        AddAdMark({0.5f, 1}, {0, -kMargin - 20});
    }

    const Vec2 topRight{1, 1};
    switch (m_options.kind) {
        case Kind::Interstitial:
        case Kind::TestSuite:
            if (m_options.kind == Kind::Interstitial) AddCard(2 * kMargin);
            m_close = AddButton("Close", "house_close", "X", topRight, {-kMargin, -kMargin}, kCloseSize,
                                &HouseAdOverlay::PressClose);
            if (m_options.kind == Kind::TestSuite) RevealClose();
            else m_close->gameObject()->SetActive(false);
            if (m_options.kind == Kind::TestSuite) SetLines(m_options.lines);
            break;
        case Kind::Video:
            AddCard(2 * kMargin + 50);
            AddImage("ProgressTrack", "house_progress", {0.5f, 0}, {0, kMargin}, {1000, 16})->color = Color{1, 1, 1, 0.25f};
            m_progress = AddImage("Progress", "house_progress", {0.5f, 0}, {0, kMargin}, {1000, 16});
            m_progress->type = Image::Type::Filled;
            m_progress->fillMethod = Image::FillMethod::Horizontal;
            m_progress->SetFillAmount(0);
            m_countdown = AddText("Countdown", {0, 1}, {kMargin, -kMargin}, {200, kCloseSize.y}, 64);
            m_countdown->SetOutline(true);
            if (m_options.skippable)
                m_skip = AddButton("Skip", "house_skip", "Skip", topRight, {-kMargin, -kMargin}, kSkipSize,
                                   &HouseAdOverlay::PressSkip);
            RefreshCountdown();
            break;
        case Kind::Banner:
            break;
    }
}

Rect HouseAdOverlay::ScreenRect() const { return GetComponent<RectTransform>()->GetScreenRect(); }

Rect HouseAdOverlay::CloseRect() const {
    return m_close ? m_close->GetComponent<RectTransform>()->GetScreenRect() : Rect{};
}

Rect HouseAdOverlay::SkipRect() const {
    return m_skip ? m_skip->GetComponent<RectTransform>()->GetScreenRect() : Rect{};
}

// An ended overlay counts as having no buttons, so a press that arrives after End is ignored.
bool HouseAdOverlay::CloseVisible() const { return !m_ended && m_close && m_close->gameObject()->activeSelf(); }

bool HouseAdOverlay::SkipVisible() const { return !m_ended && bool(m_skip); }

// Rounds up, so a 5 s video starts at 5 and reaches 0 only when time is up. The slack absorbs
// rounding in the sum: at 0.99999 s, 5 - 0.99999 - 0.0001 is 3.99991, which already shows 4.
int HouseAdOverlay::SecondsLeft() const {
    return std::max(0, int(std::ceil(m_options.length - m_elapsed - kTimeSlack)));
}

const std::string& HouseAdOverlay::CountdownText() const { return m_countdown ? m_countdown->text() : kNoText; }


std::vector<std::string> HouseAdOverlay::Lines() const {
    std::vector<std::string> lines;
    for (const auto& t : m_lines)
        if (t && t->gameObject()->activeSelf()) lines.push_back(t->text());
    return lines;
}

// Texts are reused: m_lines grows to the longest list seen, and a shorter list only hides the
// surplus, which Lines leaves out. The first line starts at -210, 40 units below Close, and the
// next at -274.
void HouseAdOverlay::SetLines(const std::vector<std::string>& lines) {
    m_options.lines = lines;
    ConstructScope scope;
    while (m_lines.size() < lines.size()) {
        float y = -2 * kMargin - kCloseSize.y - kLineHeight * float(m_lines.size());
        Text* t = AddText("Line", {0.5f, 1}, {0, y}, {1000, kLineHeight}, 40);
        t->SetAlignment(TextAnchor::MiddleLeft);
        m_lines.push_back(t);
    }
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (Text* t = m_lines[i].get()) {
            t->gameObject()->SetActive(i < lines.size());
            if (i < lines.size() && t->text() != lines[i]) t->SetText(lines[i]);
        }
    }
}

void HouseAdOverlay::PressClose() {
    if (CloseVisible()) End(Outcome::Closed);
}

void HouseAdOverlay::PressSkip() {
    if (SkipVisible()) End(Outcome::Skipped);
}

// Dropping the callback first makes End remove the overlay silently.
void HouseAdOverlay::Dismiss() {
    m_onEnd = nullptr;
    End(Outcome::Closed);
}

void HouseAdOverlay::RevealClose() {
    if (!m_close) return;
    m_close->gameObject()->SetActive(true);
    m_closeShownAt = m_elapsed;
}

void HouseAdOverlay::RefreshCountdown() {
    if (!m_countdown) return;
    int left = SecondsLeft();
    // m_shownSeconds starts at -1, which SecondsLeft can't return, so the first call sets the
    // text.
    if (left == m_shownSeconds) return;
    m_shownSeconds = left;
    m_countdown->SetText(std::to_string(left));
}

// The flag goes up first, so a second End, even from within the callback, returns at once. The
// callback runs last, after the clock is released, so if it shows another ad, that ad saves the
// game's own time scale and not this ad's 0.
void HouseAdOverlay::End(Outcome outcome) {
    if (m_ended) return;
    m_ended = true;
    ReleaseGameTime();
    auto onEnd = std::move(m_onEnd);
    m_onEnd = nullptr;
    gameObject()->SetActive(false);
    Engine::Get().Destroy(gameObject());
    if (onEnd) onEnd(outcome);
}

void HouseAdOverlay::Update() {
    if (m_ended) return;
    // Unscaled, because HoldGameTime has set the time scale to 0 and scaled time would stand
    // still.
    m_elapsed += Time::unscaledDeltaTime();
    if (m_options.kind == Kind::Interstitial && !CloseVisible() && m_elapsed + kTimeSlack >= m_options.closeDelay)
        RevealClose();
    if (m_options.kind == Kind::Video) {
        // The guard avoids a division by zero. A video of length 0 shows 0 from Build on and ends
        // as Finished in its first Update.
        if (m_progress && m_options.length > 0) m_progress->SetFillAmount(float(m_elapsed / m_options.length));
        RefreshCountdown();
        // Checked before the simulated user, so with a length and a userDelay of 5 the video
        // counts as Finished, not Skipped.
        if (m_shownSeconds == 0) return End(Outcome::Finished);
    }
    if (m_options.user == SimulatedUser::None) return;
    // With closeDelay 3 and userDelay 1 the click comes at 4 s. Watch and Skip both close ads this
    // way; only Skip presses the skip button, timed from the start of the video.
    if (CloseVisible() && m_elapsed + kTimeSlack >= m_closeShownAt + m_options.userDelay) return m_close->Click();
    if (m_options.user == SimulatedUser::Skip && SkipVisible() && m_elapsed + kTimeSlack >= m_options.userDelay)
        m_skip->Click();
}

}  // namespace engine::sdk
