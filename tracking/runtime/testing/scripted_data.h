/*
 * Fills ordinary data containers from the payload of a scripted item. Construction gives the base
 * the handle and the deleter, reads the fields and then counts the reference; Initialize repeats
 * just the reading. Clone builds a second wrapper on the same handle with a reference of its own,
 * so the item outlasts the disposal of the wrapper it was cloned from. The core casts payloads
 * unchecked, so an item must have been stored as exactly the type its wrapper reads.
 */
#pragma once
// Inside the scripted engine: its engine-backed data wrappers. Each holds one reference on
// a scripted item, taken when it is made and released once through ReleaseScriptedItem, and
// reads the item's payload as the native wrappers read the engine's data.

#include <memory>
#include <type_traits>

#include "tracking/model/containers.h"
#include "tracking/runtime/testing/scripted_core.h"

namespace velkora::testing {

// Disposes a lent wrapper when the dispatch ends, also when a handler throws.
template <class T>
struct DisposeAfterDelivery {
  // Refers to the caller's pointer, which must outlive this guard; whatever it holds at scope end
  // is disposed.
  std::shared_ptr<T>& item;
  ~DisposeAfterDelivery() {
    if (item) item->Dispose();
  }
};

// Engine-backed wrappers: one reference each, re-read on Initialize().

class ScriptedSkeletonData : public SkeletonData {
 public:
  ScriptedSkeletonData(std::shared_ptr<ScriptedCore> core, NativeHandle handle)
      : SkeletonData(handle, &ReleaseScriptedItem), core_(std::move(core)) {
    // Named with its class because a virtual call in a constructor does not reach a more derived
    // override.
    ScriptedSkeletonData::Initialize();
    core_->AddRef(handle);
  }
  void Initialize() override {
    const auto& source = core_->Payload<SkeletonData>(Handle());
    timestamp_ = source.Timestamp();
    // With an unchanged count the Skeleton objects are kept and overwritten below, so pointers to
    // them taken earlier show the new values.
    if (skeletons_.size() != source.Skeletons().size()) {
      skeletons_.clear();
      for (size_t i = 0; i < source.Skeletons().size(); ++i) {
        skeletons_.push_back(std::make_shared<Skeleton>());
      }
    }
    // Assigns the skeletons, not the pointers, so the wrapper and the payload keep separate
    // objects.
    for (size_t i = 0; i < skeletons_.size(); ++i) *skeletons_[i] = *source.Skeletons()[i];
  }
  std::shared_ptr<SkeletonData> Clone() const override {
    // The item must still be alive here: the new wrapper reads its payload, which throws for an
    // unknown handle.
    return std::make_shared<ScriptedSkeletonData>(core_, Handle());
  }

 private:
  std::shared_ptr<ScriptedCore> core_;
};

template <class Base>
class ScriptedFrame : public Base {
 public:
  ScriptedFrame(std::shared_ptr<ScriptedCore> core, NativeHandle handle)
      : Base(handle, &ReleaseScriptedItem), core_(std::move(core)) {
    ReadFrame();
    core_->AddRef(handle);
  }
  void Initialize() override { ReadFrame(); }
  std::shared_ptr<Base> Clone() const override {
    return std::make_shared<ScriptedFrame>(core_, this->Handle());
  }

 private:
  void ReadFrame() {
    const auto& source = core_->Payload<Base>(this->Handle());
    this->rows_ = source.Rows();
    this->cols_ = source.Cols();
    this->id_ = source.ID();
    this->timestamp_ = source.Timestamp();
    this->data_ = source.Data();
    // Discarded at compile time for other frame types, which need not have these members.
    if constexpr (std::is_same_v<Base, UserFrame>) {
      this->users_ = source.Users();
      this->floor_ = source.Floor();
      this->floorNormal_ = source.FloorNormal();
    }
  }

  std::shared_ptr<ScriptedCore> core_;
};

class ScriptedHandTrackerData : public HandTrackerData {
 public:
  ScriptedHandTrackerData(std::shared_ptr<ScriptedCore> core, NativeHandle handle)
      : HandTrackerData(handle, &ReleaseScriptedItem), core_(std::move(core)) {
    ScriptedHandTrackerData::Initialize();
    core_->AddRef(handle);
  }
  void Initialize() override {
    const auto& source = core_->Payload<HandTrackerData>(Handle());
    // Going from 2 users to 3 rebuilds the list; staying at 2 keeps both objects and overwrites
    // them.
    if (usersHands_.size() != source.UsersHands().size()) {
      usersHands_.clear();
      for (size_t i = 0; i < source.UsersHands().size(); ++i) {
        usersHands_.push_back(std::make_shared<UserHands>());
      }
    }
    for (size_t i = 0; i < usersHands_.size(); ++i) *usersHands_[i] = *source.UsersHands()[i];
    timestamp_ = source.Timestamp();
  }
  std::shared_ptr<HandTrackerData> Clone() const override {
    return std::make_shared<ScriptedHandTrackerData>(core_, Handle());
  }

 private:
  std::shared_ptr<ScriptedCore> core_;
};

// Gesture, user-state and gesture-state data: plain value arrays.
template <class Base>
class ScriptedValueData : public Base {
 public:
  ScriptedValueData(std::shared_ptr<ScriptedCore> core, NativeHandle handle)
      : Base(handle, &ReleaseScriptedItem), core_(std::move(core)) {
    Read();
    core_->AddRef(handle);
  }
  void Initialize() override { Read(); }
  std::shared_ptr<Base> Clone() const override {
    return std::make_shared<ScriptedValueData>(core_, this->Handle());
  }

 private:
  void Read() {
    const auto& source = core_->Payload<Base>(this->Handle());
    this->timestamp_ = source.Timestamp();
    // The last branch takes whatever type is not named before it, so a further kind of value data
    // needs a branch of its own.
    if constexpr (std::is_same_v<Base, GestureData>) {
      this->gestures_ = source.Gestures();
    } else if constexpr (std::is_same_v<Base, UserStateData>) {
      this->userStates_ = source.UserStates();
    } else {
      this->userGesturesStates_ = source.UserGesturesStates();
    }
  }

  std::shared_ptr<ScriptedCore> core_;
};

}  // namespace velkora::testing
