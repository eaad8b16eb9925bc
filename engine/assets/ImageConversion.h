#pragma once
// Pictures to file bytes.
#include <cstdint>
#include <vector>

#include "engine/assets/Texture2D.h"

namespace Engine::ImageConversion {

// The texture as PNG file bytes (RGBA, rows from the top); empty for an empty texture
// or one that is not RGBA8.
std::vector<uint8_t> EncodeToPNG(const Texture2D& texture);

}  // namespace Engine::ImageConversion
