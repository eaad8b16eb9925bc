/*
 * Writes zip archives for tests, from plain name and text pairs or as a package with a JSON index.
 * PackageBytes calls WritePackage, which hands its entries to WriteZip, then reads the finished
 * file back into memory. A libzip call that is checked and fails ends in std::runtime_error.
 */
#include "tests/support/ZipFixture.h"

#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/assets/PackageArchive.h"
#include "engine/core/Format.h"

namespace ArboTest {
namespace {

// "a/Main.scene" gives "Main". With no slash, npos + 1 wraps to 0 and the whole path is the file
// name; with no dot, npos as the length keeps it all.
std::string Stem(const std::string& path) {
  std::string fileName = path.substr(path.rfind('/') + 1);
  return fileName.substr(0, fileName.rfind('.'));
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void WriteZip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries,
              bool deflate) {
  std::filesystem::create_directories(file.parent_path());
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("cannot create " + file.string());
  for (auto& [name, content] : entries) {
    // The entries' texts live until zip_close, which reads them.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry instead of failing.
    zip_int64_t at = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (at < 0) throw std::runtime_error("cannot add " + name);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(at), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + file.string());
}

void WritePackage(const std::filesystem::path& file, const std::string& name, const std::vector<PackageFile>& files) {
  nlohmann::json assets = nlohmann::json::object(), scenes = nlohmann::json::object();
  std::vector<std::pair<std::string, std::string>> entries;
  for (auto& f : files) {
    std::string lower = Engine::PackageArchive::Lower(f.path);
    entries.emplace_back(lower, f.content);
    assets[lower] = f.path;
    // The key keeps the case of f.path while the value is the entry's stored name; of two scenes
    // with the same stem, the later one stays.
    if (EndsWith(lower, ".scene")) scenes[Stem(f.path)] = lower;
  }
  nlohmann::json index = {{"name", name}, {"assets", assets}, {"scenes", scenes}};
  entries.emplace_back("__package.json", index.dump());
  WriteZip(file, entries);
}

std::vector<uint8_t> PackageBytes(const std::string& name, const std::vector<PackageFile>& files) {
  // The process id keeps test processes running side by side off each other's file.
  auto file = std::filesystem::temp_directory_path() / ("arbo-package-" + Engine::Format::Int(::getpid()) + ".zip");
  WritePackage(file, name, files);
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(file);
  return bytes;
}

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  // Starts from 0, zlib's initial value, so empty input gives 0.
  return static_cast<uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

}  // namespace ArboTest
