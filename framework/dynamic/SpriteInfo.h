#pragma once
// One sprite cut from a run-time picture: its rectangle, border and pivot as the
// data asset stores them, and the sprite made from them (cached).
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

#include "engine/assets/Texture2D.h"
#include "engine/core/FieldDef.h"
#include "engine/core/Math.h"
#include "engine/core/MathFields.h"
#include "engine/core/Rect.h"
#include "engine/render/Sprite.h"
#include "engine/ui/StructFields.h"

class SpriteInfo {
 public:
  std::string name;
  Engine::Rect rect;                       // texture pixels from the bottom-left
  Engine::Vector4 border{0, 0, 0, 0};      // left, bottom, right, top, in pixels
  Engine::Vector2 pivot{0.5f, 0.5f};       // relative to rect
  std::string textureGUID;
  std::string originalName;                // for the editor tools
  int32_t alignment = 0;                   // for the editor tools
  std::shared_ptr<Engine::Sprite> sprite;  // made by CreateSprite
  std::shared_ptr<Engine::Texture2D> texture;  // for the editor tools
  bool isDirty = false;                    // make the sprite again on next use
  static constexpr auto MemberFields() {
    using S = SpriteInfo;
    return std::tuple{Engine::FieldDef{"name", &S::name},
                      Engine::FieldDef{"rect", &S::rect},
                      Engine::FieldDef{"border", &S::border},
                      Engine::FieldDef{"pivot", &S::pivot},
                      Engine::FieldDef{"textureGUID", &S::textureGUID},
                      Engine::FieldDef{"originalName", &S::originalName},
                      Engine::FieldDef{"alignment", &S::alignment}};
  }

  // None for a texture that is not live. The cached sprite while it is clean, not
  // forced, and made from this very texture; otherwise a new one over rect (the
  // whole texture when rect has no width or height), clamped into the texture,
  // 100 pixels a unit, named name (or the texture's name).
  std::shared_ptr<Engine::Sprite> CreateSprite(const std::shared_ptr<Engine::Texture2D>& texture, bool forceReload);
};
