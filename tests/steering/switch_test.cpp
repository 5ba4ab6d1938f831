// Which variant acts when the remote input type changes Movement: before the
// first accepted touch DampingV2 stays off; during a run the variant Movement
// names takes over at the next physics step, from where the finger is then,
// so the ball is always steered by exactly one variant.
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

TEST_F(SteeringRig, RemoteSimpleAfterTheFirstTouchHandsDampingV2OverToSimple) {
    UseData(BaseData(TM::DampingV2));
    Reload();
    Frame({Act::Down, Px(0)});
    FirstTouch();
    Frame({Act::Move, Px(0.1f)});  // the swipe reaches the finger: follow mode
    ASSERT_NEAR(BallX(), 0.1f, 1e-4f);
    ASSERT_TRUE(Variant<MovementXDampingV2>()->IsDamping());

    Data().Movement = TM::Simple;  // what the remote "Simple" does
    Frame({Act::Move, Px(0.35f)});  // Simple only records its first reference
    EXPECT_NEAR(BallX(), 0.1f, 1e-4f);
    EXPECT_FALSE(Variant<MovementXDampingV2>()->IsWorking());
    Frame({Act::Move, Px(0.6f)});
    EXPECT_NEAR(BallX(), 0.1f + 0.3f, 1e-4f) << "50 px of 1000 x 6, by Simple alone";
}

TEST_F(SteeringRig, RemoteDampingLaterInASimpleRunHandsOverToDampingV2AtOnce) {
    Frame({Act::Down, 500});
    FirstTouch();  // resets Simple's reference: the next step records again
    Frame();
    Frame({Act::Move, 600});
    ASSERT_NEAR(BallX(), 0.6f, 1e-4f);

    Data().Movement = TM::DampingV2;  // what the remote "Damping" does
    Frame({Act::Hold});  // DampingV2 takes its reference where the finger is
    EXPECT_NEAR(BallX(), 0.6f, 1e-4f) << "no jump at the hand-over";
    EXPECT_TRUE(Variant<MovementXDampingV2>()->IsWorking());
    // The ball stands within DeltaXStartDamping of the finger (0.6 against
    // 0.5): DampingV2 eases it after the finger.
    Frame({Act::Move, 640});
    const float afterMove = 0.6f + (0.7f - 0.6f) * 0.2f;
    EXPECT_NEAR(BallX(), afterMove, 1e-4f);
    Frame({Act::Up});
    Frame({Act::Down, 300});
    Frame({Act::Move, 200});
    EXPECT_LT(BallX(), afterMove) << "steered for the rest of the run";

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
