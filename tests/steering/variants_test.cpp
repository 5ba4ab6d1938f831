// Each variant driven by scripted pointer motion, its X checked step by step
// against the step formulas, the walls and the portal wrap.
#include <functional>
#include <string>
#include <vector>

#include "steering/MovementXDamping.h"
#include "steering/MovementXDampingSimple.h"
#include "steering/MovementXDampingV2.h"
#include "steering/MovementXSimple.h"
#include "steering/MovementXVelocity.h"
#include "tests/steering/SteeringRig.h"

namespace skybounce::test {
namespace {

using TM = MovementXData::TypeMovement;

struct Step {
    Act act;
    float x;  // the ball's X after the frame
};
Step Down(float px, float x) { return {{Act::Down, px}, x}; }
Step Move(float px, float x) { return {{Act::Move, px}, x}; }
Step Up(float x) { return {{Act::Up, 0}, x}; }
Step Hold(float x) { return {{Act::Hold, 0}, x}; }

struct Row {
    std::string name;
    TM movement;
    std::function<void(MovementXData&)> tune;
    float x0;
    std::vector<Step> steps;
    bool firstTouch = true;  // the first accepted touch comes before the script
    float scaleX = 1;
};

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        // MovementXSimple: screen widths x SwipeKof; walls SideOffset outside the view.
        {"Simple: 250 px of 1000 at SwipeKof 6 moves 1.5; the first step of a touch only records",
         TM::Simple, nullptr, 0,
         {Down(500, 0), Move(750, 1.5f), Up(1.5f), Down(100, 1.5f), Move(150, 1.8f), Hold(1.8f)}},
        {"Simple: a fast swipe across the right wall wraps though CanPortal is false",
         TM::Simple, nullptr, 2, {Down(500, 2), Move(750, -1.5f)}},
        {"Simple: a fast swipe across the left wall wraps",
         TM::Simple, nullptr, -2, {Down(500, -2), Move(250, 1.5f)}},
        {"Simple: a step smaller than PortalMove stops on the wall",
         TM::Simple, [](MovementXData& d) { d.PortalMove = 0.1f; }, 2.45f,
         {Down(500, 2.45f), Move(510, 2.5f), Move(520, 2.5f), Move(420, 1.9f)}},
        {"Simple: SideOffset 0.5 lets the ball 0.5 past each edge of the view",
         TM::Simple, [](MovementXData& d) { d.Simple.SideOffset = 0.5f; d.PortalMove = 2; }, 2,
         {Down(500, 2), Move(750, 3), Move(0, -1.5f), Move(-300, -3)}},

        // MovementXVelocity: Velocity x step length per step, then on the pointer.
        {"Velocity: 10 per second at 0.02 s approaches a pointer 1 away by 0.2 a step",
         TM::Velocity, nullptr, 0,
         {Down(Px(1), 0.2f), Hold(0.4f), Hold(0.6f), Hold(0.8f), Hold(1), Hold(1)}},
        {"Velocity: a pointer 0.1 away is reached in one step; lifting the finger stops at once",
         TM::Velocity, nullptr, 0,
         {Down(Px(0.1f), 0.1f), Move(Px(-1), -0.1f), Up(-0.1f), Hold(-0.1f)}},
        {"Velocity: crossing the left wall by 0.1 with CanPortal lands 0.1 inside the right wall",
         TM::Velocity, [](MovementXData& d) { d.CanPortal = true; d.PortalMove = 0.1f; }, -2.4f,
         {Down(Px(-3), 2.4f)}},
        {"Velocity: without CanPortal it stops on the wall",
         TM::Velocity, nullptr, -2.4f, {Down(Px(-3), -2.5f), Hold(-2.5f)}},

        // MovementXDamping: lerp at Damping x step length, capped by MaxMove.
        {"Damping: eases a fifth of the way per step while held, nothing once released",
         TM::Damping, nullptr, 0,
         {Down(Px(1), 0.2f), Hold(0.36f), Hold(0.488f), Up(0.488f), Hold(0.488f)}},
        {"Damping: a rate of 1 or more jumps to the pointer",
         TM::Damping, [](MovementXData& d) { d.Damping = {50, 10}; }, 0, {Down(Px(1), 1)}},
        {"Damping: MaxMove caps each step",
         TM::Damping, [](MovementXData& d) { d.Damping = {50, 0.3f}; }, 0,
         {Down(Px(1), 0.3f), Hold(0.6f), Hold(0.9f), Hold(1)}},
        {"Damping: stops with its edge on the left wall (local X scale 0.6)",
         TM::Damping, nullptr, -2.45f, {Down(Px(-3.5f), -2.2f)}, true, 0.6f},
        {"Damping: stops with its edge on the right wall",
         TM::Damping, nullptr, 2.45f, {Down(Px(3.5f), 2.2f)}, true, 0.6f},
        {"Damping: a wrap lands by the plain walls",
         TM::Damping, [](MovementXData& d) { d.CanPortal = true; }, -2.45f, {Down(Px(-3.5f), 2.34f)}, true, 0.6f},

        // MovementXDampingSimple: follow; after a wrap a swipe in screen widths until release.
        {"DampingSimple: a follow step of 0.3 past the left wall wraps, then swipes until release",
         TM::DampingSimple, [](MovementXData& d) { d.CanPortal = true; }, -2.4f,
         {Down(Px(-3.9f), 2.3f), Move(Px(-3.4f), -2.1f), Move(Px(-3.35f), -2.04f), Up(-2.04f),
          Down(Px(0), -1.632f)}},
        {"DampingSimple: follows at the Damping rate without the step cap",
         TM::DampingSimple, [](MovementXData& d) { d.Damping = {50, 0.3f}; }, 0, {Down(Px(2), 2)}},

        // MovementXDampingV2: swipe from each press, follow once caught up.
        {"DampingV2: a still finger 2 to the right leaves the ball; moving it 0.4 moves the ball 0.6",
         TM::DampingV2, nullptr, 0, {Down(Px(2), 0), Hold(0), Move(Px(2.4f), 0.6f)}},
        {"DampingV2: motion away from the finger is damped",
         TM::DampingV2, nullptr, 0, {Down(Px(1), 0), Move(Px(0.6f), -0.2f)}},
        {"DampingV2: the swipe stops at the finger, then follows; a release freezes it until the next press",
         TM::DampingV2, nullptr, 0,
         {Down(Px(0.1f), 0), Move(Px(0.9f), 0.9f), Move(Px(1.4f), 1), Up(1.08f), Hold(1.08f),
          Down(Px(2), 1.08f), Move(Px(2.2f), 1.38f)}},
        {"DampingV2: a follow-mode wrap goes back to swiping from the pointer",
         TM::DampingV2, [](MovementXData& d) { d.CanPortal = true; }, 2.3f,
         {Down(Px(2.3f), 2.3f), Move(Px(2.35f), 2.35f), Move(Px(3.5f), -2.42f), Move(Px(3.6f), -2.27f)}},
        {"DampingV2: with no pointer held a swipe step pulls a ball beyond a wall back onto it",
         TM::DampingV2, nullptr, 3, {Hold(2.5f)}},
        {"DampingV2: before the first accepted touch nothing steers",
         TM::DampingV2, nullptr, 0, {Down(Px(2), 0), Move(Px(2.4f), 0), Move(Px(1), 0)}, false},
    };
    return rows;
}

TEST_F(SteeringRig, EachVariantFollowsItsFormulaStepByStep) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        MovementXData data = BaseData(row.movement);
        if (row.tune) row.tune(data);
        UseData(data);
        engine::Input::Reset();
        startX = row.x0;
        scaleX = row.scaleX;
        Reload();
        Frame();  // the run's first frame: set-up, no pointer
        if (row.firstTouch) FirstTouch();
        for (size_t i = 0; i < row.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            Frame(row.steps[i].act);
            EXPECT_NEAR(BallX(), row.steps[i].x, 1e-4f);
            EXPECT_NEAR(ball->transform()->position().x, row.steps[i].x, 1e-4f);
            EXPECT_NEAR(body->position().y, k_BallY, 1e-4f) << "steering keeps the height";
        }
    }
}

// The wall rule alone, on the rig's walls at -2.5 and +2.5 with PortalMove 0.5.
class WallProbe : public MovementXBase {
public:
    using MovementXBase::ApplyWallRule;
};

TEST_F(SteeringRig, WallRuleStopsOrWrapsByTheStepSize) {
    MovementXData data = BaseData(TM::Simple);
    data.PortalMove = 0.5f;
    UseData(data);
    auto* probe = ball->AddComponent<WallProbe>();
    Frame();
    struct Case {
        float x, s;
        bool mayWrap;
        float expect;
        bool wrapped;
    } cases[] = {
        {-2.75f, -0.75f, true, 2.25f, true},   // 0.25 past the left wall lands 0.25 inside the right one
        {-2.75f, -0.5f, true, -2.5f, false},   // a step equal to PortalMove stops
        {-2.75f, -0.75f, false, -2.5f, false},
        {-2.75f, 1, true, -2.5f, false},       // beyond the wall but stepping the other way
        {-2.5f, -1, true, -2.5f, false},       // on the wall is inside
        {2.75f, 0.75f, true, -2.25f, true},
        {2.75f, 0.5f, true, 2.5f, false},
        {2.75f, -1, true, 2.5f, false},
        {1, 3, true, 1, false},                // inside: untouched whatever the step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " s " << c.s << " wrap " << c.mayWrap);
        float x = c.x;
        EXPECT_EQ(probe->ApplyWallRule(x, c.s, c.mayWrap), c.wrapped);
        EXPECT_FLOAT_EQ(x, c.expect);
    }
    // Own clamp values for a stop; a wrap still goes by the walls.
    float x = -2.75f;
    probe->ApplyWallRule(x, -0.25f, true, -2, 2);
    EXPECT_FLOAT_EQ(x, -2);
    x = 2.75f;
    probe->ApplyWallRule(x, 0.75f, true, -2, 2);
    EXPECT_FLOAT_EQ(x, -2.25f);
}

TEST_F(SteeringRig, WallsFollowTheCameraAtEveryRead) {
    Frame();
    auto* simple = Variant<MovementXSimple>();
    auto* velocity = Variant<MovementXVelocity>();
    EXPECT_FLOAT_EQ(velocity->LeftWall(), -2.5f);
    EXPECT_FLOAT_EQ(velocity->RightWall(), 2.5f);
    velocity->SetOffset(0.5f);
    EXPECT_FLOAT_EQ(velocity->LeftWall(), -3);
    EXPECT_FLOAT_EQ(velocity->RightWall(), 3);
    // Centred on X 0 wherever the camera stands; the view's size counts at once.
    camera->transform()->SetPosition({4, 10, -10});
    camera->orthographicSize = 6;
    EXPECT_FLOAT_EQ(velocity->LeftWall(), -3.5f);
    EXPECT_FLOAT_EQ(velocity->RightWall(), 3.5f);
    // MovementXSimple took SideOffset as its offset at start.
    EXPECT_FLOAT_EQ(simple->Offset(), Data().Simple.SideOffset);
}

TEST_F(SteeringRig, DampingV2SwipeClearsOnlyTheSidewaysVelocity) {
    UseData(BaseData(TM::DampingV2));
    Reload();
    Frame();
    FirstTouch();
    Frame({Act::Down, Px(0)});
    body->SetVelocity({3, 5});
    Frame({Act::Move, Px(0.5f)});
    EXPECT_FLOAT_EQ(body->velocity().x, 0);
    EXPECT_FLOAT_EQ(body->velocity().y, 5);
}

TEST_F(SteeringRig, NothingSteersUntilTheSplashHasFinished) {
    for (TM movement : {TM::Simple, TM::Damping, TM::DampingV2, TM::Velocity, TM::DampingSimple}) {
        SCOPED_TRACE(ToString(movement));
        UseData(BaseData(movement));
        engine::Input::Reset();
        Reload();
        Frame();
        FirstTouch();
        PelmoraSDKSlim::SplashScreenManager::Instance()->IsFinished = false;
        Frame({Act::Down, Px(1)});
        Frame({Act::Move, Px(1.5f)});
        EXPECT_FLOAT_EQ(BallX(), 0);
        // The V2 press was not tracked while the splash was up.
        EXPECT_FALSE(Variant<MovementXDampingV2>()->IsMouseDown());
        PelmoraSDKSlim::SplashScreenManager::Instance()->IsFinished = true;
        Frame({Act::Move, Px(2)});
        Frame({Act::Move, Px(2.5f)});
        if (movement == TM::DampingV2)
            EXPECT_FLOAT_EQ(BallX(), 0) << "waits for a press after the splash";
        else
            EXPECT_GT(BallX(), 0);
    }
}

}  // namespace
}  // namespace skybounce::test
