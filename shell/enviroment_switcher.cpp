/*
 * Reads the platform once through GameVersion, then changes the nodes only if both platform and
 * sensor mode match. The sensor flag must be settled before Awake, which is the only call to
 * Switch here.
 */
#include "shell/enviroment_switcher.h"

#include "platform/core/log.h"

namespace cr {

void EnviromentSwitcher::Awake() {
  GameVersion::GetData();
  Switch();
}

void EnviromentSwitcher::Switch() {
  if (!GameVersion::currentPlatform || *GameVersion::currentPlatform != targetPlatform) return;
  if (needSensaro == NeedSensaro::Yes && !GameVersion::usedSensaro) {
    Log("Сенсаро нет, но он нужен");
    return;
  }
  if (needSensaro == NeedSensaro::No && GameVersion::usedSensaro) {
    Log("Сенсаро есть, но он не нужен");
    return;
  }
  Log("Переключение");
  for (const Ref<Node>& node : showGO) {
    if (Node* n = node.Get()) n->SetActive(true);
  }
  // Hiding comes last, so a node in both lists ends up hidden.
  for (const Ref<Node>& node : hideGO) {
    if (Node* n = node.Get()) n->SetActive(false);
  }
}

}  // namespace cr
