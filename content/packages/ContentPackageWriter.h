#pragma once
// Writes content packages (docs/formats.md, "Content package"): a ZIP whose
// entries are stored uncompressed, each named by its asset's full path in
// lower case, plus the index "__package.json". Entries are written in name
// order with a fixed date, fixed file attributes and no extra fields, so a
// package's bytes depend only on its assets' paths and contents, never on the
// source files' modes, times or listing order.
#include <optional>
#include <string>
#include <vector>

namespace Arbo {

class ContentPackageWriter {
 public:
  struct Asset {
    std::string original;            // full asset path, case kept ("Assets/MainApp/...")
    std::string sourceFile;          // the file holding its bytes, or
    std::optional<std::string> bytes;  // the bytes themselves
  };

  // Scenes are the assets whose path ends in ".scene" (any case), named by the
  // file's stem. False with the reason in error; libzip writes to a temporary
  // file renamed over path on success, so a failure leaves path as it was.
  static bool Write(const std::string& path, const std::string& name, std::vector<Asset> assets,
                    std::string& error);

  static bool IsScene(const std::string& assetPath);
  // The scene name of a scene asset: its file name without extension, case kept.
  static std::string SceneName(const std::string& assetPath);
};

}  // namespace Arbo
