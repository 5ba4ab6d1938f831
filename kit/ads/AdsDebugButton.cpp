/*
 * Runs the debug panel's ad operations and builds the panel itself in code. BuildAdsDebugPanel
 * puts an invisible tap spot on the canvas and a column of labelled buttons under a second object,
 * then binds each button to a member function through a reference that may expire. A tap runs the
 * operation, which asks AdsFor for the ads service at that moment and forwards to it. Without a
 * service, the operation's name is logged and nothing else happens.
 */
#include "kit/ads/AdsDebugButton.h"

#include <iterator>

#include "kit/ads/AdsManager.h"
#include "kit/ads/Fps.h"
#include "kit/ads/TestingButtons.h"
#include "kit/core/Managers.h"
#include "kit/core/Utils.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"

namespace PelmoraSDKSlim {

namespace {

// The registry's ads service, or null after logging which operation found none.
AdsManager* AdsFor(std::string_view i_Operation) {
    if (AdsManager* ads = Managers::Instance()->Ads.get()) return ads;
    engine::Log::Error("AdsDebugButton." + Utils::GetFuncName(i_Operation) + "(): no ads service");
    return nullptr;
}

}  // namespace

void AdsDebugButton::RequestBanner() {
    if (AdsManager* ads = AdsFor("RequestBanner")) ads->RequestBanner();
}

void AdsDebugButton::ShowBanner() {
    if (AdsManager* ads = AdsFor("ShowBanner")) ads->ShowBanner();
}

void AdsDebugButton::HideBanner() {
    if (AdsManager* ads = AdsFor("HideBanner")) ads->HideBanner();
}

void AdsDebugButton::RequestInterstital() {
    if (AdsManager* ads = AdsFor("RequestInterstital")) ads->RequestInterstital();
}

void AdsDebugButton::ShowInterstitial() {
    if (AdsManager* ads = AdsFor("ShowInterstitial")) ads->ShowInterstitial();
}

void AdsDebugButton::ShowRewardVideo() {
    AdsManager* ads = AdsFor("ShowRewardVideo");
    if (!ads) return;
    if (!m_RewardVideoSuccess)
        m_RewardVideoSuccess = [](const std::string& /*network*/) {
            engine::Log::Error("DebugButton: RewardVideo finished");
        };
    // Passed by value, so the service moves from its own copy and the member is still there for
    // the next tap.
    ads->ShowRewardVideo(m_RewardVideoSuccess);
}

void AdsDebugButton::ShowTestSuite() {
    if (AdsManager* ads = AdsFor("ShowTestSuite")) ads->ShowTestSuite();
}

void AdsDebugButton::ToggleFPS() {
    AdsManager* ads = AdsFor("ToggleFPS");
    if (!ads) return;
    // The overlay component itself is the on/off state: it is looked for on the ads service's
    // object at each tap, so no separate flag can disagree with it.
    engine::GameObject* carrier = ads->gameObject();
    if (Fps* fps = carrier->GetComponent<Fps>())
        engine::Engine::Get().Destroy(fps);
    else
        carrier->AddComponent<Fps>();
}

// ---------------------------------------------------------------- the panel

namespace {

using engine::GameObject;
using engine::Vec2;

// A column on the left of the canvas, centred vertically (canvas units).
constexpr float k_ButtonWidth = 460;
constexpr float k_ButtonHeight = 110;
constexpr float k_ButtonGap = 16;
constexpr float k_ColumnLeft = 30;
constexpr int k_LabelSize = 40;
constexpr const char* k_ButtonSprite = "debug_button";
constexpr engine::Color k_ButtonColor{0.16f, 0.19f, 0.26f, 0.88f};
// The hidden spot: in the gap of the top row, between the best-score box and
// the settings button.
constexpr Vec2 k_TriggerPosition{250, 0};
constexpr Vec2 k_TriggerSize{180, 180};

GameObject* Child(GameObject* i_Parent, const char* i_Name) {
    GameObject* go = GameObject::Create(i_Name);
    go->transform()->SetParent(i_Parent->transform(), false);
    return go;
}

// Calls `op` on the component while it lives.
template <class T>
auto Bind(T* i_Target, void (T::*i_Op)()) {
    // Holds a reference that turns null when the target is destroyed, so a button that outlives
    // its component does nothing when tapped.
    return [target = engine::Ref<T>(i_Target), i_Op] {
        if (T* t = target.get()) (t->*i_Op)();
    };
}

// Adds one labelled button, placed by its row index alone; the caller must give each button its
// own index or they overlap.
template <class F>
void AddButton(GameObject* i_Column, int i_Row, const char* i_Name, const char* i_Label, F&& i_OnClick) {
    GameObject* go = Child(i_Column, i_Name);
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->anchorMin = rect->anchorMax = {0, 1};
    rect->pivot = {0, 1};
    // Rows hang down from the column's top-left corner, 110 + 16 = 126 units apart, so row 2 sits
    // at y = -252.
    rect->anchoredPosition = {0, -float(i_Row) * (k_ButtonHeight + k_ButtonGap)};
    rect->sizeDelta = {k_ButtonWidth, k_ButtonHeight};
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = engine::Sprite::Named(k_ButtonSprite);
    image->color = k_ButtonColor;
    go->AddComponent<engine::Button>()->onClick.AddListener(std::forward<F>(i_OnClick));

    GameObject* labelObject = Child(go, "Label");
    labelObject->AddComponent<engine::RectTransform>()->Stretch();
    auto* text = labelObject->AddComponent<engine::Text>();
    text->SetText(i_Label);
    text->SetFontSize(k_LabelSize);
    // The label covers the whole button; left as a raycast target, it could take the taps meant
    // for the button under it.
    text->raycastTarget = false;
}

}  // namespace

// The trigger goes on the canvas and not under i_DebugButtons, so that it can be tapped while the
// buttons are still hidden.
void BuildAdsDebugPanel(GameObject* i_AdsDebugCanvas, GameObject* i_DebugButtons) {
    // Tapped five times, it reveals the buttons (the remote settings service counts).
    GameObject* trigger = Child(i_AdsDebugCanvas, "DebugButtonsTrigger");
    auto* triggerRect = trigger->AddComponent<engine::RectTransform>();
    triggerRect->anchorMin = triggerRect->anchorMax = {0.5f, 1};
    triggerRect->pivot = {0.5f, 1};
    triggerRect->anchoredPosition = k_TriggerPosition;
    triggerRect->sizeDelta = k_TriggerSize;
    // The clear colour keeps the spot unseen, while the image still gives taps a graphic to land
    // on.
    trigger->AddComponent<engine::Image>()->color = engine::Color::Clear();
    // The service is searched for among the parents at tap time, so the panel can be built before
    // it is attached to one; with none above it, a tap does nothing.
    trigger->AddComponent<engine::Button>()->onClick.AddListener([spot = engine::Ref<GameObject>(trigger)] {
        if (GameObject* go = spot.get())
            if (auto* remote = go->GetComponentInParent<RemoteSettingsManager>()) remote->ShowTestSuiteDebugClick();
    });

    // Both components sit on the object that holds the column, so the buttons and the targets they
    // call share one owner.
    auto* ads = i_DebugButtons->AddComponent<AdsDebugButton>();
    auto* testing = i_DebugButtons->AddComponent<TestingButtons>();

    struct Row {
        const char* name;
        const char* label;
        void (AdsDebugButton::*op)();
    };
    // Table order is the order on screen, from the top down. A new entry needs no layout change,
    // since the column's height is worked out from the table's size.
    static constexpr Row k_Rows[] = {
        {"RequestBannerButton", "Request Banner", &AdsDebugButton::RequestBanner},
        {"ShowBannerButton", "Show Banner", &AdsDebugButton::ShowBanner},
        {"HideBannerButton", "Hide Banner", &AdsDebugButton::HideBanner},
        {"RequestInterstitalButton", "Request Interstitial", &AdsDebugButton::RequestInterstital},
        {"ShowInterstitialButton", "Show Interstitial", &AdsDebugButton::ShowInterstitial},
        {"ShowRewardVideoButton", "Show Reward Video", &AdsDebugButton::ShowRewardVideo},
        {"ShowTestSuiteButton", "Show Test Suite", &AdsDebugButton::ShowTestSuite},
        {"ToggleFPSButton", "Toggle FPS", &AdsDebugButton::ToggleFPS},
    };
    // One more than the table, for the "Level Failed" button: it calls TestingButtons, and the
    // table's op can point only to members of AdsDebugButton.
    constexpr int k_RowCount = int(std::size(k_Rows)) + 1;

    GameObject* column = Child(i_DebugButtons, "Column");
    auto* columnRect = column->AddComponent<engine::RectTransform>();
    columnRect->anchorMin = columnRect->anchorMax = {0, 0.5f};
    columnRect->pivot = {0, 0.5f};
    columnRect->anchoredPosition = {k_ColumnLeft, 0};
    // There is one gap fewer than there are rows: 9 * 110 + 8 * 16 = 1118 units. The column is
    // centred by this height, so a wrong count would shift it off centre.
    columnRect->sizeDelta = {k_ButtonWidth, k_RowCount * k_ButtonHeight + (k_RowCount - 1) * k_ButtonGap};

    int row = 0;
    for (const Row& r : k_Rows) AddButton(column, row++, r.name, r.label, Bind(ads, r.op));
    // The loop leaves row at 8, the first free index below the table's buttons.
    AddButton(column, row, "SimulateLevelFailedButton", "Level Failed", Bind(testing, &TestingButtons::SimulateLevelFailed));
}

}  // namespace PelmoraSDKSlim
