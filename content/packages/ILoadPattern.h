#pragma once
// The load patterns: one pattern for assets and one for scenes. The four
// patterns are stateless.
#include "content/packages/LoadPatternEnum.h"

class ILoadPattern {
 public:
  virtual ~ILoadPattern() = default;
  virtual LoadPatternEnum ResourcesLoadPatternEnum() const = 0;
  virtual LoadPatternEnum SceneLoadPatternEnum() const = 0;
};

// Both kinds fixed at compile time, so the four patterns stay one line each.
template <LoadPatternEnum Resources, LoadPatternEnum Scenes>
class FixedLoadPattern : public ILoadPattern {
 public:
  LoadPatternEnum ResourcesLoadPatternEnum() const override { return Resources; }
  LoadPatternEnum SceneLoadPatternEnum() const override { return Scenes; }
};

class AssetBundleLoadPattern final : public FixedLoadPattern<LoadPatternEnum::AssetBundle, LoadPatternEnum::AssetBundle> {};
class DefaultLoadPattern final : public FixedLoadPattern<LoadPatternEnum::All, LoadPatternEnum::All> {};
class OriginalResourcesLoadPattern final : public FixedLoadPattern<LoadPatternEnum::Original, LoadPatternEnum::Original> {};
class StreamingResourcesLoadPattern final : public FixedLoadPattern<LoadPatternEnum::StreamingAssets, LoadPatternEnum::All> {};

// Under AssetBundle and All the content packages are a source; under Original and All the built-in resources.
inline bool UsesContentPackages(LoadPatternEnum p) { return p == LoadPatternEnum::AssetBundle || p == LoadPatternEnum::All; }
inline bool UsesBuiltInResources(LoadPatternEnum p) { return p == LoadPatternEnum::Original || p == LoadPatternEnum::All; }
