#pragma once
// What the world looks like: cameras, sprites, sprite renderers and 2D lights.
// Drawing is the backend's job; it walks the state kept here (see the
// Collect* functions) after each Engine::Step.
//
// Plain data is kept in public fields; values with a rule (a clamp, a change
// counter) go through accessors.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine {

class Text;

// A named picture. The backend knows how to draw each name; the handle is an id.
class Sprite {
public:
    Sprite() = default;
    // The sprite of that name (interned on first use); the empty name is no sprite.
    static Sprite Named(std::string_view name);
    const std::string& name() const;
    uint32_t id() const { return m_id; }
    explicit operator bool() const { return m_id != 0; }
    bool operator==(const Sprite&) const = default;

private:
    uint32_t m_id = 0;
};

// Layer masks: bit n stands for layer n.
constexpr int kEverythingMask = -1;
constexpr int LayerBit(int layer) { return (layer >= 0 && layer < 32) ? int(1u << layer) : 0; }

// A stop of the vertical shade a camera draws over its background colour: at
// `at` (0 the top of the view, 1 the bottom) `color` is mixed into the
// background by its alpha; between stops the mix changes linearly.
struct BackgroundStop {
    float at = 0;
    Color color;
};

// An orthographic camera looking along +z at the plane of its transform.
// It covers the whole screen; screen points are pixels from the bottom-left.
class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    // The first active camera tagged "MainCamera", else the first active camera, else null.
    static Camera* main();
    // Every live camera, in creation order (inactive ones included).
    static const std::vector<Camera*>& allCameras();

    float orthographicSize = 5;  // half the view's height in world units
    Color backgroundColor = Color::RGBA8(49, 77, 121);
    // Stops by increasing `at`; empty: a flat background. It costs no more
    // than the flat one, the renderer paints it as the clear.
    std::vector<BackgroundStop> backgroundShade;
    int cullingMask = kEverythingMask;  // layers this camera draws
    float depth = 0;                    // cameras draw from low to high depth

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    bool DrawsLayer(int layer) const { return (cullingMask & LayerBit(layer)) != 0; }

    // screen.z / the returned z: distance in front of the camera.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // Viewport: (0,0) bottom-left to (1,1) top-right.
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Vec3 ViewportToScreenPoint(Vec3 viewport) const;
    // The world rectangle in view (axis-aligned bounds when the camera is rotated).
    Rect WorldViewRect() const;
};

// A sprite drawn in the world at its transform.
class SpriteRenderer : public Component {
public:
    SpriteRenderer();
    ~SpriteRenderer() override;
    static const std::vector<SpriteRenderer*>& All();

    Sprite sprite;
    Color color = Color::White();  // tint; color.a is the alpha
    bool flipX = false, flipY = false;
    int sortingLayer = 0;  // drawn from low to high layer, then order
    int sortingOrder = 0;
    Vec2 size{1, 1};  // world units before the transform's scale

    // Axis-aligned world bounds of the drawn quad.
    Rect WorldBounds() const;
    // Seen by an active camera: at the last visibility pass when a component
    // of its object listens for OnBecameVisible, else now.
    bool isVisible() const;

private:
    friend class RenderSystem;
    bool SeenNow() const;
    bool m_visible = false;
    bool m_watched = false;  // the visibility pass keeps m_visible
};

// Where and how one sprite of a sprite list is drawn, in world space.
struct SpriteInstance {
    Vec2 position;
    float rotation = 0;  // degrees
    Vec2 size;           // world units, scale included
    Color color = Color::White();
};

// A component that draws many copies of one sprite (an effect's particles)
// without an object for each. Copy `slot` sorts among the world's sprites as
// an object made at creation order firstRank() + slot would; the owner takes
// those orders when it sets the number of slots.
class SpriteListRenderer : public Component {
public:
    SpriteListRenderer();
    ~SpriteListRenderer() override;
    static const std::vector<SpriteListRenderer*>& All();

    Sprite sprite;
    int sortingLayer = 0;
    int sortingOrder = 0;

    int slotCount() const { return m_slots; }
    uint64_t firstRank() const { return m_firstRank; }
    // The copy in `slot` as it is drawn now; false for a free slot.
    virtual bool Instance(int slot, SpriteInstance& out) const = 0;

protected:
    // Takes creation orders for `slots` copies (once: later calls keep the first).
    void ReserveSlots(int slots);

private:
    int m_slots = 0;
    uint64_t m_firstRank = 0;
};

// Axis-aligned bounds of a sprite quad of half extents `half` turned by `deg` about `centre`.
Rect QuadBounds(Vec2 centre, Vec2 half, float deg);

// A round 2D light: full intensity inside innerRadius, fading to nothing at outerRadius.
class Light2D : public Component {
public:
    Light2D();
    ~Light2D() override;
    static const std::vector<Light2D*>& All();

    Color color = Color::White();
    float intensity = 1;
    float innerRadius = 0;  // world units
    float outerRadius = 5;
};

// One world item to draw, in back-to-front order.
struct WorldDrawItem {
    SpriteRenderer* sprite = nullptr;  // exactly one of sprite, text and list is set
    Text* text = nullptr;
    const SpriteListRenderer* list = nullptr;
    int slot = 0;                // the list's copy
    SpriteInstance instance{};  // and how it is drawn
    int sortingLayer = 0;
    int sortingOrder = 0;
    uint64_t creation = 0;  // the creation order it sorts by
};

// Sprites, copies of sprite lists and world-space texts the camera draws
// (active, enabled, on a drawn layer, overlapping the view), sorted by layer,
// order, then creation. `out` is cleared and refilled, so a kept buffer stops
// allocating once warm.
void CollectWorldDrawList(const Camera& camera, std::vector<WorldDrawItem>& out);
// Active, enabled lights on a drawn layer whose reach overlaps the view.
void CollectLights(const Camera& camera, std::vector<Light2D*>& out);
// Active, enabled cameras in draw order (depth, then creation).
void CollectCameras(std::vector<Camera*>& out);

// After each frame's late step: calls OnBecameVisible on the components of an
// object whose sprite renderer just came into the view of an active camera.
// Only objects with a component whose class declares OnBecameVisible are
// looked at, and with none the pass costs nothing. Installed when the first
// camera, sprite renderer or such component is made.
class RenderSystem {
public:
    static void Install();
    static void RunVisibilityPass();
    // A component that declares OnBecameVisible (done by AddComponent).
    static void Listen(Component* c);
};

}  // namespace engine
