/*
 * Turns key edges and the stick keys' state into string settings of the tracking engine, through
 * one helper that absorbs a refusal. Update sends only changes, so a key held down writes nothing
 * more; the last stick value and the sensor's on/off state are kept between frames for that.
 */
#include "scenes/controller_dev_keys.h"

#include <fmt/format.h>

#include <array>
#include <exception>

#include "platform/core/log.h"
#include "platform/render/ui.h"
#include "tracking/runtime/velkora.h"

namespace scenes {
namespace {

using cr::Key;
using cr::Input::GetKey;
using cr::Input::GetKeyDown;
using cr::Input::GetKeyUp;

struct ButtonKey {
  Key key;
  const char* button;  // the button's bit
};
constexpr std::array<ButtonKey, 4> kButtons = {{
    {Key::Alpha6, "1"},
    {Key::Alpha7, "2"},
    {Key::Alpha8, "4"},
    {Key::Alpha9, "8"},
}};

}  // namespace

void ControllerDevKeys::Start() { cr::Log(kHelp); }

void ControllerDevKeys::Update() {
  for (const ButtonKey& b : kButtons) {
    if (GetKeyDown(b.key)) Set("Simulator.Controller.Press", b.button);
    if (GetKeyUp(b.key)) Set("Simulator.Controller.Release", b.button);
  }
  const cr::Vec2 stick{(GetKey(Key::L) ? 1.0f : 0.0f) - (GetKey(Key::J) ? 1.0f : 0.0f),
                       (GetKey(Key::I) ? 1.0f : 0.0f) - (GetKey(Key::K) ? 1.0f : 0.0f)};
  // Letting go of the keys is a change too, so the centre is sent once as "0,0".
  if (stick != stick_) {
    stick_ = stick;
    Set("Simulator.Controller.Stick", fmt::format("{},{}", stick.x, stick.y));
  }
  if (GetKeyDown(Key::C)) Set("Simulator.Controller.Calibrate", "");
  if (GetKeyDown(Key::F1)) {
    if (cr::UIText* text = help.Get()) text->node().SetActive(!text->node().activeSelf());
  }
  if (GetKeyDown(Key::X)) {
    sensorDisconnected = !sensorDisconnected;
    cr::Log("Sensor {}", sensorDisconnected ? "disconnected" : "reconnected");
    Set("Simulator.Disconnected", sensorDisconnected ? "1" : "0");
  }
}

void ControllerDevKeys::Set(const std::string& key, const std::string& value) {
  try {
    velkora::Velkora::SetConfigValue(key, value);
  } catch (const std::exception& e) {
    // The flag silences repeated warnings only; later keys are still sent.
    if (!refused_)
      cr::LogWarning("Controller keys: the tracking engine refused {}: {}", key, e.what());
    refused_ = true;
  }
}

}  // namespace scenes
