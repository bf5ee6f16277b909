#pragma once
// What the simulated engine hands out and keeps: its data items (reference-counted, one
// kind each, alive while the engine or a caller holds a reference), its module records and
// its callback registrations.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tracking/native/engine_api.h"

namespace velkorasim {

using velkora::native::ButtonCallback;
using velkora::native::Connection;
using velkora::native::ControllerCalibrationCallback;
using velkora::native::DataCallback;
using velkora::native::DataPtr;
using velkora::native::GestureRecord;
using velkora::native::GestureStateRecord;
using velkora::native::HandContentRecord;
using velkora::native::JointRecord;
using velkora::native::ModulePtr;
using velkora::native::ModuleUserCallback;
using velkora::native::UserCallback;
using velkora::native::UserRecord;
using velkora::native::UserStateRecord;
using velkora::native::Vector3Record;

enum class ModuleKind { Depth, Color, User, Skeleton, Hand, Gesture };
enum class DataKind {
  Depth,
  Color,
  User,
  Skeleton,
  Hand,
  Gestures,
  StateChanges,
  GestureStates,
  Issues
};
constexpr int kDataKinds = 9;

// Which callback a registration is.
enum class CallbackKind {
  DepthUpdate,
  ColorUpdate,
  UserUpdate,
  UserNew,
  UserLost,
  SkeletonUpdate,
  SkeletonNew,
  SkeletonLost,
  HandUpdate,
  NewGestures,
  StateChanges,
  GestureStates,
  Issues,
};

// A data item registers itself with the engine while it lives, so that handles from callers
// can be checked; refs counts the engine's own reference and every caller's.
struct DataItem {
  explicit DataItem(DataKind k);
  virtual ~DataItem();
  DataItem(const DataItem&) = delete;
  DataItem& operator=(const DataItem&) = delete;
  DataKind kind;
  int refs = 1;
  uint64_t timestamp = 0;
  uint64_t frameId = 0;
};

struct FrameItem : DataItem {
  using DataItem::DataItem;
  int rows = 0, cols = 0;
};
// The image items hand their pixel buffers back to the engine when they go, for the next
// frame's images to reuse (a frame's images are megabytes, allocated and faulted in anew
// otherwise).
struct DepthItem : FrameItem {
  DepthItem() : FrameItem(DataKind::Depth) {}
  ~DepthItem() override;
  std::vector<uint16_t> pixels;
};
struct ColorItem : FrameItem {
  ColorItem() : FrameItem(DataKind::Color) {}
  ~ColorItem() override;
  std::vector<velkora::Color3> pixels;
};
struct UserItem : FrameItem {
  UserItem() : FrameItem(DataKind::User) {}
  ~UserItem() override;
  std::vector<uint16_t> labels;
  std::vector<UserRecord> users;
  Vector3Record floor{}, floorNormal{};
};
struct SkeletonItem : DataItem {
  SkeletonItem() : DataItem(DataKind::Skeleton) {}
  struct Entry {
    int32_t id;
    std::array<JointRecord, 25> joints;
  };
  std::vector<Entry> skeletons;
};
struct HandItem : DataItem {
  HandItem() : DataItem(DataKind::Hand) {}
  struct Entry {
    int32_t userId;
    HandContentRecord left, right;
  };
  std::vector<Entry> users;
};
struct GestureItem : DataItem {
  GestureItem() : DataItem(DataKind::Gestures) {}
  std::vector<GestureRecord> gestures;
};
struct StateChangeItem : DataItem {
  StateChangeItem() : DataItem(DataKind::StateChanges) {}
  std::vector<UserStateRecord> changes;
};
struct GestureStateItem : DataItem {
  GestureStateItem() : DataItem(DataKind::GestureStates) {}
  struct Entry {
    UserStateRecord state;
    std::vector<GestureStateRecord> states;
  };
  std::vector<Entry> users;
};
struct IssueItem : DataItem {
  IssueItem() : DataItem(DataKind::Issues) {}
  struct Entry {
    bool occluded, left, right, top;
  };
  std::map<int32_t, Entry> users;
  std::optional<std::string> sensorIssue;
};

struct Module {
  ModuleKind kind;
  // Its latest data was asked for: an image module renders from then on, subscribed or not.
  bool polled = false;
  std::string lastError;
  int32_t lastCode = 0;
  float processingMs = 0;
};

struct Registration {
  Connection id;
  Module* module;  // null for the issue callback
  CallbackKind kind;
  void* function;  // one of the callback pointer types, by kind
};

}  // namespace velkorasim
