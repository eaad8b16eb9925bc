#pragma once
// The 32 layers of scene objects by name. Layers 0, 1, 2, 4 and 5 are named from
// the start ("Default", "TransparentFX", "Ignore Raycast", "Water", "UI"); an app
// names others with SetLayerName. Names are per run.
#include <string>
#include <vector>

namespace Engine {

class LayerMask {
 public:
  static constexpr int kLayerCount = 32;
  // What ray casts look at unless told: every layer but "Ignore Raycast".
  static constexpr int kIgnoreRaycastLayer = 2;
  static constexpr int DefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
  static constexpr int AllLayers = -1;

  // The layer's number, or -1 for a name no layer has.
  static int NameToLayer(const std::string& name);
  // "" for an unnamed layer or a number outside 0..31.
  static std::string LayerToName(int layer);
  // The bits of the named layers; names no layer has add nothing.
  static int GetMask(const std::vector<std::string>& names);
  // Names a layer (an empty name unnames it); false for a number outside 0..31.
  static bool SetLayerName(int layer, const std::string& name);
};

}  // namespace Engine
