#include <cstdio>
#include <string>
#include <vector>

#include "app/Runner.h"

static int Usage() {
  std::fprintf(stderr,
               "usage: arbo run APPDIR [--data DIR] [--frames N] [--seconds S] [--realtime] [--quiet]\n"
               "                       [--script FILE] [--at \"FRAME EVENT ...\"]\n"
               "  events: native TEXT | message OBJECT METHOD [ARG] | key CODE|escape|menu |\n"
               "          background | foreground | focus true|false | quit\n");
  return 2;
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  if (args[0] == "run") {
    Arbo::RunOptions options;
    std::string error;
    if (!Arbo::Runner::ParseArgs({args.begin() + 1, args.end()}, options, error)) {
      std::fprintf(stderr, "arbo run: %s\n", error.c_str());
      return Usage();
    }
    return Arbo::Runner(std::move(options)).Run();
  }
  std::fprintf(stderr, "arbo: unknown command '%s'\n", args[0].c_str());
  return Usage();
}
