#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// The sorting layers renderers name, in drawing order, per run. "Default" is
// always one of them: first until a list places it.
class SortingLayer {
 public:
  // Replaces the order; "Default" is added first when the list lacks it, and a
  // name listed twice keeps its first place.
  static void SetLayers(const std::vector<std::string>& names);
  static std::vector<std::string> layers();
  // The layer's place in the order; an unknown name draws as "Default".
  static int ValueOf(std::string_view name);
};

}  // namespace Engine
