#pragma once
#include "engine/core/Math.h"

namespace Engine {

// An axis-aligned rectangle: position of its minimum corner and its size (the
// size may be negative, as an empty overlap gives it).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 size() const { return {width, height}; }
  static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) { return {xmin, ymin, xmax - xmin, ymax - ymin}; }

  bool operator==(const Rect&) const = default;
};

}  // namespace Engine
