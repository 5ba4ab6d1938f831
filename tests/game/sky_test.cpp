// The sky's layers: wherever the camera goes, every star and cloud stays
// within its layer's period around the camera and only ever moves by whole
// periods within its layer.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "game/SkyBackdrop.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/runtime/runtime.h"

namespace {

using engine::Transform;

// A layer is found by its holder's name under the camera; its pieces repeat over the given height.
struct LayerOf {
    const char* holder;
    float period;
};
constexpr LayerOf k_Layers[] = {{"SkyStars", 16}, {"SkyClouds", 32}};

class SkyTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        // The scene is built inside the load, so m_cam is null until LoadSceneNow() has run this
        // function.
        engine::Engine::Get().RegisterScene("Sky", [this] {
            auto* go = engine::GameObject::Create("Camera");
            auto* cam = go->AddComponent<engine::Camera>();
            go->AddComponent<skybounce::SkyBackdrop>()->thisCam = cam;
            m_cam = go->transform();
        });
        ASSERT_TRUE(engine::Engine::Get().LoadSceneNow("Sky"));
    }
    void TearDown() override {
        engine::Engine::Get().Reset();
        engine::Runtime::Reset();
    }

    // Moves the camera to y and checks every piece against the camera and its first place.
    void FrameAt(float y) {
        // The camera moves before the step, so the backdrop answers to the new position within the
        // same frame.
        m_cam->SetPosition({0, y, -10});
        engine::Engine::Get().Step(1.f / 60.f);
        for (const LayerOf& layer : k_Layers) {
            const Transform* holder = m_cam->Find(layer.holder);
            ASSERT_NE(holder, nullptr) << layer.holder;
            ASSERT_GT(holder->childCount(), 0) << layer.holder;
            for (const Transform* piece : holder->children()) {
                const float local = piece->localPosition().y;
                // World height relative to the camera tells whether a piece is in range; for a
                // period of 16 that is from -8 to 8. The local height above is used for the
                // whole-period check.
                const float fromCamera = piece->position().y - y;
                EXPECT_GE(fromCamera, -layer.period / 2 - 1e-3f) << layer.holder << " at camera y " << y;
                EXPECT_LT(fromCamera, layer.period / 2 + 1e-3f) << layer.holder << " at camera y " << y;
                // The first sighting only records the place, as there is nothing yet to compare it
                // with.
                auto [first, fresh] = m_first.try_emplace(piece, local);
                if (fresh) continue;
                // With a period of 16, a piece first seen at 3 and now at 35 has moved 2 periods;
                // at 30 it would be 1.69 and fail.
                const float periods = (local - first->second) / layer.period;
                EXPECT_NEAR(periods, std::round(periods), 1e-3f) << layer.holder << " at camera y " << y;
            }
        }
    }

    Transform* m_cam = nullptr;
    // Kept for the whole test, so later paths are still compared with the places seen on the first
    // frame of the first path.
    std::map<const Transform*, float> m_first;
};

TEST_F(SkyTest, PiecesStayAroundTheCameraOnEveryPath) {
    struct Path {
        const char* name;
        float from, step;
        int frames;
    };
    // A step of 53 is more than three star periods of 16, so wrapping by a single period per frame
    // would not keep up.
    const Path paths[] = {
        {"a slow climb", 0, 0.05f, 2000},
        {"a fast climb", 0, 0.9f, 800},
        {"a fall", 400, -0.7f, 800},
        {"jumps over whole periods", 0, 53.f, 60},
        {"far up", 5000, 0.3f, 300},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        for (int i = 0; i < path.frames; ++i) FrameAt(path.from + path.step * float(i));
        // Back and forth over one spot.
        for (int i = 0; i < 200; ++i) FrameAt(path.from + ((i & 1) ? 0.37f : -0.41f) * float(i % 7));
    }
}

}  // namespace
