#include "scenes/level_menu.h"

#include <memory>
#include <string>

#include "avatars/skeleton_avatar.h"
#include "platform/engine/engine.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"
#include "scenes/boundary_grids.h"
#include "scenes/calibration_screen.h"
#include "scenes/controller_pointer.h"
#include "scenes/dev_driver.h"
#include "scenes/dev_menu_driver.h"
#include "scenes/level_eyes.h"
#include "scenes/level_gaze.h"
#include "scenes/level_parts.h"
#include "scenes/level_player.h"
#include "scenes/level_tutorial.h"
#include "scenes/scene_order.h"
#include "shell/back_exit_button.h"
#include "shell/game_version.h"
#include "shell/language_button.h"
#include "shell/menu_button.h"
#include "shell/translate_manager.h"

namespace scenes {

namespace {

using cr::Node;

// In front of the player's eyes, above the castle.
constexpr Vec3 kMenuAt{0.0f, 1.4f, 0.6f};
constexpr Vec3 kButtonSize{0.38f, 0.12f, 0.04f};
constexpr float kGazeMenuLift = 0.2f;
const Color kButtonColor(0.15f, 0.2f, 0.45f);
const Color kRestGlow = Color::black();
const Color kHeldGlow(0.7f, 0.45f, 0.0f);

template <class T>
T& AddButton(Node& menu, const std::string& name, Vec3 offset, const std::string& captionKey) {
  Node& button = menu.CreateChild(name);
  button.SetTag("MenuButton");
  button.transform().SetPosition(kMenuAt + offset);
  auto material = std::make_shared<cr::Material>(name, kButtonColor);
  Node& face = button.CreateChild("Face");
  face.transform().SetPosition(kMenuAt + offset);
  face.transform().SetLocalScale(kButtonSize);
  face.AddComponent<cr::MeshRenderer>(cr::PrimitiveType::Cube, material);
  // Deep enough for a hand pushed into it.
  AddBoxCollider(button, {kButtonSize.x, kButtonSize.y, 0.12f}, true);
  Node& caption = button.CreateChild("Caption");
  caption.transform().SetPosition(kMenuAt + offset + Vec3(0, 0, -kButtonSize.z));
  AddLocalizedText(caption, captionKey, 0.045f, Color::white());

  auto& b = button.AddComponent<T>();
  b.material = material;
  b.startColor = kRestGlow;
  b.finishColor = kHeldGlow;
  return b;
}

// The player's eyes (the level's main camera) and the player's figure, once both are built.
cr::Node* Eyes(cr::Scene& scene) { return scene.engine().Find("Main Camera"); }
cr::SkeletonAvatar* Figure(cr::Scene& scene) {
  return scene.engine().FindObjectOfType<cr::SkeletonAvatar>();
}

}  // namespace

void AddLevelMenu(cr::Scene& scene, LevelMode mode) {
  // The driver reads and holds the buttons before they update.
  if (CurrentDevOptions().dev) {
    scene.CreateNode("MenuDriver").AddComponent<MenuDriver>().autoStart =
        CurrentDevOptions().autoWave;
  }

  Node& menu = scene.CreateNode("Menu");
  // By hand: two rows of two within the arms' reach. By gaze: the three buttons that act on
  // a dwell in one row above the language button, so that the way from the resting view up
  // to any of them crosses no other of them (a dwell, once started, runs on to its end).
  const bool byGaze = mode == LevelMode::NoSensor;
  auto& endless = AddButton<cr::EndlessGameButton>(
      menu, "EndlessGameButton", {byGaze ? -0.4f : -0.2f, 0.0f, 0.0f}, "EndlessGame");
  AddButton<cr::ExitButton>(menu, "ExitButton", {byGaze ? 0.4f : 0.2f, 0.0f, 0.0f}, "ButtonExit");
  auto& tutorial = AddButton<cr::TutorialButton>(
      menu, "TutorialButton", byGaze ? Vec3(0.0f, 0.0f, 0.0f) : Vec3(-0.2f, -0.16f, 0.0f),
      "ButtonTutorial");
  auto& language = AddButton<cr::LanguageButton>(
      menu, "LanguageButton", byGaze ? Vec3(0.0f, -0.16f, 0.0f) : Vec3(0.2f, -0.16f, 0.0f),
      "SwitchLanguage");
  language.translateManager = cr::FindObjectOfType<cr::TranslateManager>();
  Node& hint = menu.CreateChild("MenuHint");
  hint.transform().SetPosition(kMenuAt + Vec3(0, 0.13f, 0));
  AddLocalizedText(hint, mode == LevelMode::Sensor ? "MenuHoldHand" : "MenuHoldGaze", 0.035f,
                   Color(1, 1, 0.8f));
  // Played by gaze, the menu stands above where the view rests when the level opens: a
  // player who has not looked anywhere yet must not start a button's dwell.
  if (byGaze) menu.transform().SetPosition({0.0f, kGazeMenuLift, 0.0f});

  // The game waits for the endless game's button.
  if (Node* game = scene.FindRoot("GameLogic")) {
    game->SetActive(false);
    endless.enableOnStart.push_back(game);
    tutorial.enableOnStart.push_back(game);
  }

  // A level loaded directly (not through the start scene) still has the Back key.
  if (cr::FindObjectOfType<cr::BackExitButton>() == nullptr) {
    Node& back = scene.CreateNode("BackExitButton");
    back.AddComponent<cr::BackExitButton>();
    scene.engine().DontDestroyOnLoad(back);
  }
}

// Each level is its mode: one loaded directly (not through the start scene) plays with the
// hands it has.
void BuildSensorLevel(cr::Scene& scene) {
  cr::GameVersion::usedSensaro = true;
  BuildLevel(scene);
  BuildLevelPlayer(scene);
  AddPlayerEyes(scene);
  Node* eyes = Eyes(scene);
  cr::SkeletonAvatar* figure = Figure(scene);
  if (eyes) BuildCalibrationScreen(scene, *eyes);
  if (eyes && figure) BuildBoundaryGrids(scene, *eyes, *figure);
  BuildControllerPointer(scene);
  AddLevelMenu(scene, LevelMode::Sensor);
  AddLevelTutorial(scene, LevelMode::Sensor);
}

void BuildCardboardLevel(cr::Scene& scene) {
  cr::GameVersion::usedSensaro = false;
  BuildLevel(scene);
  AddLevelMenu(scene, LevelMode::NoSensor);
  AddLevelTutorial(scene, LevelMode::NoSensor);
  // Last: the gaze sets a menu button's press after the button's own reset in each step.
  if (Node* eyes = Eyes(scene)) AddLevelGaze(scene, *eyes);
}

}  // namespace scenes
