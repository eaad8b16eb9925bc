/*
 * Gives Lua boxes and rays as values. The getters for center, extents, origin and direction return
 * copies, so a changed vector takes effect once it is assigned back.
 */
#include "engine/render/Bounds.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/render/Ray.h"

namespace Engine::Lua {

// Values, copied: boxes of renderers and meshes, and the rays cameras cast.
void BindBoundsLua(LuaEnv& env) {
  // A box stores half its size: a size of (2, 4, 6) is kept as extents (1, 2, 3). Setting size
  // leaves the center where it was.
  ClassBinder<Bounds>(env, "Engine.Bounds")
      .Constructor([](const Vector3& center, const Vector3& size) { return Bounds{center, size * 0.5f}; })
      .Property("center", [](const Bounds& b) { return b.center; }, [](Bounds& b, const Vector3& c) { b.center = c; })
      .Property("extents", [](const Bounds& b) { return b.extents; },
                [](Bounds& b, const Vector3& e) { b.extents = e; })
      .Property("size", &Bounds::size, [](Bounds& b, const Vector3& s) { b.extents = s * 0.5f; })
      .Property("min", &Bounds::min)
      .Property("max", &Bounds::max)
      .Method("Contains", &Bounds::Contains);

  // A new direction goes through Ray's constructor, as at creation, while a new origin is stored
  // directly.
  ClassBinder<Ray>(env, "Engine.Ray")
      .Constructor([](const Vector3& origin, const Vector3& direction) { return Ray(origin, direction); })
      .Property("origin", [](const Ray& r) { return r.origin; }, [](Ray& r, const Vector3& o) { r.origin = o; })
      .Property("direction", [](const Ray& r) { return r.direction; },
                [](Ray& r, const Vector3& d) { r = Ray(r.origin, d); })
      .Method("GetPoint", &Ray::GetPoint);
}

}  // namespace Engine::Lua
