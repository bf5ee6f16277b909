// What a hit shows: the enemy's model flashes and is knocked back, the loss floats up as a
// number, the castle shakes and the gold display swells; and none of it moves the enemy,
// the castle or a collider.

#include "game/hit_feedback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/castle_shake.h"
#include "game/damage_numbers.h"
#include "game/gold_pulse.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game_fixture.h"

namespace cr::game::testing {
namespace {

class HitFeedbackTest : public GameFixture {
 protected:
  // Stops the spawners before each test, so that the enemies a test builds itself are the ones
  // under observation.
  HitFeedbackTest() { StopSpawners(); }

  // An enemy with hit points on its node and a visible model below it.
  struct Target {
    Node* root;
    Node* shape;
    // Points straight at the hit points inside the HeliHp or EnemyHP component on root. A test
    // changes them by plain assignment, with no damage call, so the feedback has to notice the
    // change itself. The pointer is good only while root exists.
    float* health;
  };
  Target MakeTarget(bool helicopter, float hp) {
    Node& root = engine_.CreateNode(helicopter ? "Helicopter" : "Monkey");
    root.transform().SetPosition({0.5f, 0.8f, 3});
    Node& shape = root.CreateChild("Model").CreateChild("Shape");
    shape.AddComponent<SkinnedMeshRenderer>(PrimitiveType::Cube);
    float* health = nullptr;
    if (helicopter) {
      auto& heli = root.AddComponent<HeliHp>();
      heli.heliHp = hp;
      health = &heli.heliHp;
    } else {
      auto& enemy = root.AddComponent<EnemyHP>();
      enemy.monkey = true;
      enemy.HP = hp;
      // EnemyHP gets a child of its own here, apart from the shape whose glow and position the
      // tests read.
      enemy.MeshRenderrr = &root.CreateChild("Unused");
      health = &enemy.HP;
    }
    root.AddComponent<HitFeedback>().shape = &shape;
    // Lets HitFeedback see the starting hit points before the test changes them. Without this
    // frame there would be no earlier value to measure a loss against.
    Frame();
    return {&root, &shape, health};
  }
  // Collects the texts of the damage numbers alive right now. The expected lists hold one entry at
  // most, so the order in which the engine finds them does not matter.
  std::vector<std::string> Numbers() {
    std::vector<std::string> out;
    for (DamageNumber* n : engine_.FindObjectsOfType<DamageNumber>()) {
      out.push_back(n->GetComponent<TextMesh>()->text);
    }
    return out;
  }
  static Color Glow(const Target& t) {
    return t.shape->GetComponent<Renderer>()->material().GetColor(Material::kEmission);
  }
};

struct LossCase {
  const char* name;
  bool helicopter;
  float from, to;
  std::vector<std::string> numbers;  // floating in the frame of the change
};

class HitFeedbackLosses : public HitFeedbackTest, public ::testing::WithParamInterface<LossCase> {};

// An empty list of numbers also means that the model must neither move nor glow. The number shown
// is the hit points really lost: going from 4 to -6 takes away 10 but shows "-4", because the
// count stops at zero. By the same rule 0 to -1 shows nothing, and neither does a gain from 10 to
// 12.
TEST_P(HitFeedbackLosses, ShowOnlyLossesOfALivingEnemy) {
  const LossCase& c = GetParam();
  Target t = MakeTarget(c.helicopter, c.from);
  const Vec3 at = t.root->transform().position();
  *t.health = c.to;
  Frame();
  EXPECT_EQ(Numbers(), c.numbers);
  const bool struck = !c.numbers.empty();
  // The push runs along the shape's own negative z. Only its sign is checked here; the slow-frame
  // test checks the full distance.
  EXPECT_EQ(t.shape->transform().localPosition().z < 0, struck);
  EXPECT_EQ(Glow(t).r > 0, struck);
  EXPECT_EQ(t.root->transform().position(), at);  // the enemy itself stays put
}

INSTANTIATE_TEST_SUITE_P(Cases, HitFeedbackLosses,
                         ::testing::Values(LossCase{"StrikeOfThree", false, 15, 12, {"-3"}},
                                           LossCase{"HalfAPoint", false, 15, 14.5f, {"-0.5"}},
                                           LossCase{
                                               "KillingBlowCountsToZero", false, 4, -6, {"-4"}},
                                           LossCase{"HelicopterHit", true, 10, 7, {"-3"}},
                                           LossCase{"Healed", false, 10, 12, {}},
                                           LossCase{"AlreadyDead", false, 0, -1, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HitFeedbackTest, TheModelSpringsBackAndTheNumberRisesAndGoes) {
  Target t = MakeTarget(false, 15);
  *t.health = 10;
  Frame();
  const auto numbers = engine_.FindObjectsOfType<DamageNumber>();
  ASSERT_EQ(numbers.size(), 1u);
  // A Ref turns false once its node is destroyed, so the last check can ask whether the number is
  // gone. A plain pointer would dangle by then.
  Ref<Node> number(&numbers[0]->node());
  const float startHeight = number->transform().position().y;
  // Long enough for the flash and the push to end, yet short enough that the number must still be
  // floating. The next run adds its whole life on top, so it must be gone afterwards.
  Run(0.4);
  ASSERT_TRUE(number);
  EXPECT_GT(number->transform().position().y, startHeight);
  EXPECT_EQ(t.shape->transform().localPosition(), Vec3(0));
  EXPECT_EQ(Glow(t).r, 0);
  Run(DamageNumber::kLife);
  EXPECT_FALSE(number);
}

TEST_F(HitFeedbackTest, ASlowFrameStillShowsTheHitInFull) {
  Target t = MakeTarget(false, 15);
  *t.health = 10;
  // If this frame's third of a second were already taken off the effects it starts, they would be
  // over before anyone saw them. The hit must therefore show at full strength first, and only the
  // second long frame may end it.
  Frame(1.0 / 3);  // longer than the flash and the push
  EXPECT_GT(Glow(t).r, 0.9f);
  EXPECT_NEAR(t.shape->transform().localPosition().z, -HitFeedback::kPushDistance, 1e-6f);
  Frame(1.0 / 3);
  EXPECT_EQ(Glow(t).r, 0);
  EXPECT_EQ(t.shape->transform().localPosition(), Vec3(0));
}

TEST_F(HitFeedbackTest, TheCastleShakesItsPartsNotItself) {
  Node& castle = castle_->node();
  Node& part = castle.CreateChild("Turret");
  // A resting place away from zero shows that the shake is added to the part's own position and
  // that the part returns there, not to the origin.
  part.transform().SetLocalPosition({0.2f, 0, 0});
  auto& shake = castle.AddComponent<CastleShake>();
  shake.castle = &castle;
  shake.parts.emplace_back(&part);
  Frame();
  const Vec3 castleAt = castle.transform().position();
  castle_->CastleHP -= 3;
  Frame();
  // The second frame means the test does not demand movement in the very frame in which the loss
  // is noticed.
  Frame();
  EXPECT_NE(part.transform().localPosition(), Vec3(0.2f, 0, 0));
  EXPECT_EQ(castle.transform().position(), castleAt);
  // Runs a little past the shake time. The exact comparison that follows needs the part put back
  // at its stored place, since offsets added and subtracted could leave a rounding error.
  Run(CastleShake::kShakeTime + 0.1);
  EXPECT_EQ(part.transform().localPosition(), Vec3(0.2f, 0, 0));
  EXPECT_EQ(shake.shakeLeft(), 0);
}

TEST_F(HitFeedbackTest, TheGoldDisplaySwellsWhenGoldArrivesOnly) {
  Node& display = engine_.CreateNode("GoldTextObjMoney");
  auto& pulse = display.AddComponent<GoldPulse>();
  Frame();
  game_->Gold -= 10;  // spent: no pulse
  Run(0.1);
  EXPECT_EQ(display.transform().localScale(), Vec3(1));
  // Gold is still 5 below where it began, so the pulse must compare with the last amount seen and
  // not with the highest one.
  game_->Gold += 5;
  // Half the pulse time lands in the middle of the swelling, where the scale is well above 1. The
  // full pulse time after it is more than enough to finish.
  Run(GoldPulse::kPulseTime / 2);
  EXPECT_GT(display.transform().localScale().x, 1.2f);
  Run(GoldPulse::kPulseTime);
  EXPECT_EQ(pulse.pulseLeft(), 0);
  EXPECT_EQ(display.transform().localScale(), Vec3(1));
}

}  // namespace
}  // namespace cr::game::testing
