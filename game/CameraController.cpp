/*
 * Fits the level to the camera's view and then moves that view with the ball. Start() sets the
 * background colour and measures the view, passing the side limits to the ball and the generator.
 * From then on LateUpdate() adjusts zoom and height from the ball's body and transform. Missing
 * scene references are tolerated: the step that needs them is left out.
 */
#include "game/CameraController.h"

#include <algorithm>

#include "actors/Player.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "platform/engine/engine.h"
#include "platform/engine/guard.h"
#include "platform/engine/input.h"
#include "platform/engine/ui_tweens.h"
#include "platform/physics/physics2d.h"

namespace skybounce {
namespace {

constexpr float k_BoundsInset = 0.66f;
constexpr float k_DownWallBelowView = 0.4f;
constexpr float k_MinOrtho = 6, k_MaxOrtho = 7;
constexpr float k_FollowRate = 0.07f;

}  // namespace

engine::Vec3 CameraController::posPlayer() const {
    return playerTransform ? playerTransform->position() : engine::Vec3{};
}

void CameraController::Start() {
    ChangeBGColor();
    SetBounds();
}

void CameraController::ChangeBGColor() {
    GameConfiguration* config = GameConfiguration::Instance();
    GameController* controller = GameController::instance.get();
    SB_GUARD(config && thisCam);
    engine::Color to = config->BackgroundColor(controller ? controller->level : 0);
    engine::DOBackgroundColor(thisCam, to, 0.4f).SetEase(engine::Ease::Linear);
}

void CameraController::SetBounds() {
    SB_GUARD(thisCam);
    const engine::Vec3 c = transform()->position();
    const float sw = float(engine::Screen::width()), sh = float(engine::Screen::height());
    // Corners are compared as world points with z dropped, so half their distance gives the view's
    // half width and half height in world units.
    auto world = [this](float x, float y) { return thisCam->ScreenToWorldPoint({x, y, 0}).xy(); };
    const float w = (world(sw, 0) - world(0, 0)).Length() * 0.5f;
    const float h = (world(0, sh) - world(0, 0)).Length() * 0.5f;
    screenSize = {w, h};
    // Half the wall's own scale is added so that its top edge, not its centre, ends up below the
    // view, taking the wall as one unit tall before scaling. With c.y 0, h 6 and scale 1 the
    // centre is at -6.9 and the top at -6.4.
    if (downWall)
        downWall->SetPosition(
            {c.x, c.y - h - 0.5f * downWall->localScale().y - k_DownWallBelowView, zPosition});
    engine::Engine& e = engine::Engine::Get();
    if (Player* ball = e.FindObjectOfType<Player>()) ball->SetBounds(c.x - w, c.x + w);
    // The generator gets a narrower span than the ball: with c.x 0 and w 3 the ball has -3 to 3,
    // platforms -2.34 to 2.34.
    if (GameController* controller = e.FindObjectOfType<GameController>())
        controller->SetBounds(c.x - w + k_BoundsInset, c.x + w - k_BoundsInset);
}

void CameraController::UpdateCullingMask() {
    if (thisCam) thisCam->cullingMask = everythingMask;
}

void CameraController::ResetCullingMask() {
    if (thisCam) thisCam->cullingMask = noLightsMask;
}

void CameraController::LateUpdate() {
    if (thisCam && playersBody) {
        const float vy = playersBody->velocity().y;
        // The two speed tests exclude each other, so one frame zooms in or out but not both; at
        // exactly 1 the size stays.
        if (thisCam->orthographicSize > k_MinOrtho && vy < 1) thisCam->orthographicSize -= orthoChange;
        if (thisCam->orthographicSize < k_MaxOrtho && vy > 1) thisCam->orthographicSize += orthoChange;
    }
    m_DummyPos = transform()->position();
    const float ballY = posPlayer().y;
    // The camera only climbs. The null test matters because posPlayer() answers height 0 without a
    // ball, which would pull up a camera placed below 0.
    if (playerTransform && m_DummyPos.y < ballY) {
        const float t = std::min(1.f, k_FollowRate * float(engine::Time::time()));
        m_DummyPos.y = engine::Lerp(m_DummyPos.y, ballY, t);
        transform()->SetPosition(m_DummyPos);
    }
}

}  // namespace skybounce
