// ZIP files unpacked into a folder (ZipHelper::UnzipFile): the bytes as the archive,
// unpacked into a folder that holds one earlier file. Nothing may land outside that
// folder, and nothing in it may be a link.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "framework/files/ZipHelper.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

// The bound a caller gives; the free space of the scratch folder would let one
// input write gigabytes.
constexpr uint64_t kMaxUnpacked = uint64_t{1} << 20;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "unzip: %s\n", what.c_str());
  std::abort();
}

void CheckContained(const fs::path& scratch, const std::set<std::string>& before) {
  if (Names(scratch) != before) Fail("an entry was written outside the folder, into " + scratch.string());
  if (Names(scratch / "unzip") != std::set<std::string>{"archive.zip", "out"})
    Fail("an entry was written outside the folder, beside it");
  std::error_code ec;
  for (fs::recursive_directory_iterator it(scratch / "unzip/out", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_type type = it->symlink_status().type();
    if (type != fs::file_type::regular && type != fs::file_type::directory)
      Fail("an entry became something other than a file or folder: " + it->path().string());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path scratch = ArboFuzz::ScratchDir();
  const std::string archive = ArboFuzz::WriteScratch("unzip/archive.zip", data, size);
  ArboFuzz::WriteScratch("unzip/out/kept.txt", "an earlier file");
  const std::set<std::string> before = Names(scratch);
  ZipHelper::UnzipFile(archive, (scratch / "unzip/out").string(), kMaxUnpacked);
  CheckContained(scratch, before);
  ArboFuzz::RemoveScratch("unzip");
  return 0;
}
