/*
 * Builds small 2D scenes, runs them frame by frame and records what their objects are told. SetUp
 * empties the shared list of notifications, captures the log and sets the step to 0.02 s. A test
 * then makes objects through the static helpers, calls Steps, and reads Heard() or LoggedError().
 * Listener components all write to the one list, so it also shows the order of delivery between
 * objects.
 */
#pragma once
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics2d.h"
#include "platform/runtime/runtime.h"

namespace physics_test {

using namespace engine;

// Every notification heard, as "receiver: kind other".
inline std::vector<std::string>& Heard() {
    // Lives as long as the process, so it would carry entries from one test to the next if SetUp
    // did not clear it.
    static std::vector<std::string> heard;
    return heard;
}

struct Listener : Component {
    // Holds the newest collision only; earlier ones can be seen just in the count and in the
    // shared list.
    Collision2D last;
    int collisions = 0;
    int triggers = 0;
    void OnCollisionEnter2D(const Collision2D& c) override {
        last = c;
        ++collisions;
        Heard().push_back(name() + ": collision " + c.collider->name());
    }
    void OnTriggerEnter2D(Collider2D* other) override {
        ++triggers;
        Heard().push_back(name() + ": trigger " + other->name());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        Heard().clear();
        Log::SetConsole(false);
        Log::Capture(true);
        Log::ClearCaptured();
        Time::fixedDeltaTime() = 0.02f;
    }
    void TearDown() override {
        // Gravity and the layer matrix are static settings that tests change and SetUp does not
        // set, so they are put back here for the next test.
        Physics2D::SetGravity({0, -9.81f});
        for (int a = 0; a < Physics2D::kLayerCount; ++a)
            for (int b = 0; b < Physics2D::kLayerCount; ++b) Physics2D::IgnoreLayerCollision(a, b, false);
        engine::Runtime::Reset();
    }

    // One frame that owes exactly one physics step.
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) Engine::Get().Step(Time::fixedDeltaTime());
    }

    static GameObject* Object(const char* name, Vec2 position, GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name);
        // The parent is set before the position, which is therefore local: (1, 0) under a parent
        // at (0, 10) is (1, 10) in the world.
        if (parent) go->transform()->SetParent(parent->transform(), false);
        go->transform()->SetLocalPosition(position);
        return go;
    }
    static Rigidbody2D* Body(GameObject* go, RigidbodyType2D type = RigidbodyType2D::Dynamic) {
        auto* rb = go->AddComponent<Rigidbody2D>();
        // Set before the first step, so the body is made with this type from the start.
        rb->SetBodyType(type);
        return rb;
    }
    static BoxCollider2D* Box(GameObject* go, Vec2 size, bool trigger = false) {
        auto* c = go->AddComponent<BoxCollider2D>();
        c->SetSize(size);
        c->SetIsTrigger(trigger);
        return c;
    }
    static CircleCollider2D* Circle(GameObject* go, float radius) {
        auto* c = go->AddComponent<CircleCollider2D>();
        c->SetRadius(radius);
        return c;
    }
    // A dynamic ball of radius 0.25 that records what it hears.
    static Rigidbody2D* Ball(Vec2 position, const char* name = "Ball") {
        GameObject* go = Object(name, position);
        Rigidbody2D* rb = Body(go);
        Circle(go, 0.25f);
        // Components added by a test come after this Listener, which matters where the order of
        // delivery is checked.
        go->AddComponent<Listener>();
        return rb;
    }
    // A static platform 2 wide, 0.2 thick, that records what it hears.
    static BoxCollider2D* Platform(const char* name, Vec2 position, bool oneWay = false) {
        GameObject* go = Object(name, position);
        BoxCollider2D* c = Box(go, {2, 0.2f});
        c->SetOneWay(oneWay);
        go->AddComponent<Listener>();
        return c;
    }
    static bool LoggedError(const std::string& fragment) {
        // The fragment counts only in lines that begin with "Error: ", so a warning with the same
        // text is no match.
        for (const auto& line : Log::Captured())
            if (line.rfind("Error: ", 0) == 0 && line.find(fragment) != std::string::npos) return true;
        return false;
    }
};

}  // namespace physics_test
