#pragma once
// The two engine folders the content system builds its roots on.
#include <string>

class Platform {
 public:
  // The writable data folder.
  static std::string PERSISTENT_DATA_PATH();
  // The shipped read-only application data.
  static std::string STREAMING_ASSETS_PATH();
};
