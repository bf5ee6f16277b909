#pragma once
// A node whose texture depends on the interface language (a sign with words on it). The
// language tables map localizedKey to a texture name, found in the TextureLibrary.

#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"

namespace cr {

class LanguageManager;

class LocalizedTexture : public Behaviour {
  CR_TYPE_NAME(LocalizedTexture)

 public:
  std::string localizedKey = "INSERT_KEY_HERE";
  std::vector<MaterialPtr> additionalMats;
  Ref<MeshRenderer> textObject;  // the node's own renderer, found at start

  void Start() override;
  void OnDestroy() override;

  // Sets the key's texture of the loaded language as the main texture of the renderer's
  // material and of every additional material. A key without a texture (or a texture name
  // nothing registered) leaves the materials as they are.
  void OnChangeLanguage(LanguageManager& languageManager);

 private:
  bool subscribed_ = false;
};

}  // namespace cr
