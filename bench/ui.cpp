// One frame of UI work on a HUD-sized scene (three canvases, 120 elements):
// the canvas draw list, a held pointer asking whether it is over UI, a tap on a
// button, the world draw list and two immediate-mode labels. Reports the heap
// allocations per frame once warm; the goal is 0.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/alloc_counter.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace {

using namespace engine;

struct FpsLabel : Component {
    GUIStyle style;
    void OnGUI() override {
        GUI::Label({5, 10, 100, 25}, Time::frameCount() % 2 ? "FPS :60" : "FPS :59", style);
        GUI::Label({5, 40, 100, 25}, "Pause", style);
    }
};

struct Scene {
    Camera* camera = nullptr;
    int clicks = 0;
    Scene() {
        Log::SetConsole(false);
        Engine::Get().Reset();
        Input::Reset();
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<Camera>();
        for (int i = 0; i < 30; ++i) {
            auto* r = GameObject::Create("platform")->AddComponent<SpriteRenderer>();
            r->transform()->SetPosition({float(i % 5) - 2, float(i) - 10, 0});
            r->sprite = Sprite::Named("platform");
        }
        for (int c = 0; c < 3; ++c) {
            auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
            canvas->sortingOrder = c;
            for (int i = 0; i < 20; ++i) {
                GameObject* go = GameObject::Create("element");
                go->transform()->SetParent(canvas->transform(), false);
                auto* rt = go->AddComponent<RectTransform>();
                rt->anchoredPosition = {float(i * 20 - 200), float(c * 300 - 300)};
                rt->sizeDelta = {150, 80};
                go->AddComponent<Image>();
                if (i % 4 == 0) go->AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
                GameObject* label = GameObject::Create("label");
                label->transform()->SetParent(go->transform(), false);
                label->AddComponent<RectTransform>();
                label->AddComponent<Text>()->SetText("label");
            }
        }
        GameObject::Create("fps")->AddComponent<FpsLabel>();
    }
    ~Scene() { Engine::Get().Reset(); }
};

void BM_UiFrame(benchmark::State& state) {
    Scene scene;
    std::vector<UIDrawItem> ui;
    std::vector<WorldDrawItem> world;
    auto frame = [&](int i) {
        Input::BeginFrame();
        // A finger held on the first button of the middle canvas, lifted and put down every 60 frames.
        if (i % 60 == 0) Input::PointerDown({270, 960});
        if (i % 60 == 59) Input::PointerUp();
        Engine::Get().Step(1.f / 60.f);
        benchmark::DoNotOptimize(EventSystem::IsPointerOverUI());
        CollectCanvasDrawList(ui);
        CollectWorldDrawList(*scene.camera, world);
        benchmark::DoNotOptimize(GUI::labels().size());
    };
    for (int i = 0; i < 240; ++i) frame(i);  // warm
    size_t before = g_allocations;
    int frames = 0;
    for (auto _ : state) frame(frames++);
    state.counters["allocs/frame"] = double(g_allocations - before) / double(frames);
    state.counters["ui items"] = double(ui.size());
    if (scene.clicks == 0) state.SkipWithError("the tap clicked nothing");
}
BENCHMARK(BM_UiFrame);

}  // namespace

SKYBOUNCE_BENCHMARK_MAIN();
