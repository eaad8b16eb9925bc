#pragma once
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

// Base of loadable assets (texts, textures, templates, settings assets).
// Assets are shared: whoever loaded one holds a std::shared_ptr to it.
class Asset : public Object {
  ARBO_TYPE(Asset, Object)
 public:
  ~Asset() override = default;
  const std::string& GetName() const override { return mName; }
  void SetName(const std::string& name) override { mName = name; }

 protected:
  std::string mName;
};

// An asset whose fields are set from its file through the type registry
// (settings assets and other data records).
class ScriptableObject : public Asset {
  ARBO_TYPE(ScriptableObject, Asset)
 public:
  // Once every field of the asset's file was read: a type whose fields must agree
  // with each other checks them here (source names the file for its log lines).
  virtual void OnFieldsRead(const std::string& /*source*/) {}

  // A new data asset made at run time, its fields at their start values, named "".
  template <class T>
  static std::shared_ptr<T> CreateInstance() {
    static_assert(std::is_base_of_v<ScriptableObject, T>);
    return std::make_shared<T>();
  }
  // By registered name; none (logged) for a name that is no data asset type.
  static std::shared_ptr<ScriptableObject> CreateInstance(const std::string& typeName);
};

}  // namespace Engine
