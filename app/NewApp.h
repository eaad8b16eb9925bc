#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"

namespace Arbo {

// A file embedded at build time (cmake/EmbedFiles.cmake).
struct EmbeddedFile {
  std::string_view path;  // relative, "/" between folders
  std::string_view bytes;
};

// The files of app/template, in path order: what "arbo new" writes.
const std::vector<EmbeddedFile>& NewAppTemplate();

// "arbo new DIR": writes the template into DIR, which must be absent or an empty
// folder, and packs its main content as "arbo pack" does. args follow "new";
// answers the exit code: 0 written, 1 writing or packing failed (what was written
// is removed again), 2 bad arguments (with error set) or DIR in the way (the
// reason on errors; nothing is written).
Command NewAppCommand();
int RunNewApp(const std::vector<std::string>& args, std::string& error, std::FILE* errors);

}  // namespace Arbo
