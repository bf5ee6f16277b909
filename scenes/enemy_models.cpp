/*
 * Builds six low-poly models in code out of boxes, balls and tubes. A build function names its
 * palette entries with an enum, adds parts to a MeshBuilder by those names, and lets Finish take
 * the mesh and the palette from the same builder. The accessors at the end run each build function
 * on the first call and hand out that one model from then on. RotorSpin stands apart from the
 * building: it turns the node it sits on every frame.
 */
#include "scenes/enemy_models.h"

#include "platform/engine/node.h"
#include "platform/engine/time.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"
#include "scenes/mesh_builder.h"

namespace scenes {

using cr::Color;
using cr::Vec3;

namespace {

// Mesh and palette have to come from one builder, because the parts' colour indices only mean
// something against that builder's colour list.
EnemyModel Finish(const MeshBuilder& b, const char* name) { return {b.Build(name), b.Palette()}; }

// Both sides of a symmetric part: `part(side)` with side -1 (left) and +1 (right).
template <typename Part>
void Mirrored(Part part) {
  // Parts multiply only their x values by the side, so x = 0.04 becomes -0.04 and 0.04 while
  // heights and depths stay equal. Parts on the middle line belong outside, or they would be added
  // twice.
  part(-1.0f);
  part(1.0f);
}

EnemyModel BuildMonster() {
  // The enumerators are positions in the colour list below: Skin is 0, Dark is 1 and so on. A
  // colour added or moved in one has to be added or moved in the other.
  enum { Skin, Dark, Belly, Eye, Pupil, Ivory, Mouth };
  MeshBuilder b({Color(0.30f, 0.72f, 0.30f), Color(0.16f, 0.42f, 0.18f), Color(0.70f, 0.88f, 0.45f),
                 Color(1.0f, 0.92f, 0.35f), Color(0.05f, 0.05f, 0.05f), Color(0.95f, 0.92f, 0.80f),
                 Color(0.40f, 0.05f, 0.05f)});
  Mirrored([&](float s) {
    b.Tube({s * 0.04f, 0.01f, 0}, {s * 0.04f, 0.08f, 0}, 0.024f, Dark);
    // The foot is centred at half its height, 0.01 of 0.02, so its sole lies exactly on y = 0.
    b.Box({s * 0.042f, 0.01f, 0.015f}, {0.046f, 0.02f, 0.065f}, Dark);
    // Long arms hanging forward, fists near the ground.
    b.Tube({s * 0.065f, 0.165f, 0.0f}, {s * 0.08f, 0.07f, 0.03f}, 0.02f, Skin, 0.016f);
    b.Ball({s * 0.08f, 0.06f, 0.032f}, Vec3(0.022f), Dark);
    // Horns up and out, eyes under a heavy brow.
    b.Tube({s * 0.032f, 0.225f, 0.0f}, {s * 0.068f, 0.27f, -0.012f}, 0.012f, Ivory, 0.002f);
    b.Ball({s * 0.022f, 0.212f, 0.045f}, Vec3(0.014f), Eye);
    // The pupil's centre lies 0.012 in front of the eye's, so that it shows through the eye's
    // surface instead of being buried in it.
    b.Ball({s * 0.022f, 0.212f, 0.057f}, Vec3(0.006f), Pupil);
    b.Box({s * 0.016f, 0.181f, 0.056f}, {0.008f, 0.012f, 0.006f}, Ivory);
  });
  b.Ball({0, 0.13f, 0}, {0.072f, 0.075f, 0.06f}, Skin);
  b.Ball({0, 0.115f, 0.025f}, {0.052f, 0.055f, 0.042f}, Belly);
  b.Ball({0, 0.2f, 0.012f}, {0.055f, 0.045f, 0.048f}, Skin);
  b.Box({0, 0.228f, 0.04f}, {0.075f, 0.012f, 0.02f}, Dark, {-15, 0, 0});
  b.Box({0, 0.176f, 0.05f}, {0.062f, 0.016f, 0.01f}, Mouth);
  // Spines down the back.
  for (int i = 0; i < 3; ++i) {
    // The spines start at heights 0.2, 0.16 and 0.12; each runs 0.03 backward, rises 0.01 and
    // tapers almost to a point.
    const float y = 0.2f - 0.04f * static_cast<float>(i);
    b.Tube({0, y, -0.045f}, {0, y + 0.01f, -0.075f}, 0.01f, Dark, 0.001f);
  }
  return Finish(b, "MonsterModel");
}

EnemyModel BuildMonkey() {
  enum { Fur, Face, DarkFur, EyeWhite, Black };
  MeshBuilder b({Color(0.50f, 0.32f, 0.16f), Color(0.92f, 0.74f, 0.54f), Color(0.30f, 0.18f, 0.08f),
                 Color(0.97f, 0.97f, 0.95f), Color(0.05f, 0.05f, 0.05f)});
  Mirrored([&](float s) {
    b.Tube({s * 0.02f, 0.008f, 0}, {s * 0.024f, 0.05f, 0}, 0.011f, Fur);
    b.Box({s * 0.021f, 0.006f, 0.01f}, {0.022f, 0.012f, 0.032f}, Face);
    // Long arms, hands down by the knees.
    b.Tube({s * 0.03f, 0.095f, 0}, {s * 0.05f, 0.03f, 0.012f}, 0.009f, Fur);
    b.Ball({s * 0.05f, 0.026f, 0.014f}, Vec3(0.011f), Face);
    // Round ears, big eyes in the pale face.
    b.Ball({s * 0.035f, 0.128f, 0}, {0.008f, 0.015f, 0.015f}, Face);
    b.Ball({s * 0.011f, 0.127f, 0.029f}, Vec3(0.0075f), EyeWhite);
    b.Ball({s * 0.011f, 0.127f, 0.035f}, Vec3(0.0035f), Black);
  });
  b.Ball({0, 0.07f, 0}, {0.034f, 0.038f, 0.03f}, Fur);
  b.Ball({0, 0.066f, 0.014f}, {0.024f, 0.028f, 0.02f}, Face);
  b.Ball({0, 0.122f, 0.004f}, {0.032f, 0.03f, 0.03f}, Fur);
  b.Ball({0, 0.116f, 0.021f}, {0.024f, 0.021f, 0.014f}, Face);
  b.Box({0, 0.108f, 0.035f}, {0.016f, 0.003f, 0.003f}, Black);
  // The tail curls up behind it.
  const Vec3 tail[] = {{0, 0.045f, -0.025f}, {0, 0.045f, -0.045f}, {0, 0.065f, -0.06f},
                       {0, 0.095f, -0.062f}, {0, 0.118f, -0.05f},  {0, 0.12f, -0.036f}};
  // Six points give five tubes, each starting where the last one ended; the bound i + 1 keeps
  // tail[i + 1] inside the array.
  for (size_t i = 0; i + 1 < std::size(tail); ++i) b.Tube(tail[i], tail[i + 1], 0.0055f, DarkFur);
  return Finish(b, "MonkeyModel");
}

EnemyModel BuildZombie() {
  enum { Skin, Shirt, Trousers, Eye, Shoe, Hair, Wound };
  MeshBuilder b({Color(0.56f, 0.66f, 0.48f), Color(0.28f, 0.34f, 0.55f), Color(0.36f, 0.28f, 0.2f),
                 Color(1.0f, 0.15f, 0.1f), Color(0.1f, 0.1f, 0.1f), Color(0.18f, 0.16f, 0.12f),
                 Color(0.45f, 0.08f, 0.08f)});
  Mirrored([&](float s) {
    b.Tube({s * 0.024f, 0.012f, 0}, {s * 0.025f, 0.105f, 0}, 0.016f, Trousers);
    b.Box({s * 0.025f, 0.008f, 0.008f}, {0.028f, 0.016f, 0.045f}, Shoe);
    // Arms stretched out before it: sleeve, then bare forearm and hand.
    b.Tube({s * 0.046f, 0.172f, 0}, {s * 0.046f, 0.168f, 0.045f}, 0.013f, Shirt);
    // The forearm starts at z = 0.04, inside the sleeve that ends at 0.045, so no gap opens at the
    // joint.
    b.Tube({s * 0.046f, 0.168f, 0.04f}, {s * 0.043f, 0.162f, 0.095f}, 0.01f, Skin);
    b.Box({s * 0.043f, 0.161f, 0.1f}, {0.018f, 0.01f, 0.02f}, Skin);
    b.Box({s * 0.012f, 0.207f, 0.033f}, {0.011f, 0.007f, 0.004f}, Eye);
  });
  b.Box({0, 0.11f, 0}, {0.072f, 0.03f, 0.042f}, Trousers);
  b.Box({0, 0.152f, 0.004f}, {0.078f, 0.07f, 0.042f}, Shirt, {8, 0, 0});
  // The wound sits on one side only, and takes the shirt's tilt of 8 degrees to lie flat against
  // it.
  b.Box({0.018f, 0.16f, 0.026f}, {0.02f, 0.02f, 0.004f}, Wound, {8, 0, 0});
  b.Tube({0, 0.185f, 0.005f}, {0, 0.196f, 0.01f}, 0.012f, Skin);
  // The head hangs to one side.
  b.Box({0, 0.21f, 0.012f}, {0.045f, 0.05f, 0.042f}, Skin, {6, 0, 12});
  // The hair shares the head's rotation and is shifted slightly to the side it leans to; change
  // the two together or the hair comes off the head.
  b.Box({-0.003f, 0.237f, 0.008f}, {0.048f, 0.01f, 0.045f}, Hair, {6, 0, 12});
  b.Box({0.0f, 0.19f, 0.034f}, {0.02f, 0.005f, 0.004f}, Wound);
  return Finish(b, "ZombieModel");
}

// Shared by the helicopter and both rotors, which are separate meshes so that the rotors can turn
// on their own. The order has to match HeliPalette.
enum HeliColour { Olive, DarkOlive, Glass, Black, Lamp, Metal };
std::vector<Color> HeliPalette() {
  return {Color(0.32f, 0.40f, 0.26f), Color(0.20f, 0.26f, 0.17f), Color(0.60f, 0.80f, 0.90f),
          Color(0.08f, 0.08f, 0.08f), Color(1.0f, 0.2f, 0.12f),   Color(0.45f, 0.45f, 0.48f)};
}

EnemyModel BuildHelicopter() {
  MeshBuilder b(HeliPalette());
  b.Ball({0, -0.005f, 0.03f}, {0.07f, 0.06f, 0.11f}, Olive);
  b.Ball({0, 0.008f, 0.085f}, {0.056f, 0.045f, 0.06f}, Glass);
  b.Tube({0, 0.01f, -0.06f}, {0, 0.03f, -0.27f}, 0.024f, Olive, 0.01f);
  b.Box({0, 0.06f, -0.262f}, {0.008f, 0.065f, 0.035f}, DarkOlive, {-18, 0, 0});
  b.Box({0, 0.03f, -0.225f}, {0.085f, 0.006f, 0.026f}, DarkOlive);
  b.Ball({0, 0.095f, -0.272f}, Vec3(0.006f), Lamp);
  // The mast ends at y = 0.078, z = 0.02. The main rotor is modelled about its own origin, so
  // whoever adds it has to place its node up here.
  b.Tube({0, 0.05f, 0.02f}, {0, 0.078f, 0.02f}, 0.008f, Black);
  b.Box({0, 0.055f, 0.0f}, {0.05f, 0.018f, 0.07f}, DarkOlive);
  Mirrored([&](float s) {
    b.Tube({s * 0.05f, -0.078f, -0.075f}, {s * 0.05f, -0.078f, 0.105f}, 0.006f, Metal);
    // Two struts a side, at z = -0.03 and 0.06, run down to the skid's own line at x = 0.05, y =
    // -0.078; if the skid moves, their lower ends have to move too.
    for (float z : {-0.03f, 0.06f}) {
      b.Tube({s * 0.035f, -0.045f, z}, {s * 0.05f, -0.078f, z}, 0.004f, Metal);
    }
  });
  return Finish(b, "HelicopterModel");
}

EnemyModel BuildMainRotor() {
  MeshBuilder b(HeliPalette());
  // Both blades are centred on the origin and thin in Y, so a turn about Y keeps them in one
  // plane.
  b.Box({0, 0, 0}, {0.42f, 0.005f, 0.026f}, Black);
  b.Box({0, 0, 0}, {0.026f, 0.005f, 0.42f}, Black);
  b.Ball({0, 0.004f, 0}, {0.014f, 0.008f, 0.014f}, Metal);
  return Finish(b, "MainRotorModel");
}

EnemyModel BuildTailRotor() {
  MeshBuilder b(HeliPalette());
  // Thin in X, unlike the main rotor: this one needs RotorSpin's axis set to X, since the default
  // is Y.
  b.Box({0, 0, 0}, {0.004f, 0.075f, 0.012f}, Black);
  b.Box({0, 0, 0}, {0.004f, 0.012f, 0.075f}, Black);
  return Finish(b, "TailRotorModel");
}

}  // namespace

// The local static is built once, even if several threads make the first call together, and lives
// until the program ends, so callers may keep the reference. The other accessors work the same
// way.
const EnemyModel& MonsterModel() {
  static const EnemyModel model = BuildMonster();
  return model;
}
const EnemyModel& MonkeyModel() {
  static const EnemyModel model = BuildMonkey();
  return model;
}
const EnemyModel& ZombieModel() {
  static const EnemyModel model = BuildZombie();
  return model;
}
const EnemyModel& HelicopterModel() {
  static const EnemyModel model = BuildHelicopter();
  return model;
}
const EnemyModel& MainRotorModel() {
  static const EnemyModel model = BuildMainRotor();
  return model;
}
const EnemyModel& TailRotorModel() {
  static const EnemyModel model = BuildTailRotor();
  return model;
}

void RotorSpin::Update() {
  // Scaling by the frame time keeps the speed independent of the frame rate: 720 degrees per
  // second at 1/60 s is 12 degrees a frame. Space::Self makes the axis follow the node as it
  // tilts.
  transform().Rotate(axis, degreesPerSecond * cr::Time::deltaTime(), cr::Space::Self);
}

}  // namespace scenes
