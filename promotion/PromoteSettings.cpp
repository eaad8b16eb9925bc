/*
 * Holds where promotion requests go and what reports are signed with, for the length of a run.
 * Read takes the three members from app.json's object and stores their texts; PromoteUrl and
 * ReportUrl later build addresses from the stored bases, and SignKey picks the key. Join serves
 * both as the address builder and as Read's test of a base.
 */
#include "promotion/PromoteSettings.h"

#include "engine/core/Application.h"
#include "framework/helpers/QVUtils.h"

namespace MoreGame {
namespace {

std::string Join(const std::string& base, const std::string& path) {
  if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0) return "";
  std::string trimmed = base;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  return trimmed + path;
}

}  // namespace

std::string PromoteSettings::SignKey() {
  if (!signKey.Value().empty()) return signKey.Value();
  // The plug-in's package name, else the app's own identifier (app.json).
  const std::string package = QVUtils::GetAppBundleID();
  return package.empty() ? Engine::Application::identifier() : package;
}

std::string PromoteSettings::PromoteUrl(const std::string& path) { return Join(promoteServer.Value(), path); }
std::string PromoteSettings::ReportUrl(const std::string& path) { return Join(reportServer.Value(), path); }

bool PromoteSettings::Read(const nlohmann::json& member, const std::string& file, std::string& error) {
  if (!member.is_object()) {
    error = file + ": \"promotion\" must be an object";
    return false;
  }
  struct Setting {
    const char* name;
    Engine::PerRun<std::string>* value;
    bool isServer;
  };
  const Setting settings[] = {
      {"promoteServer", &promoteServer, true}, {"reportServer", &reportServer, true}, {"signKey", &signKey, false}};
  for (const auto& [key, value] : member.items()) {
    const Setting* setting = nullptr;
    for (const Setting& s : settings)
      if (key == s.name) setting = &s;
    if (!setting) {
      error = file + ": unknown member \"promotion." + key + "\"";
      return false;
    }
    if (!value.is_string()) {
      error = file + ": \"promotion." + key + "\" must be text";
      return false;
    }
    const std::string text = value.get<std::string>();
    // An empty text passes, because it means the server is switched off.
    if (setting->isServer && !text.empty() && Join(text, "").empty()) {
      error = file + ": \"promotion." + key + "\" must start with http:// or https://";
      return false;
    }
    // Members are stored as they are met, so those before a wrong one keep their new values.
    setting->value->Value() = text;
  }
  return true;
}

}  // namespace MoreGame
