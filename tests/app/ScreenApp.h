#pragma once
// A tiny app whose first scene holds one camera clearing to a known colour, and
// the reading of the PNG files its runs write.
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/PixelImage.h"

namespace ArboTest {

// The camera's clear colour, 0.2, 0.4, 0.6 in bytes.
inline constexpr Engine::Color32 kScreenAppClear{51, 102, 153, 255};

inline std::filesystem::path ScreenApp(const std::filesystem::path& dir) {
  const std::filesystem::path app = dir / "screen-app";
  std::filesystem::create_directories(app / "Resources/Scenes");
  std::ofstream(app / "app.json") << R"({"firstScene": "Shot"})";
  std::ofstream(app / "Resources/Scenes/Shot.scene") << R"({"roots": [{"name": "Main Camera", "components": [
    {"type": "Camera", "fields": {"orthographic": true, "clearFlags": 2, "backgroundColor": [0.2, 0.4, 0.6, 1]}}]}]})";
  return app;
}

// The picture of a PNG file; empty when it does not decode.
inline Engine::PixelImage ReadPng(const std::filesystem::path& file) {
  Engine::PixelImage image;
  int channels = 0;
  stbi_uc* pixels = stbi_load(file.string().c_str(), &image.width, &image.height, &channels, 4);
  if (!pixels) return {};
  image.rgba.assign(pixels, pixels + static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
  stbi_image_free(pixels);
  return image;
}

}  // namespace ArboTest
