// Contents: the live-copy context references record themselves in, copying a tree, Instantiate.
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/engine.h"

namespace procession {

namespace detail {
// Copies a live object tree in passes. CloneTree first makes the bare objects and notes each
// original with its copy; Instantiate then has every component's clone function make a copy, while
// references record themselves in the active context. FixAll runs only when all copies are known,
// so a reference can point to an object or component later in the tree. Attaching comes last,
// under a build scope that holds back life calls until the tree is complete.
class CloneContext {
 public:
  std::unordered_map<const Object*, Object*> copies;
  std::unordered_map<void*, void (*)(void*, CloneContext&)> refs;
  void FixAll() {
    // Fix in a stable order is not needed: each reference is fixed independently.
    for (auto& [ref, fix] : refs) fix(ref, *this);
    refs.clear();
  }
};
// Needs an active context, which Instantiate sets. Entries are keyed by the reference's address,
// so recording it again replaces the earlier fix.
void CloneRecord(void* ref, void (*fix)(void*, CloneContext&)) { activeClone->refs[ref] = fix; }
void CloneForget(void* ref) { activeClone->refs.erase(ref); }
// Null means the target has no copy, as for an object outside the copied tree.
Object* CloneLookup(CloneContext& ctx, Object* original) {
  auto it = ctx.copies.find(original);
  return it == ctx.copies.end() ? nullptr : it->second;
}
}  // namespace detail

void Engine::CloneTree(const SceneObject& original, SceneObject* parent, detail::CloneContext& ctx, SceneObject*& out) {
  auto obj = std::make_unique<SceneObject>(*this, original.name_);
  SceneObject& copy = *obj;
  copy.parent_ = parent;
  copy.activeSelf_ = original.activeSelf_;
  copy.localPosition_ = original.localPosition_;
  copy.localRotation_ = original.localRotation_;
  copy.localScale_ = original.localScale_;
  copy.activeInHierarchy_ = (parent ? parent->activeInHierarchy_ : true) && copy.activeSelf_;
  ctx.copies[&original] = &copy;
  (parent ? parent->children_ : roots_).push_back(std::move(obj));
  out = &copy;
  for (auto& child : original.children_) {
    SceneObject* ignored = nullptr;
    CloneTree(*child, &copy, ctx, ignored);
  }
}

SceneObject& Engine::Instantiate(const SceneObject& original, SceneObject* parent) {
  BuildScope scope(*this);
  detail::CloneContext ctx;
  SceneObject* root = nullptr;
  CloneTree(original, parent, ctx, root);
  // Copy components object by object in tree order; references are fixed once all copies exist.
  detail::CloneContext* saved = detail::activeClone;
  // The previous context is put back after the fixes, so one copy can run inside another.
  detail::activeClone = &ctx;
  std::vector<std::pair<const SceneObject*, SceneObject*>> pairs;
  std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
    pairs.emplace_back(&o, static_cast<SceneObject*>(ctx.copies[&o]));
    for (auto& c : o.children_) walk(*c);
  };
  walk(original);
  std::vector<std::pair<SceneObject*, Component*>> made;
  for (auto& [from, to] : pairs)
    for (auto& c : from->components_) {
      if (c->destroyed_) continue;
      Component* copy = c->cloneFn_ ? c->cloneFn_(*c) : nullptr;
      if (!copy) {
        Log::Error("A component on '" + from->name_ + "' cannot be copied; the copy goes without it.");
        continue;
      }
      // Components are entered as well as objects, so references to either can be redirected.
      ctx.copies[c.get()] = copy;
      copy->hasUpdate_ = c->hasUpdate_;
      copy->cloneFn_ = c->cloneFn_;
      made.emplace_back(to, copy);
    }
  ctx.FixAll();
  detail::activeClone = saved;
  for (auto& [to, copy] : made) to->Attach(std::shared_ptr<Component>(copy), copy->hasUpdate_, copy->cloneFn_);
  return *root;
}

}  // namespace procession
