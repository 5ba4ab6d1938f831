/*
 * Runs a component that issues two labels from OnGUI and checks that each frame's list holds that
 * frame's labels alone, in call order, in storage that is reused.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

struct Overlay : Component {
    GUIStyle style;
    int frames = 0;
    void Start() override {
        style.normal.textColor = Color::RGBA8(255, 255, 0);
        style.fontSize = 38;
        GUI::depth() = 2;
    }
    void OnGUI() override {
        ++frames;
        // The text alternates, 60 on odd frames and 59 on even ones, so a label left over from the
        // previous frame would be noticed.
        GUI::Label({5, 10, 100, 25}, "FPS :" + std::to_string(frames % 2 ? 60 : 59), style);
        GUI::Label({5, 40, 100, 25}, "second");
    }
};

using GuiTest = UiTest;

TEST_F(GuiTest, LabelsAreCollectedPerFrameAndTheListIsReused) {
    auto* overlay = GameObject::Create("fps")->AddComponent<Overlay>();
    Frame();
    auto labels = GUI::labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "FPS :60");
    EXPECT_EQ(labels[0].position.x, 5);
    EXPECT_EQ(labels[0].position.y, 10);
    EXPECT_EQ(labels[0].style.fontSize, 38);
    EXPECT_EQ(labels[0].style.normal.textColor, Color::RGBA8(255, 255, 0));
    EXPECT_EQ(labels[0].depth, 2);
    EXPECT_EQ(labels[1].text, "second");

    const GUILabelItem* data = labels.data();
    Frame();
    labels = GUI::labels();
    ASSERT_EQ(labels.size(), 2u);  // this frame's labels, not last frame's too
    EXPECT_EQ(labels[0].text, "FPS :59");
    EXPECT_EQ(labels.data(), data);

    Engine::Get().Destroy(overlay);
    Frame();
    // The second frame leaves room for a destroy that takes effect during the first.
    Frame();
    EXPECT_TRUE(GUI::labels().empty());
    // The depth is shared static state that Start set to 2, so it is put back for later tests.
    GUI::depth() = 0;
}

}  // namespace
