#include <cstdio>
#include <string>
#include <vector>

#include "app/FolderServer.h"
#include "app/Pack.h"
#include "app/Runner.h"

static int Usage() {
  std::fprintf(stderr,
               "usage: arbo run APPDIR [--data DIR] [--frames N] [--seconds S] [--realtime] [--quiet]\n"
               "                       [--script FILE] [--at \"FRAME EVENT ...\"] [--server URL]\n"
               "  --server: the catalogue server's base URL (as \"arbo serve\" prints it), in place of\n"
               "            the app's own; the catalogue is asked at URL/summary?p=...\n"
               "  events: native TEXT | message OBJECT METHOD [ARG] | key CODE|escape|menu |\n"
               "          background | foreground | focus true|false | quit | tap X Y | click X Y\n"
               "       arbo pack SRC OUT [--list FILE]   (FILE: SRC/pack.json by default)\n"
               "       arbo serve DIR [--port N]         (N: 0, a free port, by default)\n");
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
  if (args[0] == "pack") {
    std::string error;
    int code = Arbo::RunPack({args.begin() + 1, args.end()}, error);
    if (code == 2) {
      std::fprintf(stderr, "arbo pack: %s\n", error.c_str());
      return Usage();
    }
    return code;
  }
  if (args[0] == "serve") {
    std::string error;
    int code = Arbo::RunServe({args.begin() + 1, args.end()}, error);
    if (code == 2) {
      std::fprintf(stderr, "arbo serve: %s\n", error.c_str());
      return Usage();
    }
    return code;
  }
  std::fprintf(stderr, "arbo: unknown command '%s'\n", args[0].c_str());
  return Usage();
}
