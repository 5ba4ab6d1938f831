/*
 * Builds tweens that animate one property of a UI element, sprite, light or camera. Most functions
 * pair a getter and a setter lambda over the property and hand them to a Tween factory with the
 * target, end value and duration; scaling goes through the transform's own tween instead. Nothing
 * is stored here, so the returned Tween is the caller's handle for chaining delay or easing.
 * Lambdas that capture a raw component pointer must not run once that component is destroyed,
 * whereas the anchor tweens check a weak reference on every call.
 */
#include "platform/engine/ui_tweens.h"

namespace engine {

// Writes only the alpha channel, so red, green and blue set elsewhere during the fade are kept.
Tween DOFade(Graphic* g, float to, float duration) {
    if (!g) return {};
    return Tween::Float(g, [g] { return g->color.a; }, [g](float a) { g->color.a = a; }, to, duration);
}

Tween DOFade(SpriteRenderer* r, float to, float duration) {
    if (!r) return {};
    return Tween::Float(r, [r] { return r->color.a; }, [r](float a) { r->color.a = a; }, to, duration);
}

// SetAlpha clamps to 0..1, so an eased value of 1.1 is stored as 1.
Tween DOFade(CanvasGroup* group, float to, float duration) {
    if (!group) return {};
    return Tween::Float(group, [group] { return group->alpha(); }, [group](float a) { group->SetAlpha(a); }, to,
                        duration);
}

// Writes alpha too, so a DOFade running on the same graphic would compete with this for color.a.
Tween DOColor(Graphic* g, Color to, float duration) {
    if (!g) return {};
    return Tween::To(g, [g] { return g->color; }, [g](Color c) { g->color = c; }, to, duration);
}

Tween DOColor(SpriteRenderer* r, Color to, float duration) {
    if (!r) return {};
    return Tween::To(r, [r] { return r->color; }, [r](Color c) { r->color = c; }, to, duration);
}

Tween DOFillAmount(Image* image, float to, float duration) {
    if (!image) return {};
    return Tween::Float(image, [image] { return image->fillAmount(); }, [image](float f) { image->SetFillAmount(f); },
                        to, duration);
}

// The tween targets the game object, which may outlive the component; the
// weak reference keeps a removed RectTransform from being written.
Tween DOAnchorPos(RectTransform* rect, Vec2 to, float duration) {
    if (!rect) return {};
    Ref<RectTransform> r(rect);
    // The position travels as a Vec3 and xy() drops z again on each write.
    return Tween::To(
        rect->gameObject(), [r] { return r ? Vec3(r->anchoredPosition) : Vec3(); },
        [r](Vec3 p) { if (r) r->anchoredPosition = p.xy(); }, Vec3(to), duration);
}

namespace {
// The member pointer picks the axis, so X and Y tweens can run together on one rectangle without
// overwriting each other; DOAnchorPos writes both axes.
Tween AnchorAxis(RectTransform* rect, float Vec2::*axis, float to, float duration) {
    if (!rect) return {};
    Ref<RectTransform> r(rect);
    return Tween::Float(
        rect->gameObject(), [r, axis] { return r ? r->anchoredPosition.*axis : 0.f; },
        [r, axis](float v) { if (r) r->anchoredPosition.*axis = v; }, to, duration);
}
}  // namespace

Tween DOAnchorPosX(RectTransform* rect, float to, float duration) { return AnchorAxis(rect, &Vec2::x, to, duration); }
Tween DOAnchorPosY(RectTransform* rect, float to, float duration) { return AnchorAxis(rect, &Vec2::y, to, duration); }

Tween DOScale(RectTransform* rect, Vec3 to, float duration) {
    return rect ? Tween::Scale(rect->transform(), to, duration) : Tween();
}

// The null check is left to the Vec3 overload; 0.5 becomes (0.5, 0.5, 0.5), z included.
Tween DOScale(RectTransform* rect, float uniform, float duration) {
    return DOScale(rect, Vec3{uniform, uniform, uniform}, duration);
}

Tween DOLightRadius(Light2D* light, float to, float duration) {
    if (!light) return {};
    return Tween::Float(light, [light] { return light->outerRadius; }, [light](float v) { light->outerRadius = v; }, to,
                        duration);
}

// Alpha is animated as well, so pass the current alpha in `to` to keep it.
Tween DOBackgroundColor(Camera* camera, Color to, float duration) {
    if (!camera) return {};
    return Tween::To(camera, [camera] { return camera->backgroundColor; },
                     [camera](Color c) { camera->backgroundColor = c; }, to, duration);
}

Tween DOOrthoSize(Camera* camera, float to, float duration) {
    if (!camera) return {};
    return Tween::Float(camera, [camera] { return camera->orthographicSize; },
                        [camera](float s) { camera->orthographicSize = s; }, to, duration);
}

}  // namespace engine
