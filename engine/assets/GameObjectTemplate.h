#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"

namespace Engine {

class AssetBundle;

// An object template ("prefab"): the description of one object tree in our JSON
// object format (docs/formats.md). Instantiate (Instantiate.h) makes live objects of it.
class GameObjectTemplate final : public Asset {
  ARBO_TYPE(GameObjectTemplate, Asset)
 public:
  GameObjectTemplate() = default;
  // root: the description of the root object; source names the file in error logs.
  GameObjectTemplate(std::string name, nlohmann::json root, std::string source);

  // Parses a template file's text; null with an error log naming source when it is
  // not JSON or its top level is not an object.
  static std::shared_ptr<GameObjectTemplate> Parse(const std::string& name, const std::string& text,
                                                   const std::string& source);

  const nlohmann::json& root() const { return mRoot; }
  const std::string& source() const { return mSource; }
  // The content package the template was loaded from, while it lives (none for a
  // built-in one); Instantiate resolves the template's asset references there first.
  std::shared_ptr<AssetBundle> package() const { return mPackage.lock(); }
  void SetPackage(std::weak_ptr<AssetBundle> package) { mPackage = std::move(package); }

 private:
  nlohmann::json mRoot = nlohmann::json::object();
  std::string mSource;
  std::weak_ptr<AssetBundle> mPackage;
};

}  // namespace Engine
