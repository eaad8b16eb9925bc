/*
 * Reads run script text into events. ParseScript splits the text into lines and hands those that
 * are neither blank nor comments to ParseScriptLine, which reads the frame, the event word and
 * then the arguments of that event. The first bad line ends the parsing. Events keep the order of
 * the text; sorting them by frame is the caller's work.
 */
#include "app/RunScript.h"

#include <cmath>
#include <map>
#include <sstream>

#include "engine/core/Format.h"

namespace Arbo {

static const std::map<std::string, ScriptEvent::Kind> kKinds = {
    {"native", ScriptEvent::Kind::Native},         {"message", ScriptEvent::Kind::Message},
    {"key", ScriptEvent::Kind::Key},               {"background", ScriptEvent::Kind::Background},
    {"foreground", ScriptEvent::Kind::Foreground}, {"focus", ScriptEvent::Kind::Focus},
    {"quit", ScriptEvent::Kind::Quit},             {"tap", ScriptEvent::Kind::Tap},
    {"click", ScriptEvent::Kind::Click},           {"language", ScriptEvent::Kind::Language},
};

// Blanks at the end stay, as they may belong to the free text. At the end of the line getline
// fails and the answer is empty.
static std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  size_t b = rest.find_first_not_of(" \t");
  return b == std::string::npos ? "" : rest.substr(b);
}

// out is filled step by step, so it is complete only when the answer is true.
bool ParseScriptLine(const std::string& line, ScriptEvent& out, std::string& error) {
  std::istringstream in(line);
  std::string frameText, kind;
  in >> frameText >> kind;
  if (!Engine::Format::TryParseInt(frameText, out.frame) || out.frame < 0) {
    error = "bad frame number '" + frameText + "'";
    return false;
  }
  auto it = kKinds.find(kind);
  if (it == kKinds.end()) {
    error = "unknown event '" + kind + "'";
    return false;
  }
  out.kind = it->second;
  switch (out.kind) {
    case ScriptEvent::Kind::Native:
      out.text = Rest(in);
      break;
    case ScriptEvent::Kind::Message:
      in >> out.object >> out.method;
      out.text = Rest(in);
      // Testing the method is enough: it is read after the object, so it is empty when the object
      // is missing too.
      if (out.method.empty()) {
        error = "message needs an object and a method";
        return false;
      }
      break;
    case ScriptEvent::Kind::Key:
    case ScriptEvent::Kind::Focus:
    case ScriptEvent::Kind::Language:
      in >> out.text;
      if (out.text.empty()) {
        error = kind + " needs a value";
        return false;
      }
      if (out.kind == ScriptEvent::Kind::Focus && out.text != "true" && out.text != "false") {
        error = "focus needs true or false, not '" + out.text + "'";
        return false;
      }
      break;
    case ScriptEvent::Kind::Tap:
    case ScriptEvent::Kind::Click: {
      std::string x, y;
      in >> x >> y;
      double px = 0, py = 0;
      if (!Engine::Format::TryParseDouble(x, px) || !Engine::Format::TryParseDouble(y, py) || !std::isfinite(px) ||
          !std::isfinite(py)) {
        error = kind + " needs a position X Y";
        return false;
      }
      out.x = static_cast<float>(px);
      out.y = static_cast<float>(py);
      break;
    }
    default:
      break;
  }
  // Only native and message events end in free text; a word more elsewhere is a typo.
  if (out.kind != ScriptEvent::Kind::Native && out.kind != ScriptEvent::Kind::Message) {
    const std::string extra = Rest(in);
    // "10 quit now" fails here over "now", and "5 tap 10 20 30" over "30".
    if (!extra.empty()) {
      error = kind + " takes nothing more, not '" + extra + "'";
      return false;
    }
  }
  return true;
}

bool ParseScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Lines that end in CRLF keep their "\r" after getline, and it would become part of a free
    // text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line[b] == '#') continue;
    ScriptEvent e;
    std::string why;
    if (!ParseScriptLine(line.substr(b), e, why)) {
      error = "line " + Engine::Format::Int(number) + ": " + why;
      return false;
    }
    // Appended, so several scripts can share one list.
    out.push_back(std::move(e));
  }
  return true;
}

}  // namespace Arbo
