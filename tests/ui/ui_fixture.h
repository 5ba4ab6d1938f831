/*
 * Gives UI tests a fresh runtime, helpers that build objects, and helpers that play input one
 * frame at a time. Runtime, input, screen and log are global state, so SetUp and TearDown both
 * reset the first three. A derived fixture that overrides either has to call the base version.
 */
#pragma once
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/runtime/runtime.h"

// A clean engine at a given screen size; restores the default screen afterwards.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        engine::Input::Reset();
        SetScreen(1080, 1920);
        engine::Log::SetConsole(false);
        engine::Log::Capture(true);
        engine::Log::ClearCaptured();
    }
    void TearDown() override {
        engine::Input::Reset();
        SetScreen(1080, 1920);
        engine::Runtime::Reset();
    }
    static void SetScreen(int w, int h) {
        // The accessors return references, so the new size is in force at once, without a frame.
        engine::Screen::width() = w;
        engine::Screen::height() = h;
    }
    static void Frame(float dt = 1.f / 60.f) {
        engine::Input::BeginFrame();
        engine::Engine::Get().Step(dt);
    }
    static void Press(engine::Vec2 p) {
        engine::Input::BeginFrame();
        // The event goes in after BeginFrame and before Step, so it belongs to the frame that Step
        // runs. The pointer stays down until Release or a reset; a Tap therefore takes two frames.
        engine::Input::PointerDown(p);
        engine::Engine::Get().Step(1.f / 60.f);
    }
    static void Move(engine::Vec2 p) {
        engine::Input::BeginFrame();
        engine::Input::PointerMove(p);
        engine::Engine::Get().Step(1.f / 60.f);
    }
    static void Release() {
        engine::Input::BeginFrame();
        engine::Input::PointerUp();
        engine::Engine::Get().Step(1.f / 60.f);
    }
    static void Tap(engine::Vec2 p) {
        Press(p);
        Release();
    }
    static engine::GameObject* Child(const char* name, engine::GameObject* parent) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }
    // A UI rectangle under `parent`, anchored at the parent's centre.
    static engine::RectTransform* Rect(const char* name, engine::GameObject* parent, engine::Vec2 pos,
                                       engine::Vec2 size) {
        auto* rt = Child(name, parent)->AddComponent<engine::RectTransform>();
        rt->anchoredPosition = pos;
        // This is the full size only while both anchors coincide. If a test spreads them
        // afterwards, the value is added to the parent's size.
        rt->sizeDelta = size;
        return rt;
    }
};
