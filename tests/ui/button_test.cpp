/*
 * Sends simulated pointer input to overlapping UI buttons and checks which listener runs. The
 * fixture builds two canvases, and each button's listener appends its name to one shared string,
 * so a test can see which buttons were clicked, in what order and how often. The tests cover hit
 * order and blocking, the press and release sequence, what game code sees during a press, listener
 * lists that throw or change while running, and a scaled screen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/ui/ui_fixture.h"
#include "tests/expect_log.h"

using namespace engine;

namespace {

// Two canvases over the screen centre (540, 960):
//   "overlay" canvas (sort order 1, made first): an Image "blocker", inactive unless a case turns it on;
//   "hud" canvas (sort order 0): button "back", then group "frontGroup" holding button "front" with a
//   text label child; front is the later sibling, so on top of back.
class ButtonTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The string must be emptied here because the case table calls SetUp again on the same
        // fixture object.
        clicks.clear();
        overlay = GameObject::Create("overlay")->AddComponent<Canvas>();
        overlay->sortingOrder = 1;
        blocker = Rect("blocker", overlay->gameObject(), {}, {600, 600})->gameObject()->AddComponent<Image>();
        // Left active, it would cover both buttons from the higher canvas and swallow each tap at
        // the centre.
        blocker->gameObject()->SetActive(false);
        hud = GameObject::Create("hud")->AddComponent<Canvas>();
        back = MakeButton("back", hud->gameObject());
        frontGroup = Rect("frontGroup", hud->gameObject(), {}, {400, 400})->gameObject()->AddComponent<CanvasGroup>();
        front = MakeButton("front", frontGroup->gameObject());
        Rect("label", front->gameObject(), {0, 0}, {100, 40})->gameObject()->AddComponent<Text>()->SetText("GO");
    }
    // The listener keeps the name pointer, not a copy, so name must outlive the button; string
    // literals do. Appending rather than assigning makes a double click visible, as in
    // "frontfront".
    Button* MakeButton(const char* name, GameObject* parent) {
        GameObject* go = Rect(name, parent, {}, {400, 400})->gameObject();
        go->AddComponent<Image>();
        auto* b = go->AddComponent<Button>();
        b->onClick.AddListener([this, name] { clicks += name; });
        return b;
    }

public:
    // Public because the case lambdas reach these through a ButtonTest reference, and C++ denies a
    // derived test class access to protected members through a base reference.
    Canvas* overlay = nullptr;
    Canvas* hud = nullptr;
    Image* blocker = nullptr;
    Button* back = nullptr;
    Button* front = nullptr;
    CanvasGroup* frontGroup = nullptr;
    std::string clicks;
};

TEST_F(ButtonTest, TapClicksTheTopMostInteractableButton) {
    // The setUp function changes the freshly built scene; clicked is the whole expected click
    // string, empty when the tap is absorbed or hits nothing.
    struct Case {
        const char* what;
        std::function<void(ButtonTest&)> setUp;
        const char* clicked;
    } cases[] = {
        {"later sibling on top", [](ButtonTest&) {}, "front"},
        {"not interactable takes the tap", [](ButtonTest& t) { t.front->interactable = false; }, ""},
        {"group not interactable", [](ButtonTest& t) { t.frontGroup->interactable = false; }, ""},
        {"group lets taps through", [](ButtonTest& t) { t.frontGroup->blocksRaycasts = false; }, "back"},
        {"inactive front", [](ButtonTest& t) { t.front->gameObject()->SetActive(false); }, "back"},
        {"disabled front button", [](ButtonTest& t) { t.front->SetEnabled(false); }, ""},
        {"image on a higher canvas blocks", [](ButtonTest& t) { t.blocker->gameObject()->SetActive(true); }, ""},
        {"blocker that is no raycast target",
         [](ButtonTest& t) {
             t.blocker->gameObject()->SetActive(true);
             t.blocker->raycastTarget = false;
         },
         "front"},
        {"blocker's canvas sorted below",
         [](ButtonTest& t) {
             t.blocker->gameObject()->SetActive(true);
             // Below the hud canvas's 0, so the buttons are hit first.
             t.overlay->sortingOrder = -1;
         },
         "front"},
        {"front moved behind back", [](ButtonTest& t) { t.frontGroup->transform()->SetSiblingIndex(0); }, "back"},
        {"fully transparent blocker",
         [](ButtonTest& t) {
             t.blocker->gameObject()->SetActive(true);
             // A plain image at zero alpha lets the tap through, whereas a button's own image at
             // zero alpha, in the last case, still takes it.
             t.blocker->SetAlpha(0);
         },
         "front"},
        {"front's group faded out", [](ButtonTest& t) { t.frontGroup->SetAlpha(0); }, "back"},
        {"clear button keeps its rectangle",
         [](ButtonTest& t) { t.front->GetComponent<Image>()->SetAlpha(0); }, "front"},
    };
    // Each case alters the scene, so it is rebuilt every time. TearDown goes first because the
    // framework has already run SetUp once, and its own final TearDown then pairs with the last
    // SetUp here.
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        c.setUp(*this);
        Tap({540, 960});
        EXPECT_EQ(clicks, c.clicked) << c.what;
    }
}

TEST_F(ButtonTest, ClickNeedsPressAndReleaseOverTheSameButton) {
    Press({540, 960});
    EXPECT_EQ(clicks, "");  // not on press
    // The press is remembered as soon as it lands, and the release is then matched against that
    // button.
    EXPECT_EQ(EventSystem::pressedButton(), front);
    Release();
    EXPECT_EQ(clicks, "front");

    clicks.clear();
    Press({540, 960});
    Move({100, 100});  // dragged off the buttons
    Release();
    EXPECT_EQ(clicks, "");

    // The reverse drag: the press starts outside the buttons, which span 340..740 by 760..1160, so
    // releasing over one is no click.
    Press({100, 100});
    Move({540, 960});
    Release();
    EXPECT_EQ(clicks, "");

    // Made not interactable while held: the release does nothing.
    Press({540, 960});
    front->interactable = false;
    Release();
    EXPECT_EQ(clicks, "");

    // Press and release within one frame still clicks.
    front->interactable = true;
    // Feeding both events before a single Step puts press and release in the same frame.
    Input::BeginFrame();
    Input::PointerDown({540, 960});
    Input::PointerUp();
    Engine::Get().Step(1.f / 60.f);
    EXPECT_EQ(clicks, "front");
}

// Stores one entry per press, read in Update during the frame the pointer goes down, so the
// over-UI answer must already be right by then.
struct PressProbe : Component {
    std::vector<bool> seen;
    void Update() override {
        if (Input::GetMouseButtonDown(0)) seen.push_back(EventSystem::IsPointerOverUI());
    }
};

TEST_F(ButtonTest, GameCodeSeesWhetherAPressIsOverUI) {
    auto* probe = GameObject::Create("game")->AddComponent<PressProbe>();
    Frame();
    Tap({540, 960});
    Tap({540, 100});
    // With the group letting taps through and the back button inactive, nothing is left at the
    // centre to hit, so the third entry is false where the first was true.
    frontGroup->blocksRaycasts = false;
    back->gameObject()->SetActive(false);
    Tap({540, 960});
    EXPECT_EQ(probe->seen, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(EventSystem::IsPointerOverUI());  // nothing held
}

TEST_F(ButtonTest, ThrowingListenerIsReportedAndTheOthersStillRun) {
    sbtest::ExpectLogged logged("Exception: std.runtime_error: bad handler");
    int calls = 0;
    front->onClick.RemoveAllListeners();
    // Added first, so the counter below reaches 1 only if the run carries on past the exception.
    int id = front->onClick.AddListener([] { throw std::runtime_error("bad handler"); });
    front->onClick.AddListener([&] { ++calls; });
    Tap({540, 960});
    EXPECT_EQ(calls, 1);
    ASSERT_FALSE(Log::Captured().empty());
    EXPECT_NE(Log::Captured().back().find("bad handler"), std::string::npos);
    front->onClick.RemoveListener(id);
    // Emptied so that the check after the second tap sees only what that tap logged.
    Log::ClearCaptured();
    Tap({540, 960});
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(Log::Captured().empty());
    EXPECT_EQ(front->onClick.listenerCount(), 1u);
}

TEST_F(ButtonTest, ListenersMayChangeTheListWhileTheyRun) {
    front->onClick.RemoveAllListeners();
    std::string log;
    int once = 0;
    // The id is assigned after the lambda is created; capturing it by reference lets the listener
    // read the real value when it runs.
    once = front->onClick.AddListener([&] {
        log += "once;";
        front->onClick.RemoveListener(once);
        // A listener added during a run waits for the next click. The first tap therefore logs
        // "once;always;", and the second adds "always;later;", the newcomer running last.
        front->onClick.AddListener([&] { log += "later;"; });
    });
    front->onClick.AddListener([&] { log += "always;"; });
    Tap({540, 960});
    EXPECT_EQ(log, "once;always;");
    Tap({540, 960});
    EXPECT_EQ(log, "once;always;always;later;");
    EXPECT_EQ(front->onClick.listenerCount(), 2u);
}

TEST_F(ButtonTest, TapsFollowTheScaledScreen) {
    // Half the width and height used by the other tests, so canvas positions map to screen
    // positions at a factor of 0.5.
    SetScreen(540, 960);
    // The front button spans canvas 340..740 = screen 170..370 horizontally.
    Tap({175, 480});
    EXPECT_EQ(clicks, "front");
    // Screen x 165 is canvas 330, just left of the edge at 340, so the string stays at a single
    // "front".
    Tap({165, 480});
    EXPECT_EQ(clicks, "front");
}

}  // namespace
