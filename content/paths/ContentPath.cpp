/*
 * Builds a path from a root folder and a relative name in two stages: CheckName judges the text
 * alone, then AppSandbox compares the resolved forms, since a link does not show in the text.
 * Refuse logs a rejection and returns false, so callers can return its result directly.
 * AllowsWrite applies only the second stage, to a finished path.
 */
#include "content/paths/ContentPath.h"

#include <cctype>

#include "engine/core/Log.h"
#include "framework/files/AppSandbox.h"

namespace {

bool Refuse(const std::string& root, const std::string& name, const std::string& reason) {
  Engine::Log::Error("ContentPath.Join: refused name \"" + Engine::Log::Quote(name) + "\" under " + root + ": " + reason);
  return false;
}

bool HasDrivePrefix(const std::string& name) {
  // isalpha is defined for unsigned char values, and a plain char may be negative.
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

}  // namespace

std::string ContentPath::CheckName(const std::string& name) {
  // Tested first because front() and back() below need at least one character. The first hit gives
  // the reason, so "/a//b" reports "absolute path".
  if (name.empty()) return "empty name";
  if (name.front() == '/') return "absolute path";
  if (HasDrivePrefix(name)) return "drive prefix";
  // Matches anywhere in the name, so "a..b" is refused as well as "../a".
  if (name.find("..") != std::string::npos) return "holds \"..\"";
  if (name.find('\\') != std::string::npos) return "holds a backslash";
  if (name.find('\0') != std::string::npos) return "holds a NUL";
  if (name.find("//") != std::string::npos || name.back() == '/') return "empty path component";
  return {};
}

bool ContentPath::Join(const std::string& root, const std::string& name, std::string& out) {
  out.clear();
  if (root.empty()) return Refuse(root, name, "no root folder");
  if (std::string reason = CheckName(name); !reason.empty()) return Refuse(root, name, reason);
  std::string joined = root;
  // Roots "/data" and "/data/" both give "/data/a" for the name "a".
  if (joined.back() != '/') joined += '/';
  joined += name;
  // A link inside the root may still lead elsewhere; the resolved forms decide.
  if (!AppSandbox::IsStrictlyInside(joined, root))
    return Refuse(root, name, "resolves outside the folder");
  out = std::move(joined);
  return true;
}

bool ContentPath::JoinFolder(const std::string& root, const std::string& name, std::string& out) {
  // Cleared here too, because "a/b" is refused before Join could clear it.
  out.clear();
  if (name.find('/') != std::string::npos) return Refuse(root, name, "not a single folder name");
  return Join(root, name, out);
}

bool ContentPath::AllowsWrite(const std::string& operation, const std::string& path, const std::string& root) {
  if (!root.empty() && !path.empty() && AppSandbox::IsSameOrInside(path, root)) return true;
  Engine::Log::Error(operation + " refused: outside the content folder " + root + ": " + path);
  return false;
}

std::string ContentPath::ToLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
