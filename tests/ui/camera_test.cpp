/*
 * Checks what an orthographic camera sees: conversion between screen and world points, the choice
 * of the main camera, and the lists of sprites, sprite copies and lights to draw. Scenes are built
 * from small helpers, and the collect functions are then called directly, without drawing. With a
 * size of 5 and the camera at the origin, the view reaches from y -5 to 5, and most positions are
 * chosen to lie just inside or clearly outside that. Visibility events are the exception, as they
 * need whole frames to pass.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/engine/render.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

class CameraTest : public UiTest {
protected:
    // The size is half the height of the view in world units. All cameras get the same object
    // name, since it is the tag that the choice of the main camera looks at.
    Camera* MakeCamera(Vec3 pos, float size = 5, const char* tag = "MainCamera") {
        GameObject* go = GameObject::Create("Main Camera");
        go->SetTag(tag);
        go->transform()->SetPosition(pos);
        auto* cam = go->AddComponent<Camera>();
        cam->orthographicSize = size;
        return cam;
    }
    // The sprite is looked up under the object's own name. Order decides the drawing sequence and
    // layer is matched against the camera's mask.
    SpriteRenderer* MakeSprite(const char* name, Vec3 pos, int order = 0, int layer = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->SetLayer(layer);
        auto* r = go->AddComponent<SpriteRenderer>();
        r->sprite = Sprite::Named(name);
        r->sortingOrder = order;
        return r;
    }
};

void ExpectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

TEST_F(CameraTest, ScreenWorldRoundTripsOnPortraitAndOtherAspects) {
    struct Case {
        int w, h;
        float rotation;
        Vec3 bottomLeft, topRight;  // world points of the screen corners (depth 10)
    } cases[] = {
        // half height 5, half width 5 * 1080 / 1920 = 2.8125, camera at (2, 3, -10)
        {1080, 1920, 0, {-0.8125f, -2, 0}, {4.8125f, 8, 0}},
        // 4:3 landscape: half width 5 * 4/3
        {1600, 1200, 0, {2 - 6.6666667f, -2, 0}, {2 + 6.6666667f, 8, 0}},
        // turned a quarter: the screen's right is the world's up
        {1080, 1920, 90, {7, 3 - 2.8125f, 0}, {-3, 3 + 2.8125f, 0}},
    };
    for (const auto& c : cases) {
        SetScreen(c.w, c.h);
        Camera* cam = MakeCamera({2, 3, -10});
        // At 90 degrees the offset of the bottom left corner, (-2.8125, -5), turns into (5,
        // -2.8125). Added to the camera at (2, 3) this gives (7, 0.1875), as in the table.
        cam->transform()->SetRotation(c.rotation);
        std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " rot " + std::to_string(c.rotation);
        // The third value is the distance from the camera, so depth 10 from z -10 lands on z 0.
        ExpectNear(cam->ScreenToWorldPoint({0, 0, 10}), c.bottomLeft, what.c_str());
        ExpectNear(cam->ScreenToWorldPoint({float(c.w), float(c.h), 10}), c.topRight, what.c_str());
        ExpectNear(cam->ScreenToWorldPoint({c.w / 2.f, c.h / 2.f, 10}), {2, 3, 0}, what.c_str());
        // The last point uses depth 4 to show that the depth survives the round trip too, not just
        // the plane at 10.
        for (Vec3 screen : {Vec3{0, 0, 10}, Vec3{123, 1700, 10}, Vec3{float(c.w), 1, 4}}) {
            ExpectNear(cam->WorldToScreenPoint(cam->ScreenToWorldPoint(screen)), screen, what.c_str());
        }
        // World z 5 lies 15 in front of the camera at -10, and a point straight ahead maps to the
        // middle of the screen.
        ExpectNear(cam->WorldToScreenPoint({2, 3, 5}), {c.w / 2.f, c.h / 2.f, 15}, what.c_str());
        // Each case makes its own camera, so the previous one is switched off instead of staying
        // active beside it.
        cam->gameObject()->SetActive(false);
    }
}

TEST_F(CameraTest, MainPrefersTaggedActiveCameraAndFallsBackToAnyActive) {
    EXPECT_EQ(Camera::main(), nullptr);
    // With no tagged camera around, any active one will do. The tagged one made later then takes
    // over.
    Camera* other = MakeCamera({}, 5, "Untagged");
    EXPECT_EQ(Camera::main(), other);
    Camera* tagged = MakeCamera({});
    EXPECT_EQ(Camera::main(), tagged);
    // Disabling the component alone, with its object still active, is enough to lose the role.
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), other);
    Engine::Get().Destroy(other->gameObject());
    // The destroyed camera is checked for after a frame has passed. The tagged one is still
    // disabled, so no camera is left to choose.
    Frame();
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, WorldDrawListCullsByViewAndMaskAndSortsByOrder) {
    Camera* cam = MakeCamera({0, 0, -10});
    // Shows all layers except 8, the one the light sprite is put on.
    cam->cullingMask = ~LayerBit(8);
    auto* front = MakeSprite("front", {0, 0, 0}, 5);
    auto* back = MakeSprite("back", {1, 1, 0}, -1);
    auto* mid = MakeSprite("mid", {0, 4.9f, 0}, 0);   // its lower half is in view
    MakeSprite("above", {0, 6, 0}, 0);                // wholly above the top edge at y 5
    MakeSprite("light", {0, 0, 0}, 0, 8);             // layer hidden by the mask
    MakeSprite("hidden", {0, 0, 0})->gameObject()->SetActive(false);

    std::vector<WorldDrawItem> list;
    CollectWorldDrawList(*cam, list);
    ASSERT_EQ(list.size(), 3u);
    // The list runs from the lowest order to the highest, whatever the order of creation: -1, 0,
    // 5.
    EXPECT_EQ(list[0].sprite, back);
    EXPECT_EQ(list[1].sprite, mid);
    EXPECT_EQ(list[2].sprite, front);

    cam->cullingMask = kEverythingMask;
    CollectWorldDrawList(*cam, list);
    // The sprite on layer 8 joins, while the inactive one and the one above the view stay out. A
    // count of 4 also shows that the list is refilled and not added to.
    EXPECT_EQ(list.size(), 4u);
}

// Copies of one sprite at fixed places; an empty place is a free slot.
struct CopyList : SpriteListRenderer {
    std::vector<std::optional<Vec2>> places;
    // The number of slots must match the number of places, because Instance uses the slot as an
    // index without checking its range.
    void Place(std::vector<std::optional<Vec2>> at) {
        places = std::move(at);
        ReserveSlots(int(places.size()));
    }
    // Returning false marks the slot as free, and the output is then left untouched.
    bool Instance(int slot, SpriteInstance& out) const override {
        if (!places[size_t(slot)]) return false;
        out.position = *places[size_t(slot)];
        out.size = {1, 1};
        return true;
    }
};

TEST_F(CameraTest, SpriteListCopiesSortAsObjectsMadeWithTheListAndAreCulledOneByOne) {
    Camera* cam = MakeCamera({0, 0, -10});
    auto* before = MakeSprite("before", {0, 0, 0});
    auto* top = MakeSprite("top", {0, 0, 0}, 1);
    GameObject* go = GameObject::Create("copies");
    auto* copies = go->AddComponent<CopyList>();
    // Slot 0 and slot 3 are in view, slot 1 is free, and slot 2 at y 20 is far above the top edge
    // at 5.
    copies->Place({Vec2{0, 1}, std::nullopt, Vec2{0, 20}, Vec2{1, 0}});
    // Has the same order 0 as the copies but is made later, so the copies must fall between before
    // and after in the list.
    auto* after = MakeSprite("after", {0, 0, 0});

    std::vector<WorldDrawItem> list;
    CollectWorldDrawList(*cam, list);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].sprite, before);
    EXPECT_EQ(list[1].list, copies);
    EXPECT_EQ(list[1].slot, 0);
    EXPECT_EQ(list[1].instance.position, (Vec2{0, 1}));
    EXPECT_EQ(list[2].list, copies);
    EXPECT_EQ(list[2].slot, 3) << "the free slot and the copy out of view are left out";
    EXPECT_EQ(list[3].sprite, after);
    EXPECT_EQ(list[4].sprite, top);

    go->SetLayer(3);
    cam->cullingMask = ~LayerBit(3);
    CollectWorldDrawList(*cam, list);
    EXPECT_EQ(list.size(), 3u) << "no copies on a layer the camera leaves out";
    // The layer is put back first, so that the next count can drop only because the list is
    // disabled.
    go->SetLayer(0);
    copies->SetEnabled(false);
    CollectWorldDrawList(*cam, list);
    EXPECT_EQ(list.size(), 3u) << "none from a disabled list";
}

// Counts how often the engine reports that a renderer on the same object has come into view.
struct VisibleCounter : Component {
    int calls = 0;
    void OnBecameVisible() override { ++calls; }
};

TEST_F(CameraTest, OnBecameVisibleFiresWhenARendererEntersTheView) {
    Camera* cam = MakeCamera({0, 0, -10});
    auto* sprite = MakeSprite("enemy", {0, 20, 0});
    auto* counter = sprite->gameObject()->AddComponent<VisibleCounter>();
    Frame();
    EXPECT_EQ(counter->calls, 0);
    EXPECT_FALSE(sprite->isVisible());
    // The camera now covers y 12 to 22, which takes in the sprite at 20.
    cam->transform()->SetPosition({0, 17, -10});
    Frame();
    // A second frame with the sprite still in view must not report again; only entering counts.
    Frame();
    EXPECT_EQ(counter->calls, 1);
    EXPECT_TRUE(sprite->isVisible());
    cam->transform()->SetPosition({0, 0, -10});
    // The engine needs a frame in which the sprite is out of view. Without it, the return would
    // not count as a new entry.
    Frame();
    cam->transform()->SetPosition({0, 17, -10});
    Frame();
    EXPECT_EQ(counter->calls, 2);
}

TEST_F(CameraTest, LightsOutsideTheViewOrOnHiddenLayersAreLeftOut) {
    Camera* cam = MakeCamera({0, 0, -10});
    auto makeLight = [](Vec3 pos, float radius, int layer) {
        GameObject* go = GameObject::Create("light");
        go->transform()->SetPosition(pos);
        go->SetLayer(layer);
        auto* l = go->AddComponent<Light2D>();
        l->outerRadius = radius;
        return l;
    };
    // Its centre is outside, but 7 - 3 = 4 lies below the top edge at 5, so its light falls into
    // the view. The next one only reaches down to 9 - 3 = 6.
    auto* near = makeLight({0, 7, 0}, 3, 8);  // reaches into the view from above
    makeLight({0, 9, 0}, 3, 8);               // does not
    std::vector<Light2D*> lights;
    CollectLights(*cam, lights);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0], near);
    cam->cullingMask = ~LayerBit(8);
    // The light is in reach as before, but its layer is now masked out, and the list from the
    // earlier call is emptied.
    CollectLights(*cam, lights);
    EXPECT_TRUE(lights.empty());
}

TEST_F(CameraTest, SpritesAreNamedHandles) {
    Sprite a = Sprite::Named("platformFull");
    // Asking twice for the same name gives handles that compare equal, so sprites can be compared
    // without looking at their names.
    EXPECT_EQ(a, Sprite::Named("platformFull"));
    EXPECT_NE(a, Sprite::Named("platformEmpty"));
    EXPECT_EQ(a.name(), "platformFull");
    EXPECT_FALSE(Sprite());
    EXPECT_FALSE(Sprite::Named(""));
    EXPECT_EQ(Sprite().name(), "");
}

}  // namespace
