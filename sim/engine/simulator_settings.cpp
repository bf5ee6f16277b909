// The "Simulator." config keys: what they read and what setting them changes in the
// simulated world, its people, the sensor and the controller.

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/engine/engine.h"

namespace velkorasim {

// Reads and changes the simulation through text keys, which arrive here without their "Simulator."
// prefix. Reading computes a few values from the live state and takes the rest from the stored
// config text. Setting parses and checks the value first and changes state only afterwards, so a
// refused value leaves things as they were. Keys of one person go on to SetPerson, and controller
// keys to the controller, whose result is turned into the same two failures: bad value or unknown
// key.
std::optional<std::string> Engine::ReadSimulator(const std::string& key) const {
  if (key == "Time") return std::to_string(world_.Time());
  if (key == "Frame") return std::to_string(frame_);
  if (key == "Controller.LastRecenter") return controller_.LastRecenter();
  if (key.rfind("Person.", 0) == 0) {
    // The search starts after the 7 characters of "Person.". In "Person.12.Activity" the next dot
    // is at 9, so the id is the 2 characters from 7, "12".
    size_t dot = key.find('.', 7);
    int id = 0;
    if (dot != std::string::npos && ParseInt(key.substr(7, dot - 7), id)) {
      std::string field = key.substr(dot + 1);
      const sim::Person* p = world_.Find(id);
      if (field == "Activity") return p ? ActivityName(p->CurrentActivity()) : "absent";
    }
  }
  // Person keys with another field, or with an id that does not parse, also end up here.
  auto it = config_.find("Simulator." + key);
  if (it != config_.end()) return it->second;
  return std::nullopt;
}

int32_t Engine::SetSimulator(const std::string& key, const std::string& value) {
  auto bad = [&](const std::string& why) {
    return Fail(nullptr, kBadConfigValue, "Simulator." + key + " = '" + value + "': " + why);
  };
  bool b = false;
  float f = 0;
  int i = 0;
  if (key == "Mode") {
    if (value == "stepped") {
      // Only the change into stepped mode sets the clock; setting stepped again must not move it
      // back to the frame time.
      if (!stepped_) steppedTime_ = FrameTime(frame_);  // the game clock starts at this frame
      stepped_ = true;
    } else if (value == "realtime") {
      stepped_ = false;
    } else {
      return bad("expected stepped or realtime");
    }
    return kOk;
  }
  if (key == "StepTime") {
    double seconds = 0;
    if (!ParseDouble(value, seconds) || seconds < 0.001 || seconds > 1.0)
      return bad("expected 0.001 to 1 seconds");
    stepTime_ = seconds;
    return kOk;
  }
  if (key == "People") {
    // Checked before anybody is removed, so a bad count keeps the present people. 0 just empties
    // the world.
    if (!ParseInt(value, i) || i < 0 || i > kMaxPeople) return bad("expected 0 to 6");
    while (!world_.People().empty()) world_.RemovePerson(world_.People().front().Id());
    // Rows of three facing the sensor, all in view: 2500 mm away, then 3500 mm.
    for (int k = 0; k < i; ++k) {
      const int id = world_.AddPerson();
      // inRow is the number of people in this row, used to centre it. For 5 people the first row
      // stands at x -650, 0 and 650, and the second, with two, at -400 and 400.
      const int row = k / 3, inRow = std::min(3, i - row * 3), slot = k % 3;
      const float spacing = row == 0 ? 650.0f : 800.0f;
      const float x = (static_cast<float>(slot) - 0.5f * static_cast<float>(inRow - 1)) * spacing;
      world_.Find(id)->PlaceAt({x, 2500.0f + 1000.0f * static_cast<float>(row)});
    }
    return kOk;
  }
  if (key == "SensorHeight") {
    if (!ParseFloat(value, f) || f < 100 || f > 3000) return bad("expected 100 to 3000 mm");
    world_.SetSensorHeight(f);
    return kOk;
  }
  if (key == "SensorTilt") {
    if (!ParseFloat(value, f) || f < -45 || f > 45) return bad("expected -45 to 45 degrees");
    world_.SetTilt(f);
    return kOk;
  }
  if (key == "CameraJoint" || key == "Mirror" || key == "Disconnected") {
    if (!ParseBool(value, b)) return bad("expected 0 or 1");
    if (key == "CameraJoint")
      world_.SetReportCameraJoint(b);
    else if (key == "Mirror")
      world_.SetMirror(b);
    else
      disconnected_ = b;
    return kOk;
  }
  if (key == "RunResult" || key == "DepthSensorCreateResult") {
    // Any depth result other than kOk makes Create refuse depth modules with that code.
    if (!ParseInt(value, i) || i < 0 || i > 255) return bad("expected a result code");
    (key == "RunResult" ? runResult_ : depthCreateResult_) = i;
    return kOk;
  }
  if (key == "SceneFrame") {
    // The game's scene in sensor space: 12 numbers, the rows of a 3 x 4 matrix that takes a
    // scene point (metres) to sensor space (millimetres).
    float m[12];
    if (!ParseFloats(value, 12, m)) return bad("expected 12 numbers, a 3 x 4 matrix by rows");
    // Starting from identity keeps the fourth row at 0 0 0 1, since the loop fills only three
    // rows. glm indexes the column first, so m[3], the end of the first row, lands in [3][0], the
    // x translation.
    glm::mat4 sensorFromScene(1.0f);
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 4; ++col) sensorFromScene[col][row] = m[row * 4 + col];
    // Only the 3 x 3 part is tested, as translation cannot flatten space. A plain metre to
    // millimetre scale gives 1000 cubed, while a matrix that drops an axis gives 0.
    if (std::abs(glm::determinant(glm::mat3(sensorFromScene))) < 1e-6f)
      return bad("the matrix does not turn space into space");
    world_.SetSceneFrame(sensorFromScene);
    return kOk;
  }
  if (key.rfind("ScenePoint.", 0) == 0) {
    const std::string name = key.substr(11);
    float v[3];
    if (name.empty()) return bad("a scene point needs a name");
    if (!ParseFloats(value, 3, v)) return bad("expected x,y,z");
    world_.SetScenePoint(name, {v[0], v[1], v[2]});
    return kOk;
  }
  // Must come before the "Controller." test below, or LastRecenter would be passed to the
  // controller as a setting.
  if (key == "Time" || key == "Frame" || key == "Controller.LastRecenter") return bad("read only");
  if (key.rfind("Controller.", 0) == 0) {
    std::string why;
    const int32_t code = controller_.Set(key.substr(11), value, why);
    if (code == kBadConfigValue) return bad(why);
    if (code != kOk) return Fail(nullptr, kConfigNotFound, "unknown key Simulator." + key);
    return kOk;
  }
  if (key.rfind("Person.", 0) == 0) return SetPerson(key, value);
  return Fail(nullptr, kConfigNotFound, "unknown key Simulator." + key);
}

// "Person.<id>.<field>": adds the person when a field needs one (at most kMaxPeople).
int32_t Engine::SetPerson(const std::string& key, const std::string& value) {
  auto bad = [&](const std::string& why) {
    return Fail(nullptr, kBadConfigValue, "Simulator." + key + " = '" + value + "': " + why);
  };
  bool b = false;
  float f = 0;
  size_t dot = key.find('.', 7);
  int id = 0;
  // The id must be a whole number from 1 to 65535, the largest a uint16_t can hold.
  // "Person.Height" has no second dot and is an unknown key.
  if (dot == std::string::npos || !ParseInt(key.substr(7, dot - 7), id) || id < 1 || id > 65535)
    return Fail(nullptr, kConfigNotFound, "unknown key Simulator." + key);
  std::string field = key.substr(dot + 1);
  sim::Person* p = world_.Find(id);
  // Finds or adds the person and updates p by reference, so p is usable after a non-null result.
  // Callers run it after parsing, so a bad value adds nobody; null means the world is full.
  auto person = [&]() -> sim::Person* {
    if (!p) {
      if (static_cast<int>(world_.People().size()) >= kMaxPeople) return nullptr;
      world_.AddPerson(1750.0f, id);
      p = world_.Find(id);
    }
    return p;
  };
  if (field == "Activity") return bad("read only");
  if (field == "Present") {
    if (!ParseBool(value, b)) return bad("expected 0 or 1");
    if (!b) {
      world_.RemovePerson(id);
      return kOk;
    }
    return person() ? kOk : bad("at most 6 people");
  }
  if (field == "Height") {
    if (!ParseFloat(value, f) || f < 500 || f > 2500) return bad("expected 500 to 2500 mm");
    // A new height means removing the person and adding one with the same id, with only the ground
    // position carried over here. A missing person starts at 0, 2500.
    glm::vec2 at{0, 2500};
    if (p) {
      // Copied out before the removal, after which p must not be used; that is why the person is
      // looked up again below.
      at = p->CurrentPose().ground;
      world_.RemovePerson(id);
    } else if (static_cast<int>(world_.People().size()) >= kMaxPeople) {
      return bad("at most 6 people");
    }
    world_.AddPerson(f, id);
    world_.Find(id)->PlaceAt(at);
    return kOk;
  }
  if (field == "Script") {
    std::string error;
    auto script = sim::Script::Parse(value, &error);
    if (!script) return bad(error);
    // Also fills p when the person was missing, so the next line can use it.
    if (!person()) return bad("at most 6 people");
    p->SetScript(std::move(*script));
    p->Step(0, world_.WorldFromSensor(), world_.Settings().sensorHeight, Sensor(), &world_.Scene());
    return kOk;
  }
  if (field == "Position") {
    float xz[2];
    if (!ParseFloats(value, 2, xz)) return bad("expected x,z");
    if (!person()) return bad("at most 6 people");
    p->PlaceAt({xz[0], xz[1]});
    return kOk;
  }
  if (field == "LeftHand" || field == "RightHand" || field == "Torso") {
    std::optional<glm::vec3> target;
    // A blank value leaves the target unset, and that is passed on to clear it. Even then a
    // missing person is added.
    if (!Trim(value).empty()) {
      float v[3];
      if (!ParseFloats(value, 3, v)) return bad("expected x,y,z or nothing");
      target = glm::vec3(v[0], v[1], v[2]);
    }
    if (!person()) return bad("at most 6 people");
    if (field == "Torso")
      world_.SetTorsoTarget(id, target);
    else
      world_.SetHandTarget(id, field == "LeftHand" ? sim::Side::Left : sim::Side::Right, target);
    return kOk;
  }
  if (field == "LeftGrip" || field == "RightGrip") {
    // Optional, because 0 is a valid grip and cannot also mean that none is set.
    std::optional<float> grip;
    if (!Trim(value).empty()) {
      if (!ParseFloat(value, f) || f < 0 || f > 1) return bad("expected 0 to 1 or nothing");
      grip = f;
    }
    if (!person()) return bad("at most 6 people");
    p->SetGrip(field == "LeftGrip" ? sim::Side::Left : sim::Side::Right, grip);
    return kOk;
  }
  return Fail(nullptr, kConfigNotFound, "unknown key Simulator." + key);
}

}  // namespace velkorasim
