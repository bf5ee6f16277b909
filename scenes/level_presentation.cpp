#include "scenes/level_presentation.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "platform/render/texture.h"
#include "scenes/enemy_models.h"
#include "shell/audio_listener_singleton.h"
#include "shell/caption_texture.h"
#include "shell/gear_vr_settings.h"
#include "shell/localized_mesh.h"
#include "shell/localized_texture.h"
#include "shell/texture_library.h"

namespace scenes {
namespace {

using cr::Vec3;

constexpr float kCaptionHeight = 0.05f;  // metres
constexpr float kCaptionLow = -0.06f;    // below the board's middle
constexpr float kFigureHeight = 0.085f;  // the enemy's figure above the caption
constexpr float kFaceGap = 0.012f;       // in front of the board

// The columns of a caption texture that hold its words (differ from its left edge's
// colour), with a little room each side; the whole width when nothing differs.
std::pair<float, float> InkColumns(const cr::Texture2D& texture) {
  const cr::Color32 ground = texture.GetPixel32(0, texture.height() / 2);
  int first = texture.width(), last = -1;
  for (int x = 0; x < texture.width(); ++x) {
    for (int y = 0; y < texture.height(); ++y) {
      if (texture.GetPixel32(x, y) == ground) continue;
      first = std::min(first, x);
      last = std::max(last, x);
      break;
    }
  }
  if (last < first) return {0.0f, 1.0f};
  const int room = texture.height() / 5;
  const float w = static_cast<float>(texture.width());
  return {std::max(0.0f, static_cast<float>(first - room) / w),
          std::min(1.0f, static_cast<float>(last + 1 + room) / w)};
}

// A caption board kCaptionHeight tall facing -Z, as wide as the words of `texture` and
// showing only their part of it (so the letters keep their shape).
std::shared_ptr<const cr::Mesh> CaptionBoard(const cr::Texture2D& texture) {
  const auto [u0, u1] = InkColumns(texture);
  const float aspect = static_cast<float>(texture.width()) / static_cast<float>(texture.height());
  const float width = kCaptionHeight * aspect * (u1 - u0);
  auto mesh = cr::Mesh::CreatePrimitive(cr::PrimitiveType::Quad);
  std::vector<Vec3> vertices = mesh->vertices();
  for (Vec3& v : vertices) v *= Vec3(width, kCaptionHeight, 1);
  std::vector<glm::vec2> uv = mesh->uv();
  for (glm::vec2& t : uv) t.x = u0 + t.x * (u1 - u0);
  mesh->SetVertices(std::move(vertices));
  mesh->SetUV(std::move(uv));
  mesh->SetName("CaptionBoard");
  return mesh;
}

// Per language of the shipped tables, the board cut to that language's words of `key`.
std::vector<cr::MeshDictionary> BoardsPerLanguage(const char* key) {
  std::vector<cr::MeshDictionary> boards;
  cr::LanguageManager tables(cr::LanguageManager::DefaultTablesDirectory());
  for (const std::string& code : tables.AvailableLanguages()) {
    if (!tables.LoadLanguage(code)) continue;
    const std::optional<std::string> name = tables.GetTexture(key);
    const cr::TexturePtr texture = name ? cr::TextureLibrary::Find(*name) : nullptr;
    if (texture) boards.push_back({code, CaptionBoard(*texture)});
  }
  return boards;
}

const EnemyModel* FigureOf(const char* key) {
  const std::string k = key;
  if (k == "SignMonster") return &MonsterModel();
  if (k == "SignMonkey") return &MonkeyModel();
  if (k == "SignZombie") return &ZombieModel();
  if (k == "SignHelicopter") return &HelicopterModel();
  return nullptr;
}

// The square on the board: its second shape (the first is the board itself).
cr::Node* Square(cr::Node& sign) {
  int shapes = 0;
  for (const auto& child : sign.children()) {
    if (child->name() == "Shape" && ++shapes == 2) return child.get();
  }
  return nullptr;
}

}  // namespace

cr::Node* FindEvenHidden(cr::Engine& engine, std::string_view name) {
  cr::Node* found = nullptr;
  engine.ForEachNode(
      [&](cr::Node& node) {
        if (node.name() == name) found = &node;
        return found == nullptr;
      },
      /*includeInactive=*/true);
  return found;
}

void DressSign(cr::Node& sign, const char* key, const cr::Node* viewer) {
  // The front is the face towards the viewer: -Z of the sign, or +Z when the viewer is
  // behind that.
  float front = -1;
  if (viewer) {
    const Vec3 local = sign.transform().InverseTransformPoint(viewer->transform().position());
    if (local.z > 0) front = 1;
  }
  const cr::Quat facing = front < 0 ? cr::kIdentity : cr::Euler(0, 180, 0);
  cr::Node* square = Square(sign);
  if (square) square->SetActive(false);

  cr::Node& caption = sign.CreateChild("Caption");
  caption.transform().SetLocalPosition({0, kCaptionLow, front * kFaceGap});
  caption.transform().SetLocalRotation(facing);
  std::vector<cr::MeshDictionary> boards = BoardsPerLanguage(key);
  auto material = std::make_shared<cr::Material>("Caption", cr::Color::white());
  auto& renderer = caption.AddComponent<cr::MeshRenderer>(
      boards.empty() ? cr::Mesh::Primitive(cr::PrimitiveType::Quad) : boards.front().mesh,
      material);
  renderer.castShadows = false;
  caption.AddComponent<cr::LocalizedMesh>().meshes = std::move(boards);
  caption.AddComponent<cr::LocalizedTexture>().localizedKey = key;

  if (const EnemyModel* figure = FigureOf(key)) {
    cr::Node& small = sign.CreateChild("Figure");
    const float scale = kFigureHeight / std::max(figure->mesh->bounds().size.y, 0.01f);
    const float feet = -figure->mesh->bounds().min().y * scale;
    small.transform().SetLocalPosition(
        {0, kCaptionLow + kCaptionHeight * 0.6f + feet, front * 0.03f});
    // The figure's own front (+Z) towards the viewer, turned a little for depth.
    small.transform().SetLocalRotation(cr::Euler(0, front < 0 ? 160.0f : -20.0f, 0));
    small.transform().SetLocalScale(Vec3(scale));
    auto figureMaterial = std::make_shared<cr::Material>("Figure", cr::Color::white());
    figureMaterial->SetMainTexture(figure->palette);
    small.AddComponent<cr::MeshRenderer>(figure->mesh, figureMaterial);
  }
}

void EarsOnTheEyes::LateUpdate() {
  if (!eyes_) {
    cr::Camera* main = cr::Camera::main();
    if (!main) return;
    eyes_ = cr::Ref<cr::Node>(&main->node());
  }
  const cr::Node* eyes = eyes_.Get();
  transform().SetPositionAndRotation(eyes->transform().position(), eyes->transform().rotation());
}

void AddLevelPresentation(cr::Scene& scene) {
  cr::Engine& engine = scene.engine();
  cr::RegisterLanguageCaptionTextures();
  const cr::Node* eyes = scene.FindRoot("Main Camera");
  for (const SignKind& kind : kEnemySigns) {
    if (cr::Node* sign = FindEvenHidden(engine, kind.node)) DressSign(*sign, kind.key, eyes);
  }

  // One listener for the whole run, riding on whichever eyes the scene has (a later copy
  // removes itself); the eyes' own listener stands down for it.
  cr::Node& ears = scene.CreateNode("AudioListener");
  ears.AddComponent<cr::AudioListenerSingleton>();
  ears.AddComponent<cr::AudioListener>();
  ears.AddComponent<EarsOnTheEyes>();
  if (eyes) {
    if (auto* own = eyes->GetComponent<cr::AudioListener>()) own->SetEnabled(false);
  }

  // The headset's field of view, held at the eyes' own so the picture stays as designed.
  if (eyes) {
    if (auto* camera = eyes->GetComponent<cr::Camera>()) {
      auto& fov = scene.CreateNode("GearVRFovOverride").AddComponent<cr::GearVRFovOverride>();
      fov.c = cr::Ref<cr::Camera>(camera);
      fov.newFov = camera->fieldOfView;
    }
  }
}

}  // namespace scenes
