/*
 * Holds the run's ordered layer names and turns a name into its index, the drawing order.
 * SetLayers keeps "Default" in the list, and ValueOf counts on that for its fallback.
 */
#include "engine/render/SortingLayer.h"

#include <algorithm>

#include "engine/core/PerRun.h"

namespace Engine {

namespace {
constexpr const char* kDefault = "Default";
PerRun<std::vector<std::string>> gLayers(std::vector<std::string>{kDefault});
}  // namespace

void SortingLayer::SetLayers(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  // {"UI"} becomes {"Default", "UI"}, so UI is 1; {"Back", "Default", "Back"} becomes {"Back",
  // "Default"}.
  if (std::find(names.begin(), names.end(), kDefault) == names.end()) out.push_back(kDefault);
  for (const std::string& n : names)
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  gLayers.Value() = std::move(out);
}

std::vector<std::string> SortingLayer::layers() { return gLayers.Value(); }

int SortingLayer::ValueOf(std::string_view name) {
  const std::vector<std::string>& list = gLayers.Value();
  auto it = std::find(list.begin(), list.end(), name);
  if (it == list.end()) it = std::find(list.begin(), list.end(), kDefault);
  return static_cast<int>(it - list.begin());
}

}  // namespace Engine
