// Which variant acts when the remote input type changes Movement: the four
// per-step variants follow it at once, DampingV2 only at the first touch of a run.
#include "steering/MovementXDampingV2.h"
#include "steering/MovementXSimple.h"
#include "tests/steering/SteeringRig.h"

namespace skybounce::test {
namespace {

using TM = MovementXData::TypeMovement;

TEST_F(SteeringRig, SimpleSteersBeforeTheFirstAcceptedTouch) {
    Frame({Act::Down, 500});
    Frame({Act::Move, 600});
    EXPECT_NEAR(BallX(), 0.6f, 1e-4f);
}

TEST_F(SteeringRig, RemoteSimpleAfterTheFirstTouchAddsSimpleToDampingV2) {
    UseData(BaseData(TM::DampingV2));
    Reload();
    Frame({Act::Down, Px(0)});
    FirstTouch();
    Frame({Act::Move, Px(0.1f)});  // the swipe reaches the finger: follow mode
    ASSERT_NEAR(BallX(), 0.1f, 1e-4f);
    ASSERT_TRUE(Variant<MovementXDampingV2>()->IsDamping());

    Data().Movement = TM::Simple;  // what the remote "Simple" does
    Frame({Act::Move, Px(0.35f)});  // Simple only records its first reference
    EXPECT_NEAR(BallX(), 0.1f + (0.35f - 0.1f) * 0.2f, 1e-4f);
    Frame({Act::Move, Px(0.6f)});
    // Simple moves the body by 50 px of 1000 x 6, then DampingV2 eases from there.
    const float afterSimple = 0.15f + 0.3f;
    EXPECT_NEAR(BallX(), afterSimple + (0.6f - afterSimple) * 0.2f, 1e-4f);
    EXPECT_NEAR(Variant<MovementXSimple>()->MouseMove(), 0.3f, 1e-4f);
}

TEST_F(SteeringRig, RemoteDampingLaterInASimpleRunStopsSteeringUntilTheNextRun) {
    Frame({Act::Down, 500});
    FirstTouch();  // resets Simple's reference: the next step records again
    Frame();
    Frame({Act::Move, 600});
    ASSERT_NEAR(BallX(), 0.6f, 1e-4f);

    Data().Movement = TM::DampingV2;  // what the remote "Damping" does
    Frame({Act::Move, 700});
    Frame({Act::Up});
    Frame({Act::Down, 300});
    Frame({Act::Move, 200});
    EXPECT_NEAR(BallX(), 0.6f, 1e-4f) << "no variant acts for the rest of the run";
    EXPECT_FALSE(Variant<MovementXDampingV2>()->IsWorking());

    // The next run: a fresh ball, and Movement kept in memory across the load.
    engine::Input::Reset();
    Reload();
    EXPECT_EQ(Data().Movement, TM::DampingV2);
    Frame({Act::Down, Px(0)});
    FirstTouch();
    Frame({Act::Move, Px(0.2f)});
    EXPECT_NEAR(BallX(), 0.2f, 1e-4f) << "DampingV2 swipes the new ball";
    EXPECT_TRUE(Variant<MovementXDampingV2>()->IsWorking());
}

TEST_F(SteeringRig, RemoteSimpleBeforeTheFirstTouchLeavesDampingV2Off) {
    UseData(BaseData(TM::DampingV2));
    Reload();
    Frame();
    Data().Movement = TM::Simple;
    Frame({Act::Down, 500});
    FirstTouch();
    Frame();
    Frame({Act::Move, 550});
    EXPECT_FALSE(Variant<MovementXDampingV2>()->IsWorking());
    EXPECT_NEAR(BallX(), 0.3f, 1e-4f) << "Simple alone";
}

}  // namespace
}  // namespace skybounce::test
