#pragma once
// The launched kit with the ads debug canvas switched on remotely, and taps
// on its buttons through the pointer, as a tester's finger would.
#include <gtest/gtest.h>

#include <string>

#include "kit/ads/AdsDebugButton.h"
#include "kit/ads/Fps.h"
#include "platform/engine/input.h"
#include "tests/kitads/ads_fixture.h"

namespace debugpaneltest {

using namespace PelmoraSDKSlim;
using nlohmann::json;

class PanelTest : public kitadstest::AdsTest {
protected:
    void TearDown() override {
        engine::Input::Reset();
        engine::GUI::depth() = 0;
        AdsTest::TearDown();
    }

    // Launches with `remote` (the debug canvas on unless it says otherwise)
    // and waits until the splash screen has gone from over the canvas.
    void Launch(json remote) {
        if (!remote.contains("IsAdsDebugEnabled")) remote["IsAdsDebugEnabled"] = true;
        MediationFills(1);
        Start(remote);
        Run(4.1);
    }

    static RemoteSettingsManager* Remote() { return Managers::Instance()->RemoteSettings.get(); }
    static engine::GameObject* DebugButtons() { return Remote()->DebugButtons.get(); }
    static engine::GameObject* Named(const char* name) {
        if (engine::GameObject* go = FindBelow(Remote()->transform(), name)) return go;
        ADD_FAILURE() << "no " << name << " in the remote settings template";
        return nullptr;
    }
    static engine::GameObject* FindBelow(engine::Transform* t, const std::string& name) {
        if (t->gameObject()->name() == name) return t->gameObject();
        for (engine::Transform* child : t->children())
            if (engine::GameObject* go = FindBelow(child, name)) return go;
        return nullptr;
    }

    // A press and a release at the centre of the object's screen rectangle.
    static void TapOn(const char* name) {
        engine::GameObject* go = Named(name);
        if (!go) return;
        const engine::Rect r = go->GetComponent<engine::RectTransform>()->GetScreenRect();
        const engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        engine::Input::BeginFrame();
        engine::Input::PointerDown(centre);
        Frame();
        engine::Input::BeginFrame();
        engine::Input::PointerUp();
        Frame();
        engine::Input::BeginFrame();  // later frames see no press or release
    }
    static void RevealButtons() {
        for (int i = 0; i < 5; ++i) TapOn("DebugButtonsTrigger");
        ASSERT_TRUE(DebugButtons()->activeInHierarchy());
    }

    // The frame-rate overlay on the ads service's object, if any.
    static Fps* Overlay() { return Ads()->gameObject()->GetComponent<Fps>(); }
};

}  // namespace debugpaneltest
