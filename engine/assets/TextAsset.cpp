/*
 * Keeps a resource file's bytes unchanged and makes the text from them on each call.
 */
#include "engine/assets/TextAsset.h"

#include <algorithm>
#include <iterator>

namespace Engine {

const TypeInfo& TextAsset::StaticType() {
  static const TypeInfo& t = TypeBuilder<TextAsset>("TextAsset").Done();
  return t;
}

TextAsset::TextAsset(std::string name, std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {
  SetName(name);
}

std::string TextAsset::text() const {
  static constexpr uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
  // The size test comes first, as the comparison reads three bytes; a file holding just the mark
  // gives empty text.
  size_t skip = mBytes.size() >= 3 && std::equal(std::begin(kBom), std::end(kBom), mBytes.begin()) ? 3 : 0;
  return std::string(mBytes.begin() + static_cast<std::ptrdiff_t>(skip), mBytes.end());
}

}  // namespace Engine
