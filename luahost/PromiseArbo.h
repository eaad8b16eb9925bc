#pragma once
// A promise of an engine object for the Lua scripts: the engine's promise of the
// loading facade, made from a body that gets a resolve and a reject handler.
// Values are ObjectValue values (an asset by a share, a scene object by a handle).
#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Promise.h"

class PromiseArbo : public Engine::Promise<std::shared_ptr<Engine::Object>> {
 public:
  using ObjectPtr = std::shared_ptr<Engine::Object>;
  using ObjectPromise = Engine::Promise<ObjectPtr>;

  // Pending, settled later through Resolve or Reject.
  PromiseArbo() = default;
  // Runs the body at once; an exception it throws rejects.
  explicit PromiseArbo(const Resolver& body);
  // The same promise (one shared state) seen as a PromiseArbo.
  PromiseArbo(const ObjectPromise& promise);
};
