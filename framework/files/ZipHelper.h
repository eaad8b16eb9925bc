#pragma once
// Packs a folder tree into a ZIP file and unpacks a ZIP file into a folder.
// Failures never throw: they log one error line ("ZipHelper.<operation>: <reason>")
// and answer false.
#include <cstdint>
#include <string>

#include "engine/core/PerRun.h"

struct zip;

class ZipHelper {
 public:
  // Root folder of the packing in progress, with its trailing separator; one
  // packing at a time.
  static inline Engine::PerRun<std::string> rootPath;

  // Packs every file under the folder sourceFilePath with deflate level 9,
  // each entry named by its path below the folder ('/'-separated) and dated
  // now; folders get no entry. Anything in the tree that is neither a folder
  // nor a regular file fails the packing. The archive only replaces
  // destinationZipFilePath once it is complete.
  static bool CreateZip(const std::string& sourceFilePath, const std::string& destinationZipFilePath);

  // Unpacks every entry of the ZIP file srcDirPath under the folder
  // destDirPath (a missing trailing separator is supplied), overwriting files
  // of the same names. Before anything is written every entry is checked, and
  // the call fails when one would land outside the folder (a ".." climb, a
  // leading "/", a drive prefix, or a symbolic link already in the folder),
  // is encrypted or uses an unknown method, or when the total unpacked size
  // exceeds maxUnpackedSize (when not 0) or the free space. Entries become
  // regular files; a file that fails half-way is removed, earlier ones stay.
  static bool UnzipFile(const std::string& srcDirPath, const std::string& destDirPath, uint64_t maxUnpackedSize = 0);

 private:
  // Adds the files under sourceFilePath (a folder path ending in '/') to the archive.
  static bool CreateZipFiles(const std::string& sourceFilePath, zip* zipStream, std::string& error);
};
