#pragma once
// Content packages for tests, written with libzip the way the packer writes them
// (docs/formats.md, "Content package").
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ArboTest {

struct PackageFile {
  std::string path;  // as the game names it, case kept ("Assets/Game/Prefabs/Tree.prefab")
  std::string content;
};

// Each file under its lower-case path, stored uncompressed, plus "__package.json"
// listing every file's original path, and ".scene" files under "scenes" by their stem.
void WritePackage(const std::filesystem::path& file, const std::string& name, const std::vector<PackageFile>& files);
std::vector<uint8_t> PackageBytes(const std::string& name, const std::vector<PackageFile>& files);

// A ZIP with exactly these entries (name, content), stored or deflated, for broken
// or differently packed packages.
void WriteZip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries,
              bool deflate = false);

uint32_t Crc32(const std::vector<uint8_t>& bytes);

}  // namespace ArboTest
