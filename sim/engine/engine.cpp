// The simulated engine's life cycle: the one instance, initialising and running, releasing,
// the last error, and the instances report.

#include "sim/engine/engine.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

namespace velkorasim {
namespace {

constexpr const char* kDefaultScript = "walkin 2; stand 1; tpose 3; stand";

}  // namespace

Engine& Engine::Get() {
  // Never destroyed: wrappers in the host may release their references during its exit.
  static Engine* engine = new Engine;
  return *engine;
}

Engine::Engine() { ResetWorld(); }

void Engine::ResetWorld() {
  world_ = sim::World();
  users_.clear();
  tracked_.clear();
  frame_ = 0;
  int id = world_.AddPerson();
  world_.Find(id)->SetScript(*sim::Script::Parse(kDefaultScript));
  world_.Step(0);
}

int32_t Engine::Fail(Module* module, int32_t code, std::string text) {
  lastError_ = text;
  lastCode_ = code;
  if (module) {
    module->lastError = std::move(text);
    module->lastCode = code;
  }
  return code;
}

int32_t Engine::Run() {
  if (!initialized_) return Fail(nullptr, kModuleNotInitialized, "engine not initialised");
  if (runResult_ != kOk) return Fail(nullptr, runResult_, "simulated run failure");
  running_ = true;
  nextFrame_ = std::chrono::steady_clock::now() + std::chrono::microseconds(1000000 / Sensor().fps);
  steppedTime_ = FrameTime(frame_);
  BuildFrameData();  // the first items, readable by polling before the first update
  // Nothing was dispatched yet: the people already in view are new to the first update.
  newUsers_.clear();
  lostUsers_.clear();
  users_.clear();
  return kOk;
}

int32_t Engine::Release() {
  for (int k = 0; k < kDataKinds; ++k) ReplaceLatest(static_cast<DataKind>(k), nullptr);
  running_ = false;
  initialized_ = false;
  return kOk;
}

int32_t Engine::InstancesJson(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return Fail(nullptr, kException, "no buffer for the instances");
  buffer[0] = '\0';
  using nlohmann::json;
  const sim::WorldSettings& s = world_.Settings();
  json people = json::array();
  for (const sim::Person& p : world_.People()) {
    std::array<glm::vec3, sim::kJointCount> pos;
    std::array<glm::mat3, sim::kJointCount> orient;
    p.WorldJoints(pos, orient);
    glm::vec3 torso = world_.ToSensor(pos[sim::kTorso] - glm::vec3(0, s.sensorHeight, 0));
    people.push_back({{"id", p.Id()},
                      {"height", p.Sizes().height},
                      {"present", p.Present()},
                      {"visible", users_.count(p.Id()) > 0},
                      {"tracked", tracked_.count(p.Id()) > 0},
                      {"torso", {torso.x, torso.y, torso.z}},
                      {"activity", ActivityName(p.CurrentActivity())}});
  }
  int counts[6] = {};
  for (auto& m : modules_) ++counts[static_cast<int>(m->kind)];
  json j = {{"engine", "velkora simulator"},
            {"mode", stepped_ ? "stepped" : "realtime"},
            {"running", running_},
            {"frame", frame_},
            {"time", world_.Time()},
            {"sensor",
             {{"xres", s.sensor.width},
              {"yres", s.sensor.height},
              {"fps", s.sensor.fps},
              {"hfov", s.sensor.hfov},
              {"heightMm", s.sensorHeight},
              {"tiltDegrees", s.tiltDegrees},
              {"mirror", s.mirror},
              {"connected", !disconnected_},
              {"cameraJoint", s.reportCameraJoint}}},
            {"modules",
             {{"depth", counts[0]},
              {"color", counts[1]},
              {"user", counts[2]},
              {"skeleton", counts[3]},
              {"hand", counts[4]},
              {"gesture", counts[5]}}},
            {"people", people}};
  std::string text = j.dump();
  if (text.size() + 1 > static_cast<size_t>(size))
    return Fail(nullptr, kException, "the instances do not fit the buffer");
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return kOk;
}

void Engine::ExceptionMessage(Module* module, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  const std::string& text = module ? module->lastError : lastError_;
  size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

int32_t Engine::ExceptionType(Module* module) { return module ? module->lastCode : lastCode_; }

}  // namespace velkorasim
