#pragma once
// Where the promotion service sends its requests and what it signs reports with:
// settings of the run (app.json "promotion", docs/formats.md), with no built-in host.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/PerRun.h"

namespace MoreGame {

class PromoteSettings {
 public:
  // Bases ("http://host:port"); empty: that server is not asked.
  static inline Engine::PerRun<std::string> promoteServer;
  static inline Engine::PerRun<std::string> reportServer;
  // The reports' signature key; empty: the app's package name (the plug-in's, else
  // app.json's identifier). Never logged.
  static inline Engine::PerRun<std::string> signKey;

  static std::string SignKey();
  // The base followed by the path; "" when the base is not set or not http(s).
  static std::string PromoteUrl(const std::string& path);
  static std::string ReportUrl(const std::string& path);

  // Takes app.json's "promotion" object; false with the reason for a wrong member.
  static bool Read(const nlohmann::json& member, const std::string& file, std::string& error);
};

}  // namespace MoreGame
