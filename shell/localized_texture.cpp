/*
 * Keeps a node's materials in step with the interface language: Start subscribes to the language
 * event, each change looks up a texture by key, and OnDestroy unsubscribes.
 */
#include "shell/localized_texture.h"

#include "platform/core/log.h"
#include "platform/localisation/language_manager.h"
#include "shell/texture_library.h"

namespace cr {

void LocalizedTexture::Start() {
  textObject = GetComponent<MeshRenderer>();
  LanguageManager& manager = LanguageManager::Instance();
  manager.onLanguageChanged.Add<&LocalizedTexture::OnChangeLanguage>(this);
  subscribed_ = true;
  // Applies the current language now instead of waiting for the next change.
  OnChangeLanguage(manager);
}

void LocalizedTexture::OnDestroy() {
  // Start may not have run, and the manager may already be gone at shutdown, so both are checked
  // first.
  if (subscribed_ && LanguageManager::HasInstance()) {
    LanguageManager::Instance().onLanguageChanged.Remove<&LocalizedTexture::OnChangeLanguage>(this);
  }
  subscribed_ = false;
}

void LocalizedTexture::OnChangeLanguage(LanguageManager& languageManager) {
  const auto textureName = languageManager.GetTexture(localizedKey);
  if (!textureName) return;  // the manager has logged the missing key
  TexturePtr texture = TextureLibrary::Find(*textureName);
  if (!texture) {
    LogError("{}/LocalizedTexture: no texture named \"{}\" for key \"{}\"", name(), *textureName,
             localizedKey);
    return;
  }
  if (MeshRenderer* renderer = textObject.Get()) {
    renderer->material().SetMainTexture(texture);
  }
  // Runs even without a renderer; empty entries are skipped.
  for (const MaterialPtr& material : additionalMats) {
    if (material) material->SetMainTexture(texture);
  }
}

}  // namespace cr
