/*
 * Turns a Command's flag table into parsing, help detection and usage text, so the three cannot
 * disagree about which flags exist. ParseFlags and WantsHelp walk the arguments in the same way,
 * both stepping over the value of a flag that takes one. Parsed values leave through each flag's
 * setter; operands and errors go to the caller's variables.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"

namespace Arbo {
namespace {

bool IsHelp(const std::string& a) { return a == "-h" || a == "--help"; }

// Matches the whole name, so "--port=80" does not find "--port". The pointer leads into
// command.flags and is valid only as long as that vector is unchanged.
const Flag* Find(const Command& command, const std::string& name) {
  for (const Flag& f : command.flags)
    if (f.name == name) return &f;
  return nullptr;
}

// The numeric kinds' rules; text passes as it is.
bool ReadNumber(ArgKind kind, const std::string& text, double& number) {
  long long whole = 0;
  switch (kind) {
    case ArgKind::Count:
      // The upper bound is the largest 32-bit signed integer, so a setter may cast the double to
      // int without overflow.
      if (!Engine::Format::TryParseInt(text, whole) || whole < 0 || whole > 2147483647) return false;
      number = static_cast<double>(whole);
      return true;
    case ArgKind::Port:
      if (!Engine::Format::TryParseInt(text, whole) || whole < 0 || whole > 65535) return false;
      number = static_cast<double>(whole);
      return true;
    case ArgKind::Number:
      // The finite check turns away infinities and NaN, should the parser accept them.
      return Engine::Format::TryParseDouble(text, number) && std::isfinite(number) && number >= 0;
    default:
      return true;
  }
}

std::string Synopsis(const Flag& f) { return f.kind == ArgKind::None ? f.name : f.name + " " + f.value; }

}  // namespace

// Setters run as the arguments are read, so after a failure the flags before the bad one have
// already been applied.
bool ParseFlags(const Command& command, const std::vector<std::string>& args, std::vector<std::string>& operands,
                std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // "-" alone names standard input by custom: an operand.
    if (a.size() < 2 || a[0] != '-') {
      operands.push_back(a);
      continue;
    }
    // Anything longer than "-" that starts with a dash must be a known flag; "-5" is refused as an
    // operand.
    const Flag* flag = Find(command, a);
    if (!flag) {
      error = "unknown option " + a;
      return false;
    }
    std::string text;
    double number = 0;
    if (flag->kind != ArgKind::None) {
      if (i + 1 >= args.size()) {
        error = a + " needs " + flag->what;
        return false;
      }
      // The next argument is taken whatever it looks like, so a text flag followed by "--help"
      // gets "--help" as its value.
      text = args[++i];
      if (!ReadNumber(flag->kind, text, number)) {
        error = a + " needs " + flag->what + ", not '" + text + "'";
        return false;
      }
    }
    // A flag without a setter is accepted and has no effect here.
    if (flag->set && !flag->set(text, number, error)) return false;
  }
  return true;
}

bool WantsHelp(const Command& command, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (IsHelp(args[i])) return true;
    const Flag* flag = Find(command, args[i]);
    // Steps over the value just as ParseFlags does; otherwise a value spelled "--help" would bring
    // up the help.
    if (flag && flag->kind != ArgKind::None) ++i;
  }
  return false;
}

std::string UsageLine(const Command& command) {
  std::string line = "usage: arbo";
  if (!command.name.empty()) line += " " + command.name;
  if (!command.operands.empty()) line += " " + command.operands;
  for (const Flag& f : command.flags) line += " [" + Synopsis(f) + "]";
  return line;
}

std::string HelpText(const Command& command) {
  std::string text = UsageLine(command) + "\n" + command.summary + "\n";
  // Starting from the help row's own 10 characters and growing to the longest synopsis keeps width
  // - left.size() from wrapping below zero. At width 10, "--port N" (8) gets 4 spaces.
  size_t width = std::string("-h, --help").size();
  for (const Flag& f : command.flags) width = std::max(width, Synopsis(f).size());
  auto row = [&](const std::string& left, const std::string& help) {
    text += "  " + left + std::string(width - left.size() + 2, ' ') + help + "\n";
  };
  for (const Flag& f : command.flags) row(Synopsis(f), f.help);
  row("-h, --help", "print this help");
  if (!command.notes.empty()) text += command.notes;
  return text;
}

}  // namespace Arbo
