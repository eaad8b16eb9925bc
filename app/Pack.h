#pragma once
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace Arbo {

// "arbo pack SRC OUT [--list FILE]": builds a game's content folder
// (content/packages/ContentPacker.h). args follow "pack"; answers the exit code:
// 0 packed, 1 packing failed, 2 bad arguments (with error set).
// Its flags; --list's value goes to list when list is given.
Command PackCommand(std::string* list = nullptr);
int RunPack(const std::vector<std::string>& args, std::string& error);

}  // namespace Arbo
