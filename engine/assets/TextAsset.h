#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace Engine {

// The bytes of a text or binary resource file (.txt, .json, .lua, .bytes, ...).
class TextAsset final : public Asset {
  ARBO_TYPE(TextAsset, Asset)
 public:
  TextAsset() = default;
  TextAsset(std::string name, std::vector<uint8_t> bytes);

  // The content as UTF-8 text, without a leading byte-order mark.
  std::string text() const;
  // The content exactly as stored.
  const std::vector<uint8_t>& bytes() const { return mBytes; }

 private:
  std::vector<uint8_t> mBytes;
};

}  // namespace Engine
