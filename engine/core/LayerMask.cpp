/*
 * Maps layer numbers to names and back, and packs names into a bit mask, all from one table of 32
 * names that starts with the built-in ones.
 */
#include "engine/core/LayerMask.h"

#include <array>

#include "engine/core/PerRun.h"

namespace Engine {
namespace {

using Names = std::array<std::string, LayerMask::kLayerCount>;

Names BuiltInNames() {
  Names names;
  names[0] = "Default";
  names[1] = "TransparentFX";
  names[2] = "Ignore Raycast";
  names[4] = "Water";
  names[5] = "UI";
  return names;
}

PerRun<Names>& TheNames() {
  static PerRun<Names> names{MadeBy{}, &BuiltInNames};
  return names;
}

}  // namespace

int LayerMask::NameToLayer(const std::string& name) {
  // Unnamed layers hold an empty string, so without this test an empty name would match the first
  // of them.
  if (name.empty()) return -1;
  const Names& names = TheNames();
  // When two layers share a name, the lower number wins.
  for (int i = 0; i < kLayerCount; ++i)
    if (names[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return "";
  return TheNames().Value()[static_cast<size_t>(layer)];
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  unsigned mask = 0;
  // "Default" and "UI" give 1 | 32 = 33. The shift is unsigned so that layer 31 can set the top
  // bit.
  for (const std::string& name : names)
    if (const int layer = NameToLayer(name); layer >= 0) mask |= 1u << layer;
  return static_cast<int>(mask);
}

bool LayerMask::SetLayerName(int layer, const std::string& name) {
  if (layer < 0 || layer >= kLayerCount) return false;
  TheNames().Value()[static_cast<size_t>(layer)] = name;
  return true;
}

}  // namespace Engine
