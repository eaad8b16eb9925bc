#pragma once
#include <string>

namespace Engine {

// The console's one page: the log as it arrives and a box for text to run.
// It speaks to the server through GET /log and POST /run, with the token
// (hex digits only) that it shows.
std::string ConsolePage(const std::string& token);

}  // namespace Engine
