#pragma once
// The one validating path join of the content system. Every name that comes
// from a caller, a manifest or a server (game, package and file names) goes
// through it before it becomes a path, so nothing can reach outside its root.
#include <string>

class ContentPath {
 public:
  // out = root + "/" + name. Refused, with an error log and out left empty,
  // when name is empty, absolute, holds "..", a backslash, a NUL or a drive
  // prefix, has an empty component ("a//b", a trailing "/"), or when the result
  // resolves (links followed) onto root itself or outside it.
  static bool Join(const std::string& root, const std::string& name, std::string& out);
  // The same for a name that must be one folder below root (a game name): "/" is refused too.
  static bool JoinFolder(const std::string& root, const std::string& name, std::string& out);
  // Why the name is refused as a relative path; empty when it is acceptable.
  static std::string CheckName(const std::string& name);

  // True when path resolves to root or below it; otherwise logs
  // operation + " refused: outside the content folder " + root + ": " + path.
  static bool AllowsWrite(const std::string& operation, const std::string& path, const std::string& root);

  // ASCII lower case: game and package names and asset paths are compared this way.
  static std::string ToLower(std::string text);
};
