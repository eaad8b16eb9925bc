#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace Arbo {

// The arbo command line: args after the program name. Help and the version go to
// out, usage errors (with the command's usage line) to err. Answers the exit code:
// 0 for help and the version, 2 for a usage error, else the command's own.
int RunArbo(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The top-level usage: the commands and --version.
std::string ArboHelpText();

}  // namespace Arbo
