#pragma once
// Character models from files (any format the model library reads: X, FBX, COLLADA, glTF
// and others): the node hierarchy with its rest transforms, and the meshes with their skins
// (bone weights, at most four per vertex, and bind poses), in the scene's left-handed axes.
//
// A missing file, a file the library cannot read, or one without any mesh is a
// ModelFileError whose message names the file and says why.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/render/color.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace cr {

class ModelFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ModelData {
  struct NodeData {
    std::string name;
    int parent = -1;  // index of the parent, always before this one; -1 for the root
    Vec3 position{0, 0, 0};
    Quat rotation = kIdentity;
    Vec3 scale{1, 1, 1};
    std::vector<int> meshes;  // indices into `meshes`
  };
  struct MeshData {
    std::shared_ptr<Mesh> mesh;
    std::vector<std::string> boneNames;  // one per bind pose of the mesh
  };
  std::string file;
  std::vector<NodeData> nodes;
  std::vector<MeshData> meshes;

  // The node of that name, or -1.
  int FindNode(const std::string& name) const;
};

ModelData LoadModelFile(const std::string& path);

// Builds the model's hierarchy under `parent` (or at the top level): one node per model node
// with its rest transform, and on each node that holds meshes one SkinnedMeshRenderer per
// mesh with `material` and its bones bound by name. Returns the model's root node.
Node& InstantiateModel(Engine& engine, const ModelData& model, MaterialPtr material,
                       Node* parent = nullptr);

}  // namespace cr
