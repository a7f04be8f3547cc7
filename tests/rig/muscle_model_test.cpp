/*
 * Checks the two directions of a muscle's timing: duration() turns the size of a movement into the
 * time it takes, and distance() turns a time back into the size reached. Both depend on the same
 * model settings, so a change to one formula needs the matching change in the other. The tests fix
 * known values, run one function through the other, and feed extreme settings to both.
 */
#include "rig/muscles/muscle_model.h"

#include <cmath>

#include <gtest/gtest.h>

namespace pavilion {
namespace {

// The time is 400 × amount^(1 − stiffness) / speed, here with exponent 1 − 0.8 = 0.2. An amount of
// 1 takes the full 400 at any stiffness, since 1 to any power is 1.
TEST(MuscleModelTest, DurationFollowsTheStiffnessCurve) {
  const rig::MuscleModel model;  // 400, stiffness 0.8, skew 0
  EXPECT_DOUBLE_EQ(model.duration(1.0, false, 1.0, 0.0), 400.0);
  EXPECT_DOUBLE_EQ(model.duration(0.5, false, 1.0, 0.0), 400.0 * std::pow(0.5, 0.2));
  EXPECT_DOUBLE_EQ(model.duration(0.0, false, 1.0, 0.0), 0.0);
  // Speed divides; a speed of 0 or below counts as 1.
  EXPECT_DOUBLE_EQ(model.duration(1.0, false, 2.0, 0.0), 200.0);
  EXPECT_DOUBLE_EQ(model.duration(1.0, false, 0.0, 0.0), 400.0);
  EXPECT_DOUBLE_EQ(model.duration(1.0, false, -3.0, 0.0), 400.0);
  // Relaxing halves the effort: time scale 200 and exponent 1 - 0.4.
  EXPECT_DOUBLE_EQ(model.duration(0.5, false, 1.0, 0.5), 200.0 * std::pow(0.5, 0.6));
}

TEST(MuscleModelTest, SkewSlowsMovementsTowardsLowerValues) {
  rig::MuscleModel model;
  model.skew = 0.5;
  EXPECT_DOUBLE_EQ(model.duration(1.0, false, 1.0, 0.0), 400.0);
  EXPECT_DOUBLE_EQ(model.duration(1.0, true, 1.0, 0.0), 600.0);
  // A negative amount counts as a downward movement even with the flag false, and its size is
  // used: 400 × (1 + 0.5) = 600.
  EXPECT_DOUBLE_EQ(model.duration(-1.0, false, 1.0, 0.0), 600.0);
  EXPECT_DOUBLE_EQ(model.distance(600.0, true, true, 1.0, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(model.distance(400.0, false, true, 1.0, 0.0), 1.0);
}

TEST(MuscleModelTest, DistanceInvertsDuration) {
  rig::MuscleModel model;
  model.contractionDuration = 300;
  model.stiffness = 0.6;
  for (double d : {0.1, 0.25, 0.7, 1.0}) {
    for (double relax : {0.0, 0.3}) {
      const double time = model.duration(d, false, 1.5, relax);
      // Raising to a power and back rounds, hence the tolerance. For 0.25 without relaxing, the
      // time is 300 × 0.25^0.4 / 1.5, about 114.9, and (114.9 / 200)^2.5 leads back to 0.25.
      EXPECT_NEAR(model.distance(time, false, true, 1.5, relax), d, 1e-12) << d << " " << relax;
    }
  }
  // A zero time scale reaches nothing.
  EXPECT_EQ(model.distance(100.0, false, true, 1.0, 1.0), 0.0);
  model.contractionDuration = 0;
  EXPECT_EQ(model.distance(100.0, false, true, 1.0, 0.0), 0.0);
}

TEST(MuscleModelTest, DurationAndDistanceAreFiniteForEveryFiniteInput) {
  rig::MuscleModel plain;
  rig::MuscleModel stiff;  // set directly, past what loading accepts
  // Stiffness 1 makes the exponent 0, so inverting the curve would divide by 0; the stiffness of 3
  // below makes it −2, so an amount of 0 would give infinity.
  stiff.stiffness = 1.0;
  rig::MuscleModel stiffer;
  stiffer.stiffness = 3.0;
  rig::MuscleModel backwards;
  backwards.contractionDuration = -400.0;
  backwards.skew = -5.0;
  rig::MuscleModel huge;
  // The exponent becomes 2001 with this stiffness, and 2 to that power is beyond a double, so the
  // plain formula would overflow.
  huge.contractionDuration = 1e308;
  huge.stiffness = -2000.0;
  const double big = 1e300;
  for (const rig::MuscleModel* model : {&plain, &stiff, &stiffer, &backwards, &huge}) {
    for (double amount : {0.0, -0.0, 1e-300, 0.5, -0.5, 2.0, -big, big}) {
      for (double speed : {1.0, 0.0, -2.0, 1e-300, big}) {
        for (double relax : {0.0, 0.5, 1.0, -3.0, 7.0}) {
          for (bool flag : {false, true}) {
            const double time = model->duration(amount, flag, speed, relax);
            EXPECT_TRUE(std::isfinite(time) && time >= 0.0)
                << time << " for " << amount << " " << speed << " " << relax << " stiffness " << model->stiffness;
            const double reached = model->distance(amount * 400.0, flag, true, speed, relax);
            EXPECT_TRUE(std::isfinite(reached) && reached >= 0.0)
                << reached << " for " << amount << " " << speed << " " << relax << " stiffness " << model->stiffness;
          }
        }
      }
    }
  }
  // No time reaches nothing; a negative time too.
  EXPECT_EQ(plain.distance(0.0, false, true, 1.0, 0.0), 0.0);
  EXPECT_EQ(plain.distance(-100.0, false, true, 1.0, 0.0), 0.0);
  EXPECT_EQ(stiffer.duration(0.0, false, 1.0, 0.0), 0.0);
}

}  // namespace
}  // namespace pavilion
