/*
 * Manages the slots behind handles: constructing an Object claims a slot, and destroying it
 * advances the generation so older handles stop matching.
 */
#include "platform/engine/handle.h"

namespace cr {

uint32_t ObjectTable::Add(Object* object) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  slots_[index].object = object;
  return index;
}

void ObjectTable::Remove(uint32_t index) {
  // Slot 0 is the empty handle and must not reach the free list.
  if (index == 0 || index >= slots_.size()) return;
  Slot& s = slots_[index];
  s.object = nullptr;
  ++s.generation;
  if (s.generation == 0) s.generation = 1;  // 0 is never a live generation
  free_.push_back(index);
}

Object::Object() {
  index_ = Objects().Add(this);
  generation_ = Objects().Generation(index_);
}

Object::~Object() { Objects().Remove(index_); }

}  // namespace cr
