#pragma once
#include <functional>
#include <string>
#include <vector>

namespace Arbo {

// What a flag takes after its name. Count: an integer from 0; Number: a finite
// number from 0; Port: an integer from 0 to 65535.
enum class ArgKind { None, Text, Count, Number, Port };

struct Flag {
  std::string name;   // "--frames"
  ArgKind kind;
  std::string value;  // the value's name in the usage line ("N")
  std::string what;   // the value in an error ("a count")
  std::string help;
  // Takes the value (text as given, number for the numeric kinds); false with the reason.
  std::function<bool(const std::string& text, double number, std::string& error)> set;
};

// One command's usage: the table drives both the parsing and the help text.
struct Command {
  std::string name;      // "run"; empty for arbo itself
  std::string operands;  // "APPDIR"
  std::string summary;
  std::vector<Flag> flags;
  std::string notes;     // printed after the flags by --help
};

// Applies args' flags through their setters and collects the rest as operands;
// false with the reason on an unknown flag, a missing or a bad value.
bool ParseFlags(const Command& command, const std::vector<std::string>& args, std::vector<std::string>& operands,
                std::string& error);
// True when -h or --help stands where a flag may (not as a flag's value).
bool WantsHelp(const Command& command, const std::vector<std::string>& args);
// "usage: arbo run APPDIR [--data DIR] ...", one line.
std::string UsageLine(const Command& command);
// The usage line, the summary, each flag with its help, and the notes.
std::string HelpText(const Command& command);

}  // namespace Arbo
