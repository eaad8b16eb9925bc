/*
 * Dispatches the arbo command line through one table, kCommands, which pairs each command's name
 * with its flag table and its run function. RunArbo settles the top-level cases first, then finds
 * the entry, answers a help request from its spec and otherwise runs it. Exit code 2 together with
 * a filled error string is the signal to print the usage line; a command that has reported its own
 * failure leaves the string empty.
 */
#include "app/Commands.h"

#include <algorithm>

#include "app/CommandLine.h"
#include "app/FolderServer.h"
#include "app/NewApp.h"
#include "app/Pack.h"
#include "app/Runner.h"

#ifndef ARBO_VERSION
// Used only when the build defines no version.
#define ARBO_VERSION "0.0.0"
#endif

namespace Arbo {
namespace {

int RunRun(const std::vector<std::string>& args, std::string& error, std::FILE* out, std::FILE* errors) {
  RunOptions options;
  // Set before ParseArgs, so that a flag can still override it.
  options.realtime = true;  // as the app runs on a device; --fast steps on the virtual clock
  if (!Runner::ParseArgs(args, options, error)) return 2;
  options.out = out;
  options.errors = errors;
  // As Runner::Run, but a start error goes to the caller's stream.
  Runner runner(std::move(options));
  // Kept apart from error: a start failure also answers 2, and filling error would make RunArbo
  // print it again with a usage line.
  std::string why;
  if (!runner.Start(why)) {
    std::fprintf(errors, "arbo: %s\n", why.c_str());
    return 2;
  }
  while (runner.Step()) {
  }
  return runner.Finish();
}

Command RunSpec() {
  // Static, so that anything the returned spec's setters refer to outlives this call. The spec
  // serves for help and usage; RunRun parses into its own options.
  static RunOptions unused;
  return Runner::CommandSpec(unused);
}

struct Entry {
  const char* name;
  Command (*spec)();
  // Answers the exit code; 2 with error set for a bad argument. Other errors go to errors.
  int (*run)(const std::vector<std::string>& args, std::string& error, std::FILE* out, std::FILE* errors);
};

// The order here is the order in the help. The lambdas capture nothing, which lets them convert to
// plain function pointers; ServeCommand needs one because a function pointer cannot carry its
// default argument.
const Entry kCommands[] = {
    {"run", RunSpec, RunRun},
    {"pack", [] { return PackCommand(); },
     [](const std::vector<std::string>& args, std::string& error, std::FILE*, std::FILE*) { return RunPack(args, error); }},
    {"serve", [] { return ServeCommand(); },
     [](const std::vector<std::string>& args, std::string& error, std::FILE*, std::FILE*) { return RunServe(args, error); }},
    {"new", NewAppCommand,
     [](const std::vector<std::string>& args, std::string& error, std::FILE*, std::FILE* errors) {
       return RunNewApp(args, error, errors);
     }},
};

Command TopCommand() {
  std::vector<Command> commands;
  // The width must be known before any row is padded, hence two passes. "serve DIR" counts 5 + 1 +
  // 3 = 9.
  size_t width = 0;
  for (const Entry& e : kCommands) {
    commands.push_back(e.spec());
    width = std::max(width, commands.back().name.size() + 1 + commands.back().operands.size());
  }
  std::string notes = "commands:\n";
  for (const Command& c : commands) {
    const std::string left = c.name + " " + c.operands;
    notes += "  " + left + std::string(width - left.size() + 2, ' ') + c.summary + "\n";
  }
  notes += "\"arbo COMMAND --help\" lists a command's flags.\n";
  // --version has no setter because RunArbo handles it itself; it is listed here for the help
  // text.
  return Command{"",
                 "COMMAND [ARGS...]",
                 "Writes, runs, packs and serves apps of the container.",
                 {{"--version", ArgKind::None, "", "", "print the version", nullptr}},
                 notes};
}

void Print(std::FILE* stream, const std::string& text) { std::fputs(text.c_str(), stream); }

}  // namespace

std::string ArboHelpText() { return HelpText(TopCommand()); }

int RunArbo(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const Command top = TopCommand();
  if (args.empty()) {
    Print(err, "arbo: missing COMMAND\n" + UsageLine(top) + "\n");
    return 2;
  }
  if (args[0] == "-h" || args[0] == "--help") {
    Print(out, HelpText(top));
    return 0;
  }
  if (args[0] == "--version") {
    Print(out, std::string("arbo ") + ARBO_VERSION + "\n");
    return 0;
  }
  for (const Entry& e : kCommands) {
    if (args[0] != e.name) continue;
    const Command command = e.spec();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Checked before the command runs, so "arbo serve --help" prints help instead of complaining
    // about the missing folder.
    if (WantsHelp(command, rest)) {
      Print(out, HelpText(command));
      return 0;
    }
    std::string error;
    const int code = e.run(rest, error, out, err);
    if (code == 2 && !error.empty()) Print(err, "arbo " + command.name + ": " + error + "\n" + UsageLine(command) + "\n");
    return code;
  }
  Print(err, "arbo: unknown command '" + args[0] + "'\n" + UsageLine(top) + "\n");
  return 2;
}

}  // namespace Arbo
