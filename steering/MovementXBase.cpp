/*
 * Gives the steering variants their shared pieces: the gate that decides whether a variant acts,
 * the pointer in world units, the wall rule and the two ways to write a position. A variant's
 * physics step asks for its record, reads the body, computes a new X in m_BodyPosition, passes it
 * through the wall rule and writes it back. The body and camera are looked up once in start(),
 * while walls and configuration are read afresh at each use.
 */
#include "steering/MovementXBase.h"

#include "game/GameConfiguration.h"
#include "kit/core/SplashScreenManager.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/physics/physics2d.h"

namespace skybounce {

namespace {

// Half the view's width in world units; 0 without a camera.
float HalfViewWidth(const engine::Camera* cam) {
    if (!cam || cam->pixelHeight() <= 0) return 0.f;
    // orthographicSize is half the view's height, so the aspect ratio turns it into half the
    // width: size 5 at 540 x 960 gives 2.8125.
    return cam->orthographicSize * float(cam->pixelWidth()) / float(cam->pixelHeight());
}

// Wraps past a wall on a step beyond portalMove, else stops at the clamp; true when it wrapped.
bool WallRule(float& x, float s, bool mayWrap, float portalMove, float left, float right, float leftClamp,
              float rightClamp) {
    if (x < left) {
        if (mayWrap && s < -portalMove) {
            // The overshoot is carried to the other side, so a fast step loses no distance. With
            // walls at -3 and 3 and portalMove 0.3, a step of -0.5 ending at -3.2 lands on 2.8; a
            // step of -0.3 is not beyond the limit and stops at leftClamp.
            x = right + (x - left);
            return true;
        }
        x = leftClamp;
    } else if (x > right) {
        if (mayWrap && s > portalMove) {
            x = left + (x - right);
            return true;
        }
        x = rightClamp;
    }
    return false;
}

}  // namespace

// A positive Offset pushes both walls outward, a negative one pulls them in. Without a camera only
// the Offset is left of the width.
MovementXBase::Walls MovementXBase::CurrentWalls() const {
    const float half = HalfViewWidth(m_CameraBase.get());
    return {-half - m_Offset, half + m_Offset};
}

float MovementXBase::LeftWall() const { return CurrentWalls().left; }

float MovementXBase::RightWall() const { return CurrentWalls().right; }

void MovementXBase::start() {
    m_IsWork = false;
    m_Rigidbody = GetComponent<engine::Rigidbody2D>();
    m_CameraBase = engine::Camera::main();
    if (!m_Rigidbody || !m_CameraBase)
        engine::Log::Warning(ToString() + ": no " + (m_Rigidbody ? "main camera" : "Rigidbody2D on the ball") +
                             ", steering stays off");
}

void MovementXBase::StartWork() { m_IsWork = true; }

void MovementXBase::Start() { start(); }

void MovementXBase::Update() {
    if (IsSplashFinished()) update();
}

MovementXData* MovementXBase::Data() {
    GameConfiguration* config = GameConfiguration::Instance();
    return config ? &config->MovementXData : nullptr;
}

bool MovementXBase::IsSplashFinished() { return PelmoraSDKSlim::SplashScreenManager::Instance()->IsFinished; }

bool MovementXBase::IsPointerHeld() { return engine::Input::touchCount() > 0 || engine::Input::GetMouseButton(0); }

// Uses the camera without a test, so call it only after CanSteer() or a non-null ActingData().
float MovementXBase::PointerWorldX() const {
    const engine::Vec2 p = engine::Input::mousePosition();
    return m_CameraBase->ScreenToWorldPoint(engine::Vec3(p.x, p.y, 10)).x;
}

bool MovementXBase::CanSteer() const { return m_Rigidbody && m_CameraBase; }

// The record is looked up at each call, so a changed Movement hands steering to another variant at
// its next step.
const MovementXData* MovementXBase::ActingData(MovementXData::TypeMovement type) const {
    const MovementXData* data = Data();
    if (!data || data->Movement != type || !CanSteer() || !IsSplashFinished()) return nullptr;
    return data;
}

engine::Vec2 MovementXBase::ReadBody() const { return m_Rigidbody->position(); }

float MovementXBase::PortalMove() {
    const MovementXData* data = Data();
    return data ? data->PortalMove : 0.f;
}

bool MovementXBase::ApplyWallRule(float& x, float s, bool mayWrap, float leftClamp, float rightClamp) const {
    const Walls w = CurrentWalls();
    return WallRule(x, s, mayWrap, PortalMove(), w.left, w.right, leftClamp, rightClamp);
}

// Here the clamps are the walls themselves, so a stopped ball rests with its centre on the wall.
bool MovementXBase::ApplyWallRule(float& x, float s, bool mayWrap) const {
    const Walls w = CurrentWalls();
    return WallRule(x, s, mayWrap, PortalMove(), w.left, w.right, w.left, w.right);
}

void MovementXBase::WriteObjectPosition() {
    transform()->SetPosition(engine::Vec3(m_BodyPosition.x, m_BodyPosition.y, 0));
}

void MovementXBase::WriteBodyPosition() { m_Rigidbody->SetPosition(m_BodyPosition); }

}  // namespace skybounce
