/*
 * Tracks live cameras, sprites, sprite lists and lights, and answers what each camera sees.
 * Constructors and destructors keep per-type registries in the RenderState of the current
 * services, in creation order. The Collect functions filter those registries by active state,
 * layer and, except for cameras and texts, overlap with the view, then fill a caller's buffer for
 * drawing. Once a frame, in the late step, the visibility pass compares renderers on listening
 * objects with the camera views and calls OnBecameVisible for those that just came into sight.
 */
#include "platform/engine/render.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/module_states.h"
#include "platform/engine/named.h"
#include "platform/engine/ui.h"

namespace engine {
namespace {

struct NoInfo {};

// cameras and views are refilled by each pass and run in parallel: views[k] is the rectangle of
// cameras[k]. They stay here to reuse their memory. listeners is lasting state and must not be
// cleared with them.
struct VisibilityScratch {
    std::vector<Camera*> cameras;
    std::vector<Rect> views;
    std::vector<Component*> listeners;  // creation order
};

class RenderSystemImpl : public System {
public:
    void OnLateFrame() override { RenderSystem::RunVisibilityPass(); }
    // Defined further down because it reaches the listeners through RenderState, which itself
    // contains this type.
    void OnComponentDestroyed(Component* c) override;
};

struct RenderState : ModuleState {
    NamedTable<NoInfo> spriteNames;
    std::vector<Camera*> cameras;
    std::vector<SpriteRenderer*> sprites;
    std::vector<SpriteListRenderer*> spriteLists;
    std::vector<Light2D*> lights;
    VisibilityScratch scratch;
    // Held by value: the engine is given its address, so the state must not move once installed.
    RenderSystemImpl system;
    bool installed = false;
};

RenderState& State() { return *static_cast<RenderState*>(CurrentServices().render); }
NamedTable<NoInfo>& SpriteNames() { return State().spriteNames; }

// Any type other than the first three gets the list of lights.
template <class T>
std::vector<T*>& Registry() {
    if constexpr (std::is_same_v<T, Camera>) return State().cameras;
    else if constexpr (std::is_same_v<T, SpriteRenderer>) return State().sprites;
    else if constexpr (std::is_same_v<T, SpriteListRenderer>) return State().spriteLists;
    else return State().lights;
}

template <class T>
void Unregister(T* t) {
    // From the end: a scene goes newest first.
    auto& list = Registry<T>();
    auto it = std::find(list.rbegin(), list.rend(), t);
    // Erasing keeps the order of the rest, which Camera::main and CollectCameras rely on; swapping
    // with the last entry would break it.
    if (it != list.rend()) list.erase(std::next(it).base());
}

// Edges count as overlap: a rectangle ending at x = 10 meets one starting at x = 10. A rectangle
// of zero size can therefore still be in view.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

VisibilityScratch& Scratch() { return State().scratch; }

// Runs for every destroyed component, listener or not; without it the pass would follow a dangling
// pointer.
void RenderSystemImpl::OnComponentDestroyed(Component* c) { std::erase(Scratch().listeners, c); }

}  // namespace

std::unique_ptr<ModuleState> MakeRenderState() { return std::make_unique<RenderState>(); }

// ---------------------------------------------------------------- sprites

Sprite Sprite::Named(std::string_view name) {
    Sprite s;
    s.m_id = SpriteNames().Intern(name);
    return s;
}

const std::string& Sprite::name() const { return SpriteNames().Name(m_id); }

// ---------------------------------------------------------------- camera

Camera::Camera() {
    Registry<Camera>().push_back(this);
    RenderSystem::Install();
}
Camera::~Camera() { Unregister(this); }

const std::vector<Camera*>& Camera::allCameras() { return Registry<Camera>(); }

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Registry<Camera>()) {
        // The constructor already registers a camera, so an entry may not have an object yet. The
        // other loops over the registries test for this too.
        if (!c->gameObject() || !c->isActiveAndEnabled()) continue;
        if (c->gameObject()->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }
float Camera::aspect() const {
    return pixelHeight() > 0 ? float(pixelWidth()) / float(pixelHeight()) : 1.f;
}

// Maps 0..1 to -1..1, scales by the half extents, then turns with the camera. With
// orthographicSize 5, aspect 2 and an unrotated camera at (3, 1), viewport (1, 0.5) gives the
// offset (10, 0) and the world point (13, 1).
Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
    const Transform* t = transform();
    Vec3 eye = t->position();
    Vec2 offset{(v.x * 2 - 1) * orthographicSize * aspect(), (v.y * 2 - 1) * orthographicSize};
    offset = Rotate(offset, t->rotation());
    return {eye.x + offset.x, eye.y + offset.y, eye.z + v.z};
}

// Undoes ViewportToWorldPoint in reverse order: subtract the eye, turn back, divide by the half
// extents, map to 0..1. World (13, 1) in the example there gives (1, 0.5) again. A zero half
// extent yields the centre, 0.5, instead of a division by zero.
Vec3 Camera::WorldToViewportPoint(Vec3 w) const {
    const Transform* t = transform();
    Vec3 eye = t->position();
    Vec2 offset = Rotate(Vec2{w.x - eye.x, w.y - eye.y}, -t->rotation());
    float halfH = orthographicSize;
    float halfW = orthographicSize * aspect();
    return {halfW != 0 ? (offset.x / halfW + 1) * 0.5f : 0.5f,
            halfH != 0 ? (offset.y / halfH + 1) * 0.5f : 0.5f, w.z - eye.z};
}

Vec3 Camera::ScreenToViewportPoint(Vec3 s) const {
    float w = float(pixelWidth()), h = float(pixelHeight());
    return {w > 0 ? s.x / w : 0, h > 0 ? s.y / h : 0, s.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
    return {v.x * float(pixelWidth()), v.y * float(pixelHeight()), v.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }
Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

// Takes the bounds of the four transformed corners, the first one seeding the minimum and maximum.
// A square view of half height 5 turned by 45 degrees becomes about 14.14 wide and high, so the
// rectangle can include areas outside the actual view.
Rect Camera::WorldViewRect() const {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    const Vec2 corners[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        Vec3 p = ViewportToWorldPoint(Vec3(corners[i]));
        if (i == 0 || p.x < minX) minX = p.x;
        if (i == 0 || p.y < minY) minY = p.y;
        if (i == 0 || p.x > maxX) maxX = p.x;
        if (i == 0 || p.y > maxY) maxY = p.y;
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// ---------------------------------------------------------------- sprite renderer

SpriteRenderer::SpriteRenderer() {
    Registry<SpriteRenderer>().push_back(this);
    RenderSystem::Install();
}
SpriteRenderer::~SpriteRenderer() { Unregister(this); }

// For a watched renderer this is the result of the last pass and does not reflect moves made
// since. Otherwise it is worked out on each call, with a fresh view rectangle for each camera
// tested.
bool SpriteRenderer::isVisible() const { return m_watched ? m_visible : SeenNow(); }

bool SpriteRenderer::SeenNow() const {
    if (!gameObject() || !isActiveAndEnabled()) return false;
    Rect bounds = WorldBounds();
    for (Camera* c : Registry<Camera>())
        if (c->gameObject() && c->isActiveAndEnabled() && c->DrawsLayer(gameObject()->layer()) &&
            Overlaps(c->WorldViewRect(), bounds))
            return true;
    return false;
}
const std::vector<SpriteRenderer*>& SpriteRenderer::All() { return Registry<SpriteRenderer>(); }

Rect QuadBounds(Vec2 c, Vec2 half, float deg) {
    float hw = half.x, hh = half.y;
    if (deg != 0) {
        // Absolute values make the formula hold in every quadrant. Half extents (2, 1) turned by
        // 90 degrees become (1, 2), so the rectangle is 2 wide and 4 high.
        float cs = std::abs(std::cos(deg * kDeg2Rad)), sn = std::abs(std::sin(deg * kDeg2Rad));
        float w = hw * cs + hh * sn, h = hw * sn + hh * cs;
        hw = w;
        hh = h;
    }
    return {c.x - hw, c.y - hh, hw * 2, hh * 2};
}

// The absolute values keep a mirrored object, with negative scale, from getting a negative width
// that Overlaps could not handle.
Rect SpriteRenderer::WorldBounds() const {
    const WorldPose pose = transform()->worldPose();
    const Vec3& s = pose.scale;
    return QuadBounds(pose.position.xy(), {std::abs(size.x * s.x) * 0.5f, std::abs(size.y * s.y) * 0.5f}, pose.rotation);
}

// ---------------------------------------------------------------- sprite lists

SpriteListRenderer::SpriteListRenderer() {
    Registry<SpriteListRenderer>().push_back(this);
    RenderSystem::Install();
}
SpriteListRenderer::~SpriteListRenderer() { Unregister(this); }
const std::vector<SpriteListRenderer*>& SpriteListRenderer::All() { return Registry<SpriteListRenderer>(); }

// Slot s later sorts at firstRank + s: four slots starting at rank 100 take 100 to 103. A call
// with zero or fewer slots does not use up the single reservation.
void SpriteListRenderer::ReserveSlots(int slots) {
    if (m_slots > 0 || slots <= 0) return;
    m_slots = slots;
    m_firstRank = Engine::Get().ReserveCreationOrders(slots);
}

// ---------------------------------------------------------------- light

Light2D::Light2D() { Registry<Light2D>().push_back(this); }
Light2D::~Light2D() { Unregister(this); }
const std::vector<Light2D*>& Light2D::All() { return Registry<Light2D>(); }

// ---------------------------------------------------------------- draw lists

void CollectCameras(std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : Registry<Camera>())
        if (c->gameObject() && c->isActiveAndEnabled()) out.push_back(c);
    // Registry order is creation order; a stable insertion keeps it among equal depths.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j - 1]->depth > out[j]->depth; --j) std::swap(out[j - 1], out[j]);
}

void CollectWorldDrawList(const Camera& camera, std::vector<WorldDrawItem>& out) {
    out.clear();
    Rect view = camera.WorldViewRect();
    for (SpriteRenderer* r : Registry<SpriteRenderer>()) {
        if (!r->gameObject() || !r->isActiveAndEnabled() || !camera.DrawsLayer(r->gameObject()->layer())) continue;
        if (!Overlaps(view, r->WorldBounds())) continue;
        out.push_back({.sprite = r, .sortingLayer = r->sortingLayer, .sortingOrder = r->sortingOrder,
                       .creation = r->gameObject()->creationOrder()});
    }
    // Reused for each slot without a reset, so Instance has to set every field of a copy it
    // reports; one left out would carry over from the slot before.
    SpriteInstance copy;
    for (const SpriteListRenderer* list : Registry<SpriteListRenderer>()) {
        if (!list->gameObject() || !list->isActiveAndEnabled() || !camera.DrawsLayer(list->gameObject()->layer())) continue;
        for (int slot = 0; slot < list->slotCount(); ++slot) {
            if (!list->Instance(slot, copy)) continue;
            if (!Overlaps(view, QuadBounds(copy.position, {std::abs(copy.size.x) * 0.5f, std::abs(copy.size.y) * 0.5f},
                                           copy.rotation)))
                continue;
            out.push_back({.list = list, .slot = slot, .instance = copy, .sortingLayer = list->sortingLayer,
                           .sortingOrder = list->sortingOrder, .creation = list->firstRank() + uint64_t(slot)});
        }
    }
    // World texts are few and small; they are not culled by bounds.
    for (Text* t : Text::All()) {
        if (!t->gameObject() || !t->isActiveAndEnabled() || t->canvas()) continue;
        if (!camera.DrawsLayer(t->gameObject()->layer())) continue;
        // No sortingLayer is given, so world texts sort in layer 0.
        out.push_back({.text = t, .sortingOrder = t->sortingOrder, .creation = t->gameObject()->creationOrder()});
    }
    std::sort(out.begin(), out.end(), [](const WorldDrawItem& a, const WorldDrawItem& b) {
        if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.creation != b.creation) return a.creation < b.creation;
        // A sprite and a text on the same object share a creation order; the sprite sorts first,
        // so the text is drawn over it.
        return a.sprite != nullptr && b.sprite == nullptr;
    });
}

void CollectLights(const Camera& camera, std::vector<Light2D*>& out) {
    out.clear();
    Rect view = camera.WorldViewRect();
    for (Light2D* l : Registry<Light2D>()) {
        if (!l->gameObject() || !l->isActiveAndEnabled() || !camera.DrawsLayer(l->gameObject()->layer())) continue;
        Vec3 p = l->transform()->position();
        float r = std::abs(l->outerRadius);
        // Tests the square around the light, not the circle. A light of radius 5 at the origin is
        // kept for a view starting at (4, 4), although that corner is about 5.66 away; it costs an
        // extra light but never loses one.
        if (!Overlaps(view, {p.x - r, p.y - r, r * 2, r * 2})) continue;
        out.push_back(l);
    }
}

// ---------------------------------------------------------------- visibility

void RenderSystem::Install() {
    RenderState& s = State();
    if (s.installed) return;
    s.installed = true;
    Engine::Get().AddSystem(&s.system);
}

// The component must belong to an object by the next pass, which uses gameObject() without a null
// test.
void RenderSystem::Listen(Component* c) {
    Install();
    Scratch().listeners.push_back(c);
}

void RenderSystem::RunVisibilityPass() {
    auto& listeners = Scratch().listeners;
    if (listeners.empty()) return;
    auto& cameras = Scratch().cameras;
    auto& views = Scratch().views;
    CollectCameras(cameras);
    views.clear();
    // Each view is computed once per pass, before any callback, so a camera made or moved by a
    // callback counts from the next pass on.
    for (Camera* c : cameras) views.push_back(c->WorldViewRect());
    // Callbacks may add listeners and renderers; walk by index. Destruction is
    // deferred, so objects and renderers outlive these calls.
    for (size_t i = 0; i < listeners.size(); ++i) {
        GameObject* go = listeners[i]->gameObject();
        const auto& comps = go->components();
        for (size_t j = 0; j < comps.size(); ++j) {
            auto* r = dynamic_cast<SpriteRenderer*>(comps[j].get());
            if (!r) continue;
            r->m_watched = true;
            bool visible = false;
            // A disabled renderer counts as unseen, so enabling it again within view raises the
            // callback anew.
            if (r->isActiveAndEnabled()) {
                Rect bounds = r->WorldBounds();
                for (size_t k = 0; k < cameras.size(); ++k)
                    if (cameras[k]->DrawsLayer(go->layer()) && Overlaps(views[k], bounds)) {
                        visible = true;
                        break;
                    }
            }
            // Only the change from unseen to seen counts: unseen, seen, seen, unseen, seen gives
            // two calls. It also keeps an object with two listeners, walked twice per pass, from
            // being notified twice for one appearance.
            bool became = visible && !r->m_visible;
            // Stored before the callbacks, so isVisible() already answers true inside them.
            r->m_visible = visible;
            if (!became) continue;
            for (size_t k = 0; k < comps.size(); ++k) {
                Component* c = comps[k].get();
                // Checked right before each call, because an earlier callback may have disabled
                // this component. Every enabled component of the object is called, not just the
                // listener.
                if (c->isActiveAndEnabled()) Engine::Get().Call(c, "OnBecameVisible", [&] { c->OnBecameVisible(); });
            }
        }
    }
}

}  // namespace engine
