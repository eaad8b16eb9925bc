#pragma once
// The overlay's commands: two behind its buttons, and text commands (text in,
// text out) that nothing reaches: no button, no Lua, no console.
#include <string>
#include <vector>

#include "framework/debug/Daddy.h"

namespace ArboToolBag::WhoIsYourDaddy {

class DaddyCommands {
 public:
  // Marked "Show log window": the overlay shows its log.
  static void ShowLogWindow();
  // Marked "Hide This": the overlay closes.
  static void HideMainWindow();

  // The marked operations, as the overlay's scan finds them.
  static std::vector<DaddyCommandMethod> Marked();

  static std::string LoadScene(const std::string& sceneName);
  static std::string ShowPlayingSound(const std::string& ignored);
  static std::string CheckGameObjectExist(const std::string& path);
  // "key,value": stores the value and answers ">> key : old --> new".
  static std::string WriteKeyStringValue(const std::string& keyAndValue);
  static std::string WriteKeyIntValue(const std::string& keyAndValue);
  static std::string WriteKeyFloatValue(const std::string& keyAndValue);
};

}  // namespace ArboToolBag::WhoIsYourDaddy
