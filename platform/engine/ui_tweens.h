#pragma once
// Tween shorthands for UI, sprites, lights and the camera.
//
//   DOFade(fader, 0, 0.2f).SetDelay(0.2f).SetEase(Ease::Linear);
//   DOAnchorPosX(soundButtonRect, -160, 0.2f);
//
// Targets, for Tween::Kill: a graphic's, renderer's, group's, light's or
// camera's tweens target that component; RectTransform tweens (anchored
// position, scale) target its game object, like every transform tween. A null
// argument gives an inactive tween.
#include "platform/engine/render.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"

namespace engine {

// Alpha of the colour (the group's alpha for a canvas group).
Tween DOFade(Graphic* graphic, float to, float duration);
Tween DOFade(SpriteRenderer* renderer, float to, float duration);
Tween DOFade(CanvasGroup* group, float to, float duration);
// All four channels.
Tween DOColor(Graphic* graphic, Color to, float duration);
Tween DOColor(SpriteRenderer* renderer, Color to, float duration);
Tween DOFillAmount(Image* image, float to, float duration);

Tween DOAnchorPos(RectTransform* rect, Vec2 to, float duration);
Tween DOAnchorPosX(RectTransform* rect, float to, float duration);
Tween DOAnchorPosY(RectTransform* rect, float to, float duration);
Tween DOScale(RectTransform* rect, Vec3 to, float duration);
Tween DOScale(RectTransform* rect, float uniform, float duration);

// The outer radius (the inner one stays; a renderer caps it at the outer).
Tween DOLightRadius(Light2D* light, float to, float duration);
Tween DOBackgroundColor(Camera* camera, Color to, float duration);
Tween DOOrthoSize(Camera* camera, float to, float duration);

}  // namespace engine
