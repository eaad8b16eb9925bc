#pragma once
// Engine objects held as std::shared_ptr<Engine::Object> values (promise values,
// injected objects): an asset by a share of it, a scene object (which the
// runtime owns) by a handle that holds no share and reads as none once the
// engine has freed the object.
#include <memory>
#include <string>

namespace Engine {
class Object;
}

namespace ObjectValue {

using ObjectPtr = std::shared_ptr<Engine::Object>;

// A value that names a scene object without owning it; none for null.
ObjectPtr OfLive(Engine::Object* object);
// True for a value made by OfLive.
bool IsLive(const ObjectPtr& value);
// The object, or null for none and for a scene object that was freed.
Engine::Object* Get(const ObjectPtr& value);
// "name (Type)" as messages show a value; "" for none.
std::string Describe(const ObjectPtr& value);

}  // namespace ObjectValue
