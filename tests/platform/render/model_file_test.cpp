// Character models from files: the shipped humanoid reads with its skin and finger bones;
// a missing or malformed file is an error that names it.

#include "platform/render/model_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/engine.h"
#include "platform/render/renderers.h"

namespace cr {
namespace {

constexpr const char* kHumanoid = "/usr/share/assimp/models/X/BCN_Epileptic.X";

TEST(ModelFileTest, HumanoidHasSkinnedMeshesAndThreeSegmentFingers) {
  if (!std::filesystem::exists(kHumanoid)) GTEST_SKIP() << "assimp-testmodels not installed";
  const ModelData model = LoadModelFile(kHumanoid);
  ASSERT_EQ(model.meshes.size(), 3u);  // lower body, upper body, head
  for (const auto& m : model.meshes) {
    EXPECT_TRUE(m.mesh->skinned()) << m.mesh->name();
    EXPECT_EQ(m.boneNames.size(), m.mesh->bindPoses().size());
    for (const glm::vec4& w : m.mesh->boneWeights()) {
      EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-4f);
    }
  }
  for (const char* side : {"Left", "Right"}) {
    int bone = model.FindNode(std::string("B_Finger3_") + side);
    ASSERT_GE(bone, 0) << side;
    const int middle = model.nodes[static_cast<size_t>(bone)].parent;
    const int base = model.nodes[static_cast<size_t>(middle)].parent;
    EXPECT_EQ(model.nodes[static_cast<size_t>(middle)].name, std::string("B_Finger2_") + side);
    EXPECT_EQ(model.nodes[static_cast<size_t>(base)].name, std::string("B_Finger1_") + side);
  }

  Engine engine;
  Node& root = InstantiateModel(engine, model, nullptr);
  const auto renderers = root.GetComponentsInChildren<SkinnedMeshRenderer>();
  ASSERT_EQ(renderers.size(), 3u);
  for (const auto* r : renderers) EXPECT_TRUE(r->Skins());
}

TEST(ModelFileTest, MissingAndMalformedFilesAreErrorsNamingTheFile) {
  const auto dir = std::filesystem::temp_directory_path() / "castle-reach-model-test";
  std::filesystem::create_directories(dir);
  const std::string garbage = (dir / "broken.x").string();
  // (A broken file behind a valid header would do too, but the library leaks on that path.)
  std::ofstream(garbage) << "this is not a model\n";
  const std::string empty = (dir / "empty.obj").string();
  std::ofstream(empty) << "# nothing\n";
  for (const std::string& path : {(dir / "missing.x").string(), garbage, empty}) {
    try {
      LoadModelFile(path);
      ADD_FAILURE() << path << " loaded";
    } catch (const ModelFileError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cr
