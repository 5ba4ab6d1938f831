/*
 * Runs the launch splash as one timed sequence. On creation it finds its canvas and images and, if
 * the flag for the editor or the device allows, holds back input, fades the logo and then the
 * background, and hides the canvas. Input is released during the background fade, not at the end.
 * The template builder makes the object tree those lookups expect.
 */
#include "kit/core/SplashScreenManager.h"

#include "kit/core/ExtensionMethods.h"
#include "kit/core/SettingsReader.h"
#include "platform/engine/application.h"
#include "platform/engine/resources.h"
#include "platform/engine/tween.h"

namespace PelmoraSDKSlim {
namespace {

// Alpha of an image through a weak reference: a destroyed image reads as gone.
engine::Tween FadeOut(engine::Graphic* image, float duration) {
    engine::Ref<engine::Graphic> ref(image);
    return engine::Tween::Float(
        image, [ref] { return ref ? ref->alpha() : 0.f; },
        [ref](float a) {
            if (ref) ref->SetAlpha(a);
        },
        0.f, duration);
}

}  // namespace

// Awake() returns early on a duplicate, so a second copy never starts a splash. The references
// must be found before showSplash(), which skips the fade of an image it lacks.
void SplashScreenManager::OnAwakeEvent() {
    Singleton::OnAwakeEvent();
    initRefs();
    const bool show = engine::Application::isEditor() ? ShowSplashOnEditor : ShowSplash;
    if (show) showSplash();
}

// Fills only empty references, so repeated calls from Reset() and OnValidate() keep what is set
// and look again for what was destroyed.
void SplashScreenManager::initRefs() {
    if (!m_SplashCanvas) m_SplashCanvas = gameObject()->GetComponentInChildren<engine::Canvas>();
    if (!m_SplashBackground)
        m_SplashBackground = ExtensionMethods::FindDeepChild<engine::Image>(transform(), k_BackgroundName);
    if (!m_SplashLogo) m_SplashLogo = ExtensionMethods::FindDeepChild<engine::Image>(transform(), k_LogoName);
}

void SplashScreenManager::showSplash() {
    // IsFinished starts as true, so input waits only once a splash begins.
    IsFinished = false;
    engine::Image* background = m_SplashBackground.get();
    engine::Image* logo = m_SplashLogo.get();
    if (background) background->gameObject()->SetActive(true);

    engine::Sequence sequence = engine::Sequence::Create(this);
    sequence.AppendInterval(LogoFadeDelay);
    if (logo)
        sequence.Append(FadeOut(logo, LogoFadeDuration).OnComplete([] { engine::Application::RequestGarbageCollection(); }));
    sequence.AppendInterval(BackgroundFadeDelay);
    if (background) {
        // Join runs the tagline's fade alongside the tween appended last, so nothing may be
        // appended between the two.
        sequence.Append(FadeOut(background, BackgroundFadeDuration));
        // The line under the logo stays until the background fades: the splash is never bare.
        // It is gone by the time input goes through.
        if (engine::Text* tagline = background->gameObject()->GetComponentInChildren<engine::Text>(true))
            sequence.Join(FadeOut(tagline, BackgroundFadeDuration * 0.5f));
    }
    // Counted from the start of the sequence, so keep it in step with the steps above. Delays of 1
    // and 0.5 s with fades of 2 and 1 s give 1 + 2 + 0.5 + 0.5 = 4 s, and the sequence ends at 4.5
    // s.
    sequence.InsertCallback(LogoFadeDelay + LogoFadeDuration + BackgroundFadeDelay + BackgroundFadeDuration * 0.5f,
                            [this] { setIsFinished(); });
    sequence.OnComplete([this] {
        if (engine::Canvas* canvas = m_SplashCanvas.get()) canvas->gameObject()->SetActive(false);
    });
}

void SplashScreenManager::setIsFinished() {
    IsFinished = true;
    for (engine::Image* image : {m_SplashBackground.get(), m_SplashLogo.get()})
        if (image) image->raycastTarget = false;
}

engine::GameObject* SplashScreenManager::BuildTemplate() {
    using namespace engine;
    GameObject* root = GameObject::Create("SplashScreenManager");
    // Build this inside a construction scope: outside one, attaching runs the creation step at
    // once, while both show flags are still false and there is no canvas to find.
    auto* splash = root->AddComponent<SplashScreenManager>();

    std::string error;
    if (std::optional<nlohmann::json> settings = SettingsReader::LoadAsset(k_SettingsAsset, &error)) {
        SettingsReader reader(&*settings, Resources::PathOf(k_SettingsAsset));
        reader.Read("ShowSplash", splash->ShowSplash);
        reader.Read("ShowSplashOnEditor", splash->ShowSplashOnEditor);
        // With all four timings at the 30 s limit, input would wait 30 + 30 + 30 + 15 = 105 s.
        reader.Read("LogoFadeDuration", splash->LogoFadeDuration, 0, k_MaxTiming);
        reader.Read("LogoFadeDelay", splash->LogoFadeDelay, 0, k_MaxTiming);
        reader.Read("BackgroundFadeDuration", splash->BackgroundFadeDuration, 0, k_MaxTiming);
        reader.Read("BackgroundFadeDelay", splash->BackgroundFadeDelay, 0, k_MaxTiming);
        for (const std::string& e : reader.Errors()) Log::Error("SplashScreenManager.BuildTemplate(): " + e);
    } else {
        Log::Error("SplashScreenManager.BuildTemplate(): " + error + "; the splash keeps its defaults");
    }

    GameObject* canvasObject = GameObject::Create("SplashCanvas");
    canvasObject->transform()->SetParent(root->transform(), false);
    canvasObject->AddComponent<RectTransform>();
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->sortingOrder = 1000;  // over every other canvas

    // initRefs() finds the background and the logo by these names, so both sides share the
    // constants.
    GameObject* background = GameObject::Create(k_BackgroundName);
    background->transform()->SetParent(canvasObject->transform(), false);
    background->AddComponent<RectTransform>()->Stretch();
    background->AddComponent<Image>()->sprite = Sprite::Named(k_BackgroundSprite);
    background->SetActive(false);

    GameObject* logo = GameObject::Create(k_LogoName);
    logo->transform()->SetParent(background->transform(), false);
    auto* logoRect = logo->AddComponent<RectTransform>();
    logoRect->sizeDelta = {600, 600};
    auto* logoImage = logo->AddComponent<Image>();
    logoImage->sprite = Sprite::Named(k_LogoSprite);
    logoImage->preserveAspect = true;

    GameObject* tagline = GameObject::Create("SplashTagline");
    tagline->transform()->SetParent(background->transform(), false);
    auto* taglineRect = tagline->AddComponent<RectTransform>();
    taglineRect->anchoredPosition = {0, -200};
    taglineRect->sizeDelta = {900, 80};
    auto* taglineText = tagline->AddComponent<Text>();
    taglineText->SetText("One finger. All the sky.");
    taglineText->SetFontSize(50);
    taglineText->SetBold(true);
    taglineText->SetOutline(true);
    taglineText->color = Color{1, 1, 1, 0.9f};
    // setIsFinished() turns off taps on the two images only, so the tagline must never take any.
    taglineText->raycastTarget = false;
    return root;
}

}  // namespace PelmoraSDKSlim
