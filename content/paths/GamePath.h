#pragma once
// The cache folders of the catalogue pictures, each ending with "/": the
// engine's cache folder + "/" + name + "/icon/", "/banner/" or "/imgs/". The
// name goes through the validating join (one folder below the cache folder);
// a refused name is logged and gives "".
#include <string>

namespace MainApp {

class GamePath {
 public:
  static std::string GetIconFolder(const std::string& gameName);
  // Named after the banner's app.
  static std::string GetBannerFolder(const std::string& gameName);
  static std::string GetAdPicFolder(const std::string& gameName);
};

}  // namespace MainApp
