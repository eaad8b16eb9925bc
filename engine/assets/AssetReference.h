#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Object.h"

namespace Engine {

class AssetBundle;

// Finds the asset an {"asset": path} reference of a template or scene names
// (docs/formats.md, "Object format"). A file from a content package looks in its
// own package, then in the other loaded packages, by full asset path; then, as a
// built-in file does alone, in the built-in resources. Main thread only.
class AssetReference {
 public:
  // package: the package the referring file came from; none for a built-in file.
  // None when no place holds an asset of the type at the path.
  static std::shared_ptr<Object> Resolve(const std::string& path, const TypeInfo& type,
                                         const std::shared_ptr<AssetBundle>& package);
  // Where Resolve looked, for the error of a reference that found nothing.
  static std::string Searched(const AssetBundle* package);
  // The package's asset at a full path with its extension, or without it (the
  // built-in extensions tried in their order), any case; never by file name alone.
  // None once the package is unloaded.
  static std::shared_ptr<Object> FromPackage(AssetBundle& bundle, const std::string& path, const TypeInfo& type);

  // Lets a reference that wants `to` take an asset of type `from` (a picture file
  // where a sprite is asked); `convert` makes the one of the other. One per `to`.
  using Conversion = std::function<std::shared_ptr<Object>(const std::shared_ptr<Object>&)>;
  static void AddConversion(const TypeInfo& to, const TypeInfo& from, Conversion convert);

 private:
  static std::shared_ptr<Object> ResolveExactly(const std::string& path, const TypeInfo& type,
                                                const std::shared_ptr<AssetBundle>& package);
};

}  // namespace Engine
