#pragma once
// A node whose mesh depends on the interface language (a caption modelled in each language).
// The mesh is chosen once, when the node starts: a language switched later shows on the
// nodes started after it (the next scene).

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/render/mesh.h"

namespace cr {

class LanguageManager;

struct MeshDictionary {
  std::string key;  // a language code
  std::shared_ptr<const Mesh> mesh;
};

class LocalizedMesh : public Behaviour {
  CR_TYPE_NAME(LocalizedMesh)

 public:
  std::vector<MeshDictionary> meshes;

  void Start() override;

  // The first entry whose key is the loaded language's code becomes the node's mesh; without
  // one the node keeps its mesh.
  void ChooseMesh(const LanguageManager& languageManager);
};

}  // namespace cr
