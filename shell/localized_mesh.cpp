/*
 * Looks up the current language code in a list of meshes once, at start, and gives the match to
 * the node's renderer.
 */
#include "shell/localized_mesh.h"

#include "platform/core/log.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/renderers.h"

namespace cr {

void LocalizedMesh::Start() { ChooseMesh(LanguageManager::Instance()); }

void LocalizedMesh::ChooseMesh(const LanguageManager& languageManager) {
  const std::string& code = languageManager.CurrentLanguageCode();
  for (const MeshDictionary& entry : meshes) {
    Log(code);
    if (entry.key != code) continue;
    if (MeshRenderer* holder = GetComponent<MeshRenderer>()) {
      holder->SetMesh(entry.mesh);
    } else {
      LogError("{}/LocalizedMesh: the node has no mesh holder", name());
    }
    // The search ends at the first match, even when there was no renderer to take the mesh.
    return;
  }
}

}  // namespace cr
