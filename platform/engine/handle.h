#pragma once
// Scene objects (nodes and components) and the weak handles that point at them.
//
// Every scene object owns one slot in a process-wide object table: an index plus a
// generation. A Ref<T> stores only those two numbers, so it never dangles: once the object
// is destroyed its slot's generation moves on and every Ref to it reads as empty (nullptr).
// Refs are cheap values (8 bytes), copyable, comparable, and safe to keep across frames;
// raw pointers to scene objects are for use within one callback only.
//
// The table and the objects belong to the main thread; Refs are not for other threads.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace cr {

class Object;

// The table that maps handles to live objects. Freed slots are reused (with the next
// generation), so creating and destroying objects does not grow memory.
class ObjectTable {
 public:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };

  // Registers an object; returns its slot index (never 0, which is the empty handle).
  uint32_t Add(Object* object);
  // Frees the slot: every handle to it reads as empty from now on.
  void Remove(uint32_t index);

  Object* Lookup(uint32_t index, uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return s.generation == generation ? s.object : nullptr;
  }
  uint32_t Generation(uint32_t index) const { return slots_[index].generation; }
  size_t LiveCount() const { return slots_.size() - 1 - free_.size(); }
  size_t Capacity() const { return slots_.size(); }

 private:
  std::vector<Slot> slots_ = std::vector<Slot>(1);  // slot 0 stays empty
  std::vector<uint32_t> free_;
};

// The process's object table. Inline, because every handle read goes through it and the
// frame loop reads one handle per behaviour and callback.
inline ObjectTable& Objects() {
  static ObjectTable* table = new ObjectTable;  // never destroyed: objects may outlive statics
  return *table;
}

// Base of every scene object. Not copyable or movable: its address is its identity while
// it lives, its handle after.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t HandleIndex() const { return index_; }
  uint32_t HandleGeneration() const { return generation_; }
  // A number unique among live objects (index and generation packed).
  uint64_t GetInstanceID() const { return (uint64_t(generation_) << 32) | index_; }

  // True once Destroy was asked for (the object still lives until the end of the frame).
  bool IsDestroying() const { return destroying_; }

 private:
  friend class Engine;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
  bool destroying_ = false;
};

// A weak handle to a node or component: reads as nullptr once the object is destroyed.
//   cr::Ref<Enemy> target = &enemy;      // from a pointer or reference
//   if (target) target->Hit(3);          // "if the enemy still exists"
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) {  // NOLINT: implicit, so a pointer can be stored as a handle directly
    if (object) {
      const Object* o = object;
      index_ = o->HandleIndex();
      generation_ = o->HandleGeneration();
    }
  }
  Ref(T& object) : Ref(&object) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : index_(other.index_), generation_(other.generation_) {}

  // The object, or nullptr once it is destroyed (or for an empty handle).
  T* Get() const {
    Object* o = Objects().Lookup(index_, generation_);
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  // True when the handle points at a live object that was not yet asked to be destroyed.
  bool Alive() const {
    T* p = Get();
    return p && !static_cast<const Object*>(p)->IsDestroying();
  }

  // A handle of a derived type when the object is one (dynamic check), else empty.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(Get()));
  }

  void Reset() { index_ = generation_ = 0; }

  // Two handles are equal when they name the same object (both empty counts as equal;
  // a handle to a destroyed object equals an empty one, as "the object is gone").
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

  uint32_t Index() const { return index_; }
  uint32_t GenerationValue() const { return generation_; }

 private:
  template <class U>
  friend class Ref;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace cr
