/*
 * Sets off the level's traps from the number keys 1 to 5 by raising the flag each trap behaviour
 * holds. Traps are looked up by node name at each press, so none is kept between frames.
 */
#include "scenes/trap_key_driver.h"

#include "game/bridge_drop.h"
#include "game/bridge_shake.h"
#include "game/crab.h"
#include "game/rock.h"
#include "game/tree.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace scenes {

namespace {

// Null when the node is missing or lacks the behaviour, as in a scene without traps.
template <class Trap>
Trap* TrapOn(const char* name) {
  cr::Node* node = cr::Find(name);
  return node ? node->GetComponent<Trap>() : nullptr;
}

}  // namespace

void TrapKeyDriver::Update() {
  using cr::Key;
  using cr::Input::GetKeyDown;
  // A null field means that the trap was not found: the key then does nothing, and neither the
  // count nor the log records a press.
  const auto press = [this](const char* trap, bool* field) {
    if (!field) return;
    *field = true;
    ++presses;
    cr::Log("trap key: {}", trap);
  };
  if (GetKeyDown(Key::Alpha1)) {
    auto* t = TrapOn<cr::game::BridgeDrop>("BridgeDropp");
    press("BridgeDropp", t ? &t->Drop : nullptr);
  }
  if (GetKeyDown(Key::Alpha2)) {
    auto* t = TrapOn<cr::game::BridgeE>("Bridge");
    press("Bridge", t ? &t->Hitted : nullptr);
  }
  if (GetKeyDown(Key::Alpha3)) {
    auto* t = TrapOn<cr::game::Kraby>("Kraby1");
    press("Kraby1", t ? &t->Hitted : nullptr);
  }
  if (GetKeyDown(Key::Alpha4)) {
    auto* t = TrapOn<cr::game::rock>("rock");
    press("rock", t ? &t->Hitted : nullptr);
  }
  if (GetKeyDown(Key::Alpha5)) {
    auto* t = TrapOn<cr::game::DerevoActivate>("TreeCapsEv");
    press("TreeCapsEv", t ? &t->TriggerCheck : nullptr);
  }
}

}  // namespace scenes
