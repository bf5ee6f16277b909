// The player's body in the sensor-mode level, headless on the simulated tracking engine
// with the program's defaults (frame time, simulated person and sensor): the person walks
// in and calibrates by itself, then a motion script in scene coordinates steps and reaches
// for the wave button; the right hand node lands on it, the grip curls the fingers, and
// every skeleton the tracking engine produces reaches the hand nodes in the same update.

#include "level_body_fixture.h"

namespace scenes {
namespace {

using namespace cr;
using velkora::JointType;
using namespace body_scenario;

// The right hand to the button after a step to the right and forward (it is within reach
// from the play spot too; the step shows that a reach survives the body's move).
constexpr const char* kReachScript =
    "step 0.5 0.2 0.15; reach 1 right JustButton; hold 1; grip right; hold";
constexpr float kOnTarget = 0.02f;  // metres

TEST_F(LevelBody, TheCalibratedPlayerReachesTheWaveButtonAndGripsWithTheSameFramesHands) {
  ASSERT_NE(avatar, nullptr);
  ASSERT_NE(rightHand, nullptr);
  ASSERT_NE(leftHand, nullptr);
  ASSERT_TRUE(RunUntilCalibrated(10.0));
  EXPECT_TRUE(rightHand->activeSelf());
  EXPECT_NE(CurrentUserTracker::CurrentUser(), 0);
  auto* link = FindObjectOfType<SceneLink>();
  ASSERT_NE(link, nullptr);
  Run(0.5);  // standing after the T-pose
  EXPECT_TRUE(link->published());

  // The figure stands at the play spot: waist pinned at its height and depth.
  const Vec3 waist = avatar->JointNode(JointType::Waist)->transform().position();
  EXPECT_NEAR(waist.y, (LevelPlayer::kPlaySpot + LevelPlayer::kWaist).y, 0.01f);
  EXPECT_NEAR(waist.z, (LevelPlayer::kPlaySpot + LevelPlayer::kWaist).z, 0.01f);

  // How far each target lies from the nearer shoulder at the play spot: its centre, and the
  // nearest point of its volume where it has one.
  const Vec3 shoulders[] = {avatar->JointNode(JointType::LeftShoulder)->transform().position(),
                            avatar->JointNode(JointType::RightShoulder)->transform().position()};
  std::cout << fmt::format(
      "reach: shoulders at ({:.2f}, {:.2f}, {:.2f}) and ({:.2f}, {:.2f}, "
      "{:.2f})\n",
      shoulders[0].x, shoulders[0].y, shoulders[0].z, shoulders[1].x, shoulders[1].y,
      shoulders[1].z);
  for (const std::string& name : LevelTargetNames()) {
    const Node* node = engine->Find(name);
    if (node == nullptr) continue;
    const Vec3 p = node->transform().position();
    const float left = Distance(p, shoulders[0]), right = Distance(p, shoulders[1]);
    const Vec3 shoulder = left < right ? shoulders[0] : shoulders[1];
    const float volume = NearestVolume(shoulder, name);
    std::cout << fmt::format("reach: {:<22} centre {:>5.2f} m, volume {} from the {} shoulder\n",
                             name, std::min(left, right),
                             volume < 0 ? std::string("(none)") : fmt::format("{:.2f} m", volume),
                             left < right ? "left" : "right");
  }

  auto* pressure = rightHand->GetComponent<game::HandPressure>();
  ASSERT_NE(pressure, nullptr);
  EXPECT_NEAR(pressure->pressure, 0.0f, 0.01f);  // an open hand reads 0
  Node* finger = rightHand->FindChild("HandModel/Finger2");
  ASSERT_NE(finger, nullptr);
  const float open = finger->transform().localEulerAngles().z;

  Script(kReachScript);
  Run(0.5 + 1.0 + 0.3);
  const Vec3 button = At("JustButton");
  EXPECT_LT(Distance(rightHand->transform().position(), button), kOnTarget)
      << "hand at " << rightHand->transform().position().x << ", "
      << rightHand->transform().position().y << ", " << rightHand->transform().position().z;
  EXPECT_TRUE(Touches(*rightHand, "JustButton"));
  // Held still on the button: the probes read (almost) nothing.
  auto* speed = rightHand->GetComponent<game::HandSpeed>();
  ASSERT_NE(speed, nullptr);
  EXPECT_LT(speed->speed, 0.002f);

  Run(1.0);  // the grip
  EXPECT_LT(Distance(rightHand->transform().position(), button), kOnTarget);
  EXPECT_NEAR(pressure->pressure, 1.0f, 0.01f);
  EXPECT_EQ(pressure->hand.Pressure(), 100);
  const float closed = finger->transform().localEulerAngles().z;
  EXPECT_GT(std::abs(DeltaAngle(open, closed)), 80.0f);

  // The sensor makes 30 frames a second, one in every other update; each skeleton was on
  // both hand nodes in the update that brought it.
  EXPECT_GE(framesWithSkeleton, frames / 2 - 2);
  EXPECT_GT(handChecks, 2 * (framesWithSkeleton - 30));
  EXPECT_LT(worstLag, 1e-5f);
}

// The hand's road adds no frame: each skeleton the tracking engine produces in an update (its
// event raised within that update's tracking update) stands on the hand node at the end of
// that same update, while the hand sweeps so fast that the skeleton before lies centimetres
// away: a hand one skeleton behind would miss by that much.
TEST_F(LevelBody, ASkeletonProducedInAnUpdateIsOnTheHandNodeInThatUpdate) {
  ASSERT_TRUE(RunUntilCalibrated(10.0));
  Run(0.5);
  std::vector<int64_t> producedIn;  // the update of each skeleton event
  VelkoraManager::onSkeletonTrackerUpdate +=
      Delegate<void(const std::shared_ptr<velkora::SkeletonData>&)>::FromCallable(
          &producedIn, [&](const auto&) { producedIn.push_back(engine->clock().frameCount); });
  Script("reach 0.5 right 0.3 1.3 0.4; hold 0.2; flick 1 right -0.5 0 0; hold");
  std::optional<Vec3> previous;
  int checked = 0, moving = 0;
  for (double t = 0; t < 2.0; t += kFrame) {
    const size_t before = producedIn.size();
    engine->RunFrame(kFrame);
    if (producedIn.size() == before) continue;
    ASSERT_EQ(producedIn.size(), before + 1) << "more than one skeleton in one update";
    EXPECT_EQ(producedIn.back(), engine->clock().frameCount);
    const auto skeleton = CurrentUserTracker::CurrentSkeleton();
    ASSERT_TRUE(skeleton);
    const Vec3 placed = avatar->PlaceJoint(skeleton->GetJoint(JointType::RightHand));
    EXPECT_LT(Distance(rightHand->transform().position(), placed), 1e-5f)
        << "update " << engine->clock().frameCount;
    if (previous && Distance(placed, *previous) > 0.01f) ++moving;
    previous = placed;
    ++checked;
  }
  VelkoraManager::onSkeletonTrackerUpdate.RemoveTarget(&producedIn);
  EXPECT_GT(checked, 50);
  EXPECT_GT(moving, 20);  // the sweep: every skeleton of it a centimetre or more on
}

// Records the names and tags of what the hand's trigger volume enters.
class TouchRecorder : public Behaviour {
 public:
  void OnTriggerEnter(ColliderBase& other) override {
    entered.push_back(other.node().name());
    tags.push_back(other.node().tag());
  }
  std::vector<std::string> entered, tags;
};

// The person walks to every target a hand must touch: from the play spot, or after a step
// of at most a metre; the hand's trigger volume enters the target's own (for a pedestal,
// the tower standing on it).
TEST_F(LevelBody, EveryTargetLiesWithinReachFromThePlaySpotOrAShortStep) {
  ASSERT_TRUE(RunUntilCalibrated(10.0));
  Run(0.5);
  const std::array<TouchRecorder*, 2> seen{&leftHand->AddComponent<TouchRecorder>(),
                                           &rightHand->AddComponent<TouchRecorder>()};
  struct Target {
    const char* name;
    const char* side;
    float x, z;  // where the body stands, from the play spot (metres)
  };
  // The menu's start button first: the game it starts puts the towers on the pedestals.
  const Target targets[] = {{"EndlessGameButton", "left", 0, 0},
                            {"BridgeDroppLever", "left", 0, 0},
                            {"TreeCapsEvLever", "left", 0, 0},
                            {"BridgeLever", "right", 0, 0},
                            {"Kraby1Lever", "right", 0, 0},
                            {"rockLever", "right", 0, 0},
                            {"GroundLeft", "left", 0, 0},
                            {"GroundRight", "right", 0, 0},
                            {"GroundFarLeft", "left", 0, 0.3f},
                            {"GroundFarRight", "right", 0, 0.3f},
                            {"stackTowers", "right", 0, 0},
                            {"JustButton 1 (1)", "right", 0, 0},
                            {"JustButton", "right", 0, 0},
                            {"TowerSpawnPoint", "left", 0, 0},
                            {"TowerSpawnPointTriple", "left", 0, 0},
                            {"TowerSpawnPointBIg", "left", 0, 0}};
  float atX = 0, atZ = 0;
  for (const Target& target : targets) {
    ASSERT_LE(std::hypot(target.x, target.z), 1.0f) << target.name;
    const bool left = std::string(target.side) == "left";
    TouchRecorder& recorder = *seen[left ? 0 : 1];
    recorder.entered.clear();
    recorder.tags.clear();
    const float dx = target.x - atX, dz = target.z - atZ;
    atX = target.x;
    atZ = target.z;
    const std::string step =
        dx != 0 || dz != 0 ? fmt::format("step 0.5 {} {}; ", dx, dz) : std::string();
    // A name with spaces is not a script word: its point in scene coordinates instead.
    const std::string name = target.name;
    const Vec3 p = At(target.name);
    const std::string to =
        name.find(' ') == std::string::npos ? name : fmt::format("{} {} {}", p.x, p.y, p.z);
    Script(fmt::format("{}reach 0.8 {} {}; hold", step, target.side, to));
    const bool pedestal = std::string(target.name).rfind("TowerSpawnPoint", 0) == 0;
    bool fired = false;
    for (double t = 0; t < 2.5 && !fired; t += kFrame) {
      Frame();
      for (size_t i = 0; i < recorder.entered.size(); ++i) {
        fired |= pedestal ? recorder.tags[i] == "Tower" : recorder.entered[i] == target.name;
      }
    }
    const Vec3 hand = (left ? leftHand : rightHand)->transform().position();
    EXPECT_TRUE(fired) << target.name << ": the " << target.side << " hand at " << hand.x << ", "
                       << hand.y << ", " << hand.z;
    if (name == "EndlessGameButton") {  // held until the game starts
      const auto started = [] {
        const game::GameLogic* game = game::GameLogic::instance.Get();
        return game && game->isActiveAndEnabled();
      };
      for (double t = 0; t < 5 && !started(); t += kFrame) Frame();
      ASSERT_TRUE(started()) << "the game did not start";
    }
  }
}

// The traps by hand, through the whole chain: with the game and its first wave started by
// hand, the touch hand strikes down through the drop bridge's lever and the tree's once both
// have cooled down from the start; the bridge drops and the tree wakes, each once.
TEST_F(LevelBody, ThePersonDropsTheBridgeAndWakesTheTreeByTheirLevers) {
  LogCapture log;
  game::GameLogic* game = StartTheGameByHand();
  ASSERT_NE(game, nullptr) << "the endless game's button was not pressed by the hand";
  Script("reach 0.6 left -0.25 1.0 0.1; reach 1 right JustButton; hold");
  Run(2.5);
  ASSERT_EQ(game->level, 1.0f);
  Script("reach 0.6 right 0.25 1.0 0.1; hold");

  Node* bridgeNode = engine->Find("BridgeDropp");
  Node* treeNode = engine->Find("TreeCapsEv");
  ASSERT_TRUE(bridgeNode && treeNode);
  auto* bridge = bridgeNode->GetComponent<game::BridgeDrop>();
  auto* tree = treeNode->GetComponent<game::DerevoActivate>();
  ASSERT_TRUE(bridge && tree);
  // Both cool down from the level's start; the tree longer.
  for (double t = 0; t < 40 && (bridge->cooldown > 0 || tree->TimerCooldown > 0); t += kFrame)
    Frame();
  ASSERT_LE(tree->TimerCooldown, 0.0f);
  EXPECT_EQ(bridge->tally().firings(), 0);
  EXPECT_EQ(tree->tally().firings(), 0);

  // A strike: the hand from above the lever down through it in a tenth of a second.
  const auto strike = [&](const char* lever) {
    const Vec3 at = At(lever);
    Script(fmt::format("reach 0.6 right {} {} {}; hold 0.3; flick 0.1 right 0 -0.25 0; hold", at.x,
                       at.y + 0.2f, at.z));
    Run(1.5);
    Script(fmt::format("reach 0.5 right {} {} {}; hold", at.x, at.y + 0.2f, at.z));
    Run(0.6);
  };
  strike("BridgeDroppLever");
  EXPECT_EQ(bridge->tally().firings(), 1) << "the bridge did not drop";
  strike("TreeCapsEvLever");
  EXPECT_EQ(tree->tally().firings(), 1) << "the tree did not wake";
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// The desktop player's mouse and keys, here without a window: the pointer over the wave
// button, a step right and one forward, and the left button, drive the simulated person;
// the right hand node comes to the button and closes, through the same chain.
TEST_F(LevelBody, TheMouseAndKeysDriveTheHandOntoTheWaveButtonAndCloseIt) {
  auto* play = FindObjectOfType<DesktopBodyPlay>();
  ASSERT_NE(play, nullptr);
  play->onlyInWindow = false;
  ASSERT_TRUE(RunUntilCalibrated(10.0));
  Run(0.5);
  EXPECT_FALSE(play->engaged());  // the script's own motion until the player moves

  const Camera* camera = Camera::main();
  ASSERT_NE(camera, nullptr);
  const Vec3 button = At("JustButton");
  const Vec3 onScreen = camera->WorldToScreenPoint(button);
  input->Pointer(Vec2(onScreen.x - 40, onScreen.y + 30), NextFrame());
  input->Pointer(Vec2(onScreen), NextFrame() + 5);
  Run(1.0);
  EXPECT_TRUE(play->engaged());
  // Within reach from the play spot: the pointer's ray meets the button's volume on its
  // near face, and the hand's trigger is in the button's.
  const Vec3 shoulder = avatar->JointNode(JointType::RightShoulder)->transform().position();
  EXPECT_LT(Distance(rightHand->transform().position(), shoulder), 0.63f + 0.02f);
  EXPECT_TRUE(Touches(*rightHand, "JustButton"))
      << "hand " << Distance(rightHand->transform().position(), button) << " m from the button";

  // A step right and one forward: the body moves, and the hand stays on the button.
  const Vec3 waistBefore = avatar->JointNode(JointType::Waist)->transform().position();
  input->KeyPress(Key::D, NextFrame());
  input->KeyPress(Key::W, NextFrame() + 10);
  Run(1.5);
  const Vec3 waistAfter = avatar->JointNode(JointType::Waist)->transform().position();
  EXPECT_GT(waistAfter.x, waistBefore.x + 0.05f);
  EXPECT_GT(waistAfter.z, waistBefore.z + 0.05f);
  EXPECT_TRUE(Touches(*rightHand, "JustButton"))
      << "hand " << Distance(rightHand->transform().position(), button) << " m from the button";

  auto* pressure = rightHand->GetComponent<game::HandPressure>();
  input->Button(0, true, NextFrame());
  Run(0.5);
  EXPECT_NEAR(pressure->pressure, 1.0f, 0.01f);
  input->Button(0, false, NextFrame());
  Run(0.5);
  EXPECT_NEAR(pressure->pressure, 0.0f, 0.01f);

  // Tab hands the pointer to the left hand; the right one stays where it was.
  const Vec3 rightStays = rightHand->transform().position();
  input->KeyPress(Key::Tab, NextFrame());
  input->Pointer(Vec2(camera->WorldToScreenPoint(At("GroundLeft"))), NextFrame() + 3);
  Run(1.0);
  EXPECT_EQ(play->activeHand, HandSide::Left);
  EXPECT_LT(Distance(rightHand->transform().position(), rightStays), 0.01f);
  // The left hand went for the pointer's point on the ground, as far as the arm goes.
  ASSERT_TRUE(play->lastHandTarget().has_value());
  EXPECT_LT(Distance(leftHand->transform().position(), *play->lastHandTarget()), 0.02f);
  EXPECT_LT(Distance(*play->lastHandTarget(), At("GroundLeft")), 0.4f);
  EXPECT_LT(worstLag, 1e-5f);

  // Holding T takes the T-pose: the calibration succeeds again, and the hands come back to
  // the pointer once it is let go.
  int successes = 0;
  TPoseCalibration::Instance()->onSuccess +=
      Delegate<void(Quat)>::FromCallable(&successes, [&](Quat) { ++successes; });
  input->KeyDown(Key::T, NextFrame());
  input->KeyUp(Key::T, NextFrame() + 180);
  Run(3.5);
  EXPECT_EQ(successes, 1);
  TPoseCalibration::Instance()->onSuccess.RemoveTarget(&successes);
  Run(1.0);
  ASSERT_TRUE(play->lastHandTarget().has_value());
  EXPECT_LT(Distance(leftHand->transform().position(), *play->lastHandTarget()), 0.02f);
}

// A hand the sensor loses (out of its view, confidence 0) goes down with its joint of the
// figure, trigger and all, and comes back with it.
// V takes the view to the player's own eyes, just ahead of the tracked head, where the
// figure's joints no longer stand before the eyes but the hands do; V again goes back to the
// overview.
TEST_F(LevelBody, VSwitchesTheViewBetweenTheOverviewAndThePlayersEyes) {
  ASSERT_TRUE(RunUntilCalibrated(10.0));
  Run(0.5);  // the humanoid's own re-anchoring, two frames after the calibration
  // The humanoid stands over the figure facing its way (the diorama, +Z), its hands on the
  // figure's wrists and its waist on the figure's.
  auto* body = FindObjectOfType<VelkoraAvatarAdvanced>();
  ASSERT_NE(body, nullptr);
  ASSERT_NE(engine->Find("Humanoid"), nullptr);
  for (JointType type : {JointType::Waist, JointType::LeftWrist, JointType::RightWrist}) {
    const ModelJoint* record = body->jointsRigged.Find(type);
    ASSERT_NE(record, nullptr);
    const Vec3 joint = avatar->JointNode(type)->transform().position();
    EXPECT_LT(Distance(record->bone->transform().position(), joint), 0.03f)
        << static_cast<int>(type);
  }
  const ModelJoint* spine = body->jointsRigged.Find(JointType::Waist);
  const Vec3 facing =
      spine->bone->transform().rotation() * Inverse(spine->baseRotOffset) * Vec3(0, 0, 1);
  EXPECT_GT(facing.z, 0.9f);
  EXPECT_LT(Distance(body->jointsRigged.Bone(JointType::RightWrist)->transform().position(),
                     avatar->JointNode(JointType::RightHand)->transform().position()),
            0.1f);
  Camera* camera = Camera::main();
  ASSERT_NE(camera, nullptr);
  const Vec3 overview = camera->node().transform().position();
  auto figureShown = [&] {
    int shown = 0;
    for (MeshRenderer* part : avatar->skeletonRoot()->GetComponentsInChildren<MeshRenderer>(true))
      shown += part->enabled() ? 1 : 0;
    return shown;
  };
  ASSERT_GT(figureShown(), 0);
  // How many of the humanoid's skinned parts the camera draws: none from the overview, where
  // the body would stand between the camera and the diorama; all from the eyes.
  auto bodyDrawn = [&] {
    int drawn = 0;
    for (auto* part : engine->Find("Humanoid")->GetComponentsInChildren<SkinnedMeshRenderer>())
      drawn += (camera->cullingMask >> part->node().layer()) & 1u ? 1 : 0;
    return drawn;
  };
  const int bodyParts = static_cast<int>(
      engine->Find("Humanoid")->GetComponentsInChildren<SkinnedMeshRenderer>().size());
  ASSERT_GT(bodyParts, 0);
  EXPECT_EQ(bodyDrawn(), 0);

  input->KeyPress(Key::V, NextFrame());
  Run(0.5);
  EXPECT_EQ(bodyDrawn(), bodyParts);
  const Vec3 head = avatar->JointNode(JointType::Head)->transform().position();
  const Vec3 eyes = camera->node().transform().position();
  EXPECT_NEAR(Distance(eyes, head), 0.12f, 0.02f);
  EXPECT_GT(Distance(eyes, overview), 1.0f);
  EXPECT_EQ(figureShown(), 0);
  EXPECT_NE(rightHand->GetComponentInChildren<MeshRenderer>(), nullptr);  // the hands stay

  input->KeyPress(Key::V, NextFrame());
  Run(0.2);
  EXPECT_LT(Distance(camera->node().transform().position(), overview), 1e-4f);
  EXPECT_GT(figureShown(), 0);
  EXPECT_EQ(bodyDrawn(), 0);

  // The humanoid's fingers curl with the grip of their own hand, the other hand's stay open.
  Node* rightFinger = engine->Find("Humanoid")->FindChild("B_Finger2_Right");
  Node* leftFinger = engine->Find("Humanoid")->FindChild("B_Finger2_Left");
  ASSERT_NE(rightFinger, nullptr);
  ASSERT_NE(leftFinger, nullptr);
  const Quat rightOpen = rightFinger->transform().localRotation();
  const Quat leftOpen = leftFinger->transform().localRotation();
  Script("grip right; hold");
  Run(1.0);
  EXPECT_NEAR(Angle(rightFinger->transform().localRotation(), rightOpen), 60.0f, 1.0f);
  EXPECT_LT(Angle(leftFinger->transform().localRotation(), leftOpen), 0.5f);
}

TEST_F(LevelBody, AHandOutOfTheSensorsViewIsDownUntilItIsSeenAgain) {
  ASSERT_TRUE(RunUntilCalibrated(10.0));
  Run(0.5);
  ASSERT_TRUE(rightHand->activeSelf());
  Script("border 2 left; stand");
  bool down = false, leftStayed = true;
  for (double t = 0; t < 3.0; t += kFrame) {
    Frame();
    down = down || !rightHand->activeSelf();
    const auto skeleton = CurrentUserTracker::CurrentSkeleton();
    if (skeleton && skeleton->GetJoint(JointType::RightHand).confidence <= 0.5f) {
      EXPECT_FALSE(rightHand->activeSelf());
    }
    leftStayed = leftStayed && leftHand->activeSelf();
  }
  EXPECT_TRUE(down);
  EXPECT_TRUE(leftStayed);
  Script("goto 2 0 2500; stand");
  // Seen again, the hand starts from where it is: no phantom speed from the jump.
  std::optional<float> speedWhenBack;
  for (double t = 0; t < 3.0; t += kFrame) {
    const bool wasDown = !rightHand->activeSelf();
    Frame();
    if (wasDown && rightHand->activeSelf() && !speedWhenBack) {
      speedWhenBack = rightHand->GetComponent<game::HandSpeed>()->speed;
    }
  }
  EXPECT_TRUE(rightHand->activeSelf());
  ASSERT_TRUE(speedWhenBack.has_value());
  EXPECT_LT(*speedWhenBack, 0.04f);
  EXPECT_LT(worstLag, 1e-5f);
}

// The game by hand, through the whole chain: the person calibrates, holds the left hand on
// the endless game's button until the game starts, steps to the wave button and touches it
// with the right hand (the wave starts), then steps to the shop and touches a tower with
// the left hand until it is bought, and carries it away. The log tells the story and the
// gold adds up.
TEST_F(LevelBody, ThePersonStartsTheGameAndTheWaveAndBuysATowerByHand) {
  LogCapture log;
  game::GameLogic* game = StartTheGameByHand();
  ASSERT_NE(game, nullptr) << "the endless game's button was not pressed by the hand";
  const float goldAtStart = game->Gold;

  Script("reach 0.5 left -0.25 1.0 0.1; step 0.5 0.2 0.15; reach 1 right JustButton; hold");
  bool waveStarted = false;
  for (double t = 0; t < 4 && !waveStarted; t += kFrame) {
    Frame();
    for (const std::string& line : log.Texts()) waveStarted |= line.rfind("wave 1:", 0) == 0;
  }
  EXPECT_TRUE(waveStarted) << "the wave button was not pushed by the hand";

  // To the shop: back and to the left, the left hand on the first pedestal's tower.
  Script("reach 0.5 right 0.25 1.0 0.1; step 0.7 -0.5 -0.15; reach 1 left TowerSpawnPoint; hold");
  std::string bought;
  for (double t = 0; t < 5 && bought.empty(); t += kFrame) {
    Frame();
    for (const std::string& line : log.Texts())
      if (line.rfind("tower bought:", 0) == 0) bought = line;
  }
  ASSERT_FALSE(bought.empty()) << "no tower was bought by touch";
  auto* carrier = leftHand->GetComponentInChildren<game::TowerUp>();
  ASSERT_NE(carrier, nullptr);
  ASSERT_TRUE(carrier->Tower);
  const float cost = carrier->Tower->GetComponent<game::TowerEnabled>()->TowerCost;
  EXPECT_FLOAT_EQ(game->Gold, goldAtStart - cost) << bought;
  // Carried away from the pedestal, the tower rides the hand.
  Script("reach 1 left -0.2 1.2 0.3; hold");
  Run(1.5);
  Node* tower = carrier->Tower.Get();
  ASSERT_NE(tower, nullptr);
  EXPECT_EQ(tower->parent(), &carrier->node());
  EXPECT_LT(Distance(tower->transform().position(), leftHand->transform().position()), 0.3f);

  // A step forward, the hand lowered over the ground on the left and held still: set down.
  const Vec3 ground = At("GroundLeft");
  Script(fmt::format("step 0.6 0.1 0.3; reach 1 left {} {} {}; hold", ground.x, ground.y + 0.06f,
                     ground.z - 0.1f));
  std::string setDown;
  for (double t = 0; t < 5 && setDown.empty(); t += kFrame) {
    Frame();
    for (const std::string& line : log.Texts())
      if (line.rfind("tower set down at", 0) == 0) setDown = line;
  }
  ASSERT_FALSE(setDown.empty()) << "the tower was not set down; hand at "
                                << leftHand->transform().position().x << ", "
                                << leftHand->transform().position().y << ", "
                                << leftHand->transform().position().z;
  EXPECT_TRUE(tower->GetComponent<game::TowerEnabled>()->enable);
  EXPECT_EQ(tower->parent(), nullptr);
  EXPECT_FLOAT_EQ(game->Gold, goldAtStart - cost);

  // Back to the shop for another tower, then to the right and into the sell zone with it:
  // its full cost comes back.
  log.Clear();
  Script("step 0.6 -0.1 -0.3; reach 1 left TowerSpawnPoint; hold");
  for (double t = 0; t < 5 && !carrier->Tower; t += kFrame) Frame();
  ASSERT_TRUE(carrier->Tower) << "no second tower was bought";
  const float secondCost = carrier->Tower->GetComponent<game::TowerEnabled>()->TowerCost;
  EXPECT_FLOAT_EQ(game->Gold, goldAtStart - cost - secondCost);
  Script("reach 0.5 left -0.2 1.2 0.2; step 1 0.8 0; reach 1 left stackTowers; hold");
  bool sold = false;
  for (double t = 0; t < 6 && !sold; t += kFrame) {
    Frame();
    sold = log.Contains(fmt::format("tower sold: Bullet for {}, gold {}",
                                    game::ShortestDecimal(secondCost),
                                    game::ShortestDecimal(goldAtStart - cost)));
  }
  EXPECT_TRUE(sold) << "hand at " << leftHand->transform().position().x << ", "
                    << leftHand->transform().position().y << ", "
                    << leftHand->transform().position().z;
  Run(0.5);
  EXPECT_FALSE(carrier->Tower);
  EXPECT_FLOAT_EQ(game->Gold, goldAtStart - cost);
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// Strikes by hand: with the game and its first wave started by hand, the person steps up to
// the castle and punches every monster that comes near the right arm (and any coin there).
// Each touch costs a standing monster 5 hit points and is logged; the castle holds the
// wave; the gold grows by exactly the coins credited.
TEST_F(LevelBody, ThePersonStrikesMonstersAtTheCastleAndTakesTheirCoins) {
  LogCapture log;
  game::GameLogic* game = StartTheGameByHand();
  ASSERT_NE(game, nullptr) << "the endless game's button was not pressed by the hand";
  Script("reach 0.5 left -0.25 1.0 0.1; step 0.5 0.2 0.15; reach 1 right JustButton; hold");
  Run(2.5);
  ASSERT_EQ(game->level, 1.0f);
  const float goldAtWave = game->Gold;
  // Beside the castle, facing the road's last stretch.
  Script("reach 0.5 right 0.3 1.0 0.1; step 0.6 -0.2 0.15; hold");
  Run(1.0);

  const Vec3 shoulder = avatar->JointNode(JointType::RightShoulder)->transform().position();
  double punchUntil = 0, now = 0;
  int punches = 0;
  for (; now < 60; now += kFrame) {
    Frame();
    if (game::GameLogic::enemysAlive <= 0 && game->WaitForButton) break;
    if (now < punchUntil) continue;
    // The nearest thing within reach: an enemy still standing, else a coin.
    std::optional<Vec3> target;
    float best = 0.8f;
    for (const game::EnemyHP* enemy : FindObjectsOfType<game::EnemyHP>()) {
      if (enemy->HP <= 0 || enemy->isDied) continue;
      const Vec3 at = enemy->transform().position() + Vec3(0, 0.12f, 0);
      if (Distance(at, shoulder) < best) best = Distance(at, shoulder), target = at;
    }
    if (!target) {
      for (const game::CoinScript* coin : FindObjectsOfType<game::CoinScript>()) {
        if (coin->coinTaked) continue;
        const Vec3 at = coin->transform().position() + Vec3(0, 0.05f, 0);
        if (Distance(at, shoulder) < best) best = Distance(at, shoulder), target = at;
      }
    }
    if (!target) continue;
    // Out to it and back to the rest point beside the shoulder: a touch on the way.
    Script(fmt::format("reach 0.2 right {} {} {}; reach 0.25 right {} {} {}; hold", target->x,
                       target->y, target->z, shoulder.x + 0.1f, shoulder.y - 0.3f,
                       shoulder.z + 0.15f));
    punchUntil = now + 0.5;
    ++punches;
  }
  int hits = 0;
  float credited = 0;
  for (const std::string& line : log.Texts()) {
    if (line.rfind("hand hit ", 0) == 0) ++hits;
    float value = 0, gold = 0;
    if (std::sscanf(line.c_str(), "coin credited: %f, gold %f", &value, &gold) == 2) {
      credited += value;
    }
  }
  std::cout << fmt::format("strikes: {} punches, {} hand hits, {} gold from coins in {:.1f} s\n",
                           punches, hits, credited, now);
  EXPECT_GT(hits, 0) << "no punch reached a monster";
  EXPECT_FLOAT_EQ(game->Gold, goldAtWave + credited);
  ASSERT_NE(game->Castle(), nullptr);
  EXPECT_GT(game->Castle()->CastleHP, 0);
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// The desktop player starts the game and the first wave with the mouse: Tab to the left
// hand, the pointer on the endless game's button and held there, then Tab back, the pointer
// on the wave button and a step right and one forward.
TEST_F(LevelBody, TheMouseStartsTheGameAndTheWaveByHand) {
  auto* play = FindObjectOfType<DesktopBodyPlay>();
  ASSERT_NE(play, nullptr);
  play->onlyInWindow = false;
  ASSERT_TRUE(RunUntilCalibrated(10.0));
  Run(0.5);
  const Camera* camera = Camera::main();
  ASSERT_NE(camera, nullptr);
  LogCapture log;
  input->KeyPress(Key::Tab, NextFrame());
  const Vec3 menu = camera->WorldToScreenPoint(At("EndlessGameButton"));
  input->Pointer(Vec2(menu.x - 30, menu.y), NextFrame() + 2);
  input->Pointer(Vec2(menu), NextFrame() + 4);
  game::GameLogic* game = nullptr;
  for (double t = 0; t < 5 && game == nullptr; t += kFrame) {
    Frame();
    game = game::GameLogic::instance.Get();
    if (game && !game->isActiveAndEnabled()) game = nullptr;
  }
  ASSERT_NE(game, nullptr) << "left hand "
                           << Distance(leftHand->transform().position(), At("EndlessGameButton"))
                           << " m from the endless game's button, on screen at " << menu.x << ", "
                           << menu.y;
  input->KeyPress(Key::Tab, NextFrame());
  const Vec3 button = camera->WorldToScreenPoint(At("JustButton"));
  input->Pointer(Vec2(button.x - 40, button.y + 30), NextFrame() + 2);
  input->Pointer(Vec2(button), NextFrame() + 4);
  input->KeyPress(Key::D, NextFrame() + 10);
  input->KeyPress(Key::W, NextFrame() + 20);
  bool waveStarted = false;
  for (double t = 0; t < 4 && !waveStarted; t += kFrame) {
    Frame();
    for (const std::string& line : log.Texts()) waveStarted |= line.rfind("wave 1:", 0) == 0;
  }
  EXPECT_TRUE(waveStarted) << "right hand "
                           << Distance(rightHand->transform().position(), At("JustButton"))
                           << " m from the wave button";
}

// A reload of the level (the game's Escape) brings a new figure and new hands, which follow
// the new figure from its first frame and reach as before; nothing throws on the way.
TEST_F(LevelBody, AfterAReloadTheNewHandsFollowTheNewFigure) {
  ASSERT_TRUE(RunUntilCalibrated(10.0));
  Run(0.5);
  LogCapture log;
  const int64_t errorsBefore = engine->errorCount();
  engine->LoadScene("level");
  engine->RunFrame(kFrame);  // the load takes effect at the end of a frame
  avatar = FindObjectOfType<SkeletonAvatar>();
  rightHand = engine->Find(LevelPlayer::kRightHandName);
  leftHand = engine->Find(LevelPlayer::kLeftHandName);
  ASSERT_NE(avatar, nullptr);
  worstLag = 0;
  handChecks = 0;
  // The level loaded by itself owns the tracking manager: the reload starts the tracking
  // engine afresh, and the person walks in and calibrates again.
  ASSERT_TRUE(RunUntilCalibrated(10.0));
  Run(0.5);
  Script("step 0.5 0.2 0.15; reach 1 right JustButton; hold");
  Run(2.0);
  EXPECT_TRUE(Touches(*rightHand, "JustButton"));
  EXPECT_GT(handChecks, 30);
  EXPECT_LT(worstLag, 1e-5f);
  EXPECT_TRUE(rightHand->activeSelf());
  EXPECT_EQ(engine->errorCount(), errorsBefore);
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
  EXPECT_EQ(FindObjectsOfType<VelkoraManager>().size(), 1u);
}

}  // namespace
}  // namespace scenes
