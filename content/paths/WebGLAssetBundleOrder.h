#pragma once
#include <string>
#include <tuple>
#include <vector>

#include "content/paths/JsonRecord.h"

// Kept for the record format; nothing reads it.
struct WebGLAssetBundleOrder {
  JsonRecord::List<std::string> assetBundleArray = std::vector<std::string>{};

  static auto JsonFields() {
    return std::make_tuple(JsonRecord::Field("assetBundleArray", &WebGLAssetBundleOrder::assetBundleArray));
  }
};
