#pragma once
#include <string>
#include <vector>

namespace Arbo {

// One scripted event of a headless run, applied at the start of its frame.
struct ScriptEvent {
  enum class Kind { Native, Message, Key, Background, Foreground, Focus, Quit, Tap, Click, Language };
  int frame = 0;
  Kind kind = Kind::Native;
  std::string object;  // for Message: the receiving object
  std::string method;  // for Message
  std::string text;    // native reply text, message argument, key code, or language word
  float x = 0, y = 0;  // for Tap and Click: screen position in pixels
};

// Parses lines "FRAME native TEXT", "FRAME message OBJECT METHOD [ARG]", "FRAME key CODE",
// "FRAME background", "FRAME foreground", "FRAME focus true|false", "FRAME quit",
// "FRAME tap X Y" (a finger down and up), "FRAME click X Y" (the left mouse button),
// "FRAME language WORD" (the channel's language answer from then on);
// blank lines and lines starting with "#" are skipped. Errors name the line.
bool ParseScriptLine(const std::string& line, ScriptEvent& out, std::string& error);
bool ParseScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error);

}  // namespace Arbo
