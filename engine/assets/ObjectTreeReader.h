#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

class AssetBundle;
class Component;
class GameObject;

// Makes live objects from descriptions in our object format (templates and scenes,
// docs/formats.md). Create every tree first, then ReadFields, all inside one
// Runtime batch: references resolve once every object exists, and components
// wake at the end of the batch with their fields already set.
// Errors are logged naming the source file, the object and the field; the rest loads.
class ObjectTreeReader final : private FieldContext {
 public:
  // package: the content package the description came from; its asset references
  // look there first (AssetReference). None for built-in files.
  explicit ObjectTreeReader(std::string source, std::shared_ptr<AssetBundle> package = nullptr);

  // Creates the object and its children under parent (none: a root of the scene
  // being created in); nameSuffix is appended to the root's name. Null when the
  // description is not a JSON object. The descriptions must outlive ReadFields.
  GameObject* Create(const nlohmann::json& description, GameObject* parent, const std::string& nameSuffix = "");
  // Reads the component fields of every object created so far.
  void ReadFields();

 private:
  struct PendingField {
    Ref<Component> component;
    std::string where;  // object "path" component "Type" field "name"
    const FieldInfo* field;
    const nlohmann::json* value;
  };

  GameObject* CreateObject(const nlohmann::json& description, GameObject* parent, const std::string& nameSuffix,
                           const std::string& parentPath);
  void ReadObjectKeys(GameObject& go, const nlohmann::json& description, const std::string& path);
  void AddComponents(GameObject& go, const nlohmann::json& list, const std::string& path);
  void AddComponent(GameObject& go, const nlohmann::json& entry, const std::string& where);
  void Error(const std::string& where, const std::string& message) const;

  Object* ResolveObject(const nlohmann::json& value, const TypeInfo& expected) override;
  std::shared_ptr<Object> ResolveAsset(const nlohmann::json& value, const TypeInfo& expected) override;
  void FieldError(const std::string& message) override;

  std::string mSource;
  std::shared_ptr<AssetBundle> mPackage;
  std::map<std::string, Ref<GameObject>> mIds;
  std::vector<PendingField> mPending;
  const PendingField* mCurrent = nullptr;
};

}  // namespace Engine
