#pragma once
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
};

}  // namespace Engine
