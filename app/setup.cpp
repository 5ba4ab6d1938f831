#include "app/setup.h"

#include "platform/engine/engine.h"
#include "platform/engine/random.h"

namespace skybounce {
namespace {

// A small self-running scene: a few balls that bounce on the floor.
struct DemoBall : engine::Component {
    float velocity = 0;
    void Update() override {
        velocity -= 9.81f * engine::Time::deltaTime;
        engine::Vec3 p = transform()->position();
        p.y += velocity * engine::Time::deltaTime;
        if (p.y < 0) {
            p.y = 0;
            velocity = 8;
        }
        transform()->SetPosition(p);
    }
};

}  // namespace

std::string SetupGame(const AppConfig&) {
    engine::Engine::Get().RegisterScene("Demo", [] {
        for (int i = 0; i < 5; ++i) {
            auto* go = engine::GameObject::Create("Ball" + std::to_string(i));
            go->transform()->SetPosition({engine::Random::Range(-2.f, 2.f), engine::Random::Range(0.f, 4.f), 0});
            go->AddComponent<DemoBall>();
        }
    });
    return "Demo";
}

void BeforeFrame(const AppConfig&) {}
void ShutdownGame() {}

}  // namespace skybounce
