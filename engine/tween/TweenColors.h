#pragma once
// How tweens reach the colour of the object types that have one. Tweens know only
// the core, so the types that carry a colour (UI graphics, materials) register how
// to read and write it, once, as they register their type; a subclass uses its
// nearest registered base. Registrations last the process, as the type registry does.
#include <functional>

#include "engine/core/Math.h"

namespace Engine {

class Object;
struct TypeInfo;

struct ColorAccess {
  std::function<Color(const Object&)> get;
  std::function<void(Object&, const Color&)> set;
};

class TweenColors {
 public:
  // Main thread. Registering a type again replaces its access.
  static void Register(const TypeInfo& type, ColorAccess access);
  // The access for the object's type or its nearest registered base, or null.
  static const ColorAccess* Find(const Object& object);
};

}  // namespace Engine
