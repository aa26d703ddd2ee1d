// Contents: Destroy (deferred and delayed), destroying a tree or a component now, and the
// end-of-step flush.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/internal/engine_internal.h"

namespace procession {

using detail::CallbackScope;

// Takes objects and components out of the scene, normally in two stages. Destroy only marks the
// target and queues a request with a due moment on the scaled clock; FlushDestruction, run near
// the end of a step, carries out the requests that are due. DestroyNow handles a whole tree and
// DestroyComponentNow a single component: both make the disable and destroy calls first, then mark
// the target dead, remove it from the engine's lists and release it from its owner.
void Engine::Destroy(SceneObject& object, float delay) {
  if (object.isTemplateStore_) return;
  if (!std::isfinite(delay)) {
    Log::Error("Destroy of '" + object.Name() +
               "' asked for a non-finite delay; it is destroyed at the end of the frame.");
    delay = 0;
  }
  object.destroyPending_ = true;
  // At scaled time 2.0 a delay of 0.5 is due at 2.5, and a negative delay counts as 0. The
  // reference lets the flush notice a target that died earlier by another route.
  pendingDestroy_.push_back({Ref<Object>(&object), scaledNow_ + std::max(0.0f, delay), false});
}

void Engine::Destroy(Component& component, float delay) {
  if (!std::isfinite(delay)) {
    Log::Error("Destroy of a component on " + detail::DescribeOwner(component) +
               " asked for a non-finite delay; it is destroyed at the end of the frame.");
    delay = 0;
  }
  component.destroyPending_ = true;
  pendingDestroy_.push_back({Ref<Object>(&component), scaledNow_ + std::max(0.0f, delay), true});
}

void Engine::DestroyNow(SceneObject& root) {
  // Stops a destroy call inside the tree from starting the same destruction again.
  if (root.dying_) return;
  CallbackScope callback(callbackDepth_);
  std::vector<SceneObject*> tree;
  std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
    o.dying_ = true;
    tree.push_back(&o);
    for (auto& c : o.children_) collect(*c);
  };
  collect(root);
  // Disabled calls for the whole tree first, then destroyed calls, parents before children. The
  // calls may add objects or components to the tree; those are freed with it, so further rounds
  // give them the same calls.
  for (;;) {
    for (size_t k = 0; k < tree.size(); ++k)
      for (size_t i = 0; i < tree[k]->children_.size(); ++i)
        if (!tree[k]->children_[i]->dying_) collect(*tree[k]->children_[i]);
    // Another round runs as long as some component has not had its destroy pass, which happens
    // when a life call added one.
    bool pending = false;
    for (SceneObject* o : tree)
      for (auto& c : o->components_) pending |= !c->destroyed_;
    if (!pending) break;
    for (size_t k = 0; k < tree.size(); ++k)
      for (size_t i = 0; i < tree[k]->components_.size(); ++i) {
        Component& c = *tree[k]->components_[i];
        DisableComponent(c);
        if (c.routineCount_) routines_.Cancel(c, nullptr);
      }
    for (size_t k = 0; k < tree.size(); ++k)
      for (size_t i = 0; i < tree[k]->components_.size(); ++i) {
        Component& c = *tree[k]->components_[i];
        if (c.destroyed_) continue;
        DisableComponent(c);  // added by an earlier destroyed call of this round
        c.destroyed_ = true;
        // OnDestroy pairs with OnCreate: a component whose object was never active gets neither.
        if (c.created_) c.OnDestroy();
        // OnDestroy may have started new routines, so they are cancelled a second time.
        if (c.routineCount_) routines_.Cancel(c, nullptr);
      }
  }
  // Targets are marked dead only after all the calls, so life calls can still reach the rest of
  // the tree.
  for (SceneObject* o : tree) {
    for (auto& c : o->components_) {
      c->destroyed_ = true;
      c->enableCalled_ = false;
      c->MarkDead();
      c->owner_ = nullptr;
    }
    o->MarkDead();
  }
  // These lists hold plain pointers, so entries must go before the tree is freed.
  std::erase_if(updateList_, [](Component* c) { return c->destroyed_; });
  std::erase_if(firstFrameQueue_, [](Component* c) { return c->destroyed_; });
  std::erase_if(deferredCreation_, [](Component* c) { return c->destroyed_; });
  for (auto it = loadedTemplates_.begin(); it != loadedTemplates_.end();)
    it = it->second->IsAlive() ? std::next(it) : loadedTemplates_.erase(it);
  auto& siblings = root.parent_ ? root.parent_->children_ : roots_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& p) { return p.get() == &root; });
  if (it != siblings.end()) siblings.erase(it);  // frees the tree; records keep their components
}

void Engine::DestroyComponentNow(Component& c) {
  if (c.destroyed_ || !c.owner_) return;
  CallbackScope callback(callbackDepth_);
  // Kept because the component's own owner pointer is cleared before it is looked up in the
  // owner's list.
  SceneObject* o = c.owner_;
  DisableComponent(c);
  if (c.routineCount_) routines_.Cancel(c, nullptr);
  c.destroyed_ = true;
  if (c.created_) c.OnDestroy();
  if (c.routineCount_) routines_.Cancel(c, nullptr);
  c.enableCalled_ = false;
  c.MarkDead();
  c.owner_ = nullptr;
  std::erase(updateList_, &c);
  std::erase(firstFrameQueue_, &c);
  std::erase(deferredCreation_, &c);
  auto it = std::find_if(o->components_.begin(), o->components_.end(), [&](auto& p) { return p.get() == &c; });
  if (it != o->components_.end()) o->components_.erase(it);
}

void Engine::FlushDestruction() {
  // Destroyed calls may destroy more; keep going until nothing due is left.
  bool progress = true;
  while (progress) {
    progress = false;
    for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
      if (pendingDestroy_[i].due > scaledNow_) continue;
      // The request leaves the queue before any life call runs, because such a call may queue more
      // and move the storage.
      PendingDestroy p = std::move(pendingDestroy_[i]);
      pendingDestroy_.erase(pendingDestroy_.begin() + static_cast<long>(i));
      // Steps back so the entry that slid into this slot is not skipped; at index 0 the unsigned
      // value wraps and the loop's increment brings it back to 0.
      --i;
      Object* target = p.target.Get();
      if (!target) continue;
      progress = true;
      if (p.isComponent)
        DestroyComponentNow(*static_cast<Component*>(target));
      else
        DestroyNow(*static_cast<SceneObject*>(target));
    }
  }
}

}  // namespace procession
