#pragma once
// Identity and references that never dangle.
//
// Contents: Object (the base of scene objects and components, with its life token), Ref (reads as
// empty once its target is destroyed; remapped inside a live copy), Record (a component kept past
// its object), and the live-copy hooks references use.
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/core/assert.h"

namespace procession {

class Object;

namespace detail {
struct Life {
  bool alive = true;
};
class CloneContext;
// Set while Engine::Instantiate copies components, so that copied references can be remapped.
inline thread_local CloneContext* activeClone = nullptr;
inline CloneContext* ActiveClone() { return activeClone; }
void CloneRecord(void* ref, void (*fix)(void*, CloneContext&));
void CloneForget(void* ref);
Object* CloneLookup(CloneContext& ctx, Object* original);
}  // namespace detail

// Base of scene objects and components: identity and a life token that references observe.
class Object {
 public:
  Object() = default;
  Object(const Object&) : life_(std::make_shared<detail::Life>()) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();
  bool IsAlive() const { return life_->alive; }
  const std::shared_ptr<detail::Life>& LifeToken() const { return life_; }

 protected:
  void MarkDead() { life_->alive = false; }

 private:
  std::shared_ptr<detail::Life> life_ = std::make_shared<detail::Life>();
};

// A reference to a scene object or a component. It reads as empty once its target is destroyed.
// Copying a reference while a live copy is being made remaps it to the copy of its target when the
// target lies inside the copied tree.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) life_ = static_cast<const Object*>(target)->LifeToken();
  }
  Ref(T& target) : Ref(&target) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  Ref(const Ref& o) : ptr_(o.ptr_), life_(o.life_) { RecordForClone(); }
  Ref(Ref&& o) noexcept : ptr_(o.ptr_), life_(std::move(o.life_)) {
    o.ptr_ = nullptr;
    RecordForClone();
  }
  Ref& operator=(const Ref& o) {
    ptr_ = o.ptr_;
    life_ = o.life_;
    RecordForClone();
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    ptr_ = o.ptr_;
    life_ = std::move(o.life_);
    o.ptr_ = nullptr;
    RecordForClone();
    return *this;
  }
  ~Ref() {
    if (detail::ActiveClone()) detail::CloneForget(this);
  }

  T* Get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const {
    PROCESSION_ASSERT(Get(), "dereferenced an empty or dead Ref; test it (or use Get()) first");
    return *Get();
  }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }

 private:
  void RecordForClone() {
    if (ptr_ && detail::ActiveClone()) detail::CloneRecord(this, &Ref::Fix);
  }
  static void Fix(void* self, detail::CloneContext& ctx) {
    auto* ref = static_cast<Ref*>(self);
    if (!ref->ptr_) return;
    Object* copy = detail::CloneLookup(ctx, static_cast<Object*>(ref->ptr_));
    if (!copy) return;
    if (T* typed = dynamic_cast<T*>(copy)) {
      ref->ptr_ = typed;
      ref->life_ = copy->LifeToken();
    }
  }

  T* ptr_ = nullptr;
  std::shared_ptr<detail::Life> life_;
};

// A component kept in a list outlives its scene object as a readable record.
template <class T>
using Record = std::shared_ptr<T>;

}  // namespace procession
