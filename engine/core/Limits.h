#pragma once
// Bounds on what outside data and scripts may cost the app. Each new runtime starts
// from the defaults; app.json's "limits" object sets them for a run (docs/formats.md).
// Any thread may read them.
#include <atomic>
#include <cstdint>
#include <string>

namespace Engine {

struct Limits {
  static constexpr double kLuaCallSeconds = 10;
  static constexpr int64_t kCatalogueBytes = int64_t{8} << 20;
  static constexpr int kImageSide = 8192;

  // The longest a single call into Lua may run before it is stopped with an error.
  static inline std::atomic<double> luaCallSeconds{kLuaCallSeconds};
  // The largest catalogue answer that is read and stored.
  static inline std::atomic<int64_t> catalogueBytes{kCatalogueBytes};
  // The largest width or height an image may declare before it is decoded.
  static inline std::atomic<int> imageSide{kImageSide};

  static void Reset();
};

}  // namespace Engine
