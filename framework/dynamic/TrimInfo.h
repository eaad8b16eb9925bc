#pragma once
// How a stored picture was cut from its full image: the full size and the kept
// rectangle within it (pixels from the bottom-left).
#include <cstdint>
#include <tuple>

#include "engine/core/FieldDef.h"
#include "engine/core/Math.h"
#include "engine/core/MathFields.h"
#include "engine/core/Rect.h"
#include "engine/ui/StructFields.h"

class TrimInfo {
 public:
  int32_t originWidth = 0;
  int32_t originHeight = 0;
  Engine::Rect trimRect;
  static constexpr auto MemberFields() {
    return std::tuple{Engine::FieldDef{"originWidth", &TrimInfo::originWidth},
                      Engine::FieldDef{"originHeight", &TrimInfo::originHeight},
                      Engine::FieldDef{"trimRect", &TrimInfo::trimRect}};
  }

  // Where the kept part's centre sits from the full image's centre.
  Engine::Vector2 GetCenterOffset() const {
    return {trimRect.x + trimRect.width / 2 - static_cast<float>(originWidth) / 2,
            trimRect.y + trimRect.height / 2 - static_cast<float>(originHeight) / 2};
  }
};
