#pragma once
#include <string>
#include <vector>

namespace Arbo {

// "arbo pack SRC OUT [--list FILE]": builds a game's content folder
// (content/packages/ContentPacker.h). args follow "pack"; answers the exit code:
// 0 packed, 1 packing failed, 2 bad arguments (with error set).
int RunPack(const std::vector<std::string>& args, std::string& error);

}  // namespace Arbo
