#pragma once
// State and content files are replaced in one step: the bytes go to a
// temporary file beside the target, which is then renamed over it. A reader
// sees the old file or the new one, never part of either, and a failure
// leaves the old file as it was.
#include <string>
#include <string_view>

namespace Engine {

class AtomicFile {
 public:
  // False with the reason in error; the folder of path must exist.
  static bool Write(const std::string& path, std::string_view bytes, std::string& error, bool flush = true);
  // Copies the file at from to path the same way. Without flush the bytes may
  // still sit in the page cache when the call returns (for bulk copies that a
  // marker of their own guards, pictures that are no state): the rename is
  // still all or nothing.
  static bool Copy(const std::string& from, const std::string& path, std::string& error, bool flush = true);
};

}  // namespace Engine
