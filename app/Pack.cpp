#include "app/Pack.h"

#include <cstdio>

#include "content/packages/ContentPacker.h"
#include "engine/core/Log.h"

namespace Arbo {

int RunPack(const std::vector<std::string>& args, std::string& error) {
  std::vector<std::string> folders;
  std::string list;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--list") {
      if (i + 1 == args.size()) {
        error = "--list needs a file";
        return 2;
      }
      list = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      error = "unknown option " + args[i];
      return 2;
    } else {
      folders.push_back(args[i]);
    }
  }
  if (folders.size() != 2) {
    error = "expected SRC and OUT";
    return 2;
  }
  const int subscription = Engine::Log::Subscribe([](const Engine::LogEntry& e) {
    std::FILE* stream = e.level == Engine::LogLevel::Info ? stdout : stderr;
    std::fprintf(stream, "[%s] %s\n", Engine::Log::LevelName(e.level), e.message.c_str());
    std::fflush(stream);
  });
  const bool packed = PackContent(folders[0], folders[1], list);
  Engine::Log::Unsubscribe(subscription);
  return packed ? 0 : 1;
}

}  // namespace Arbo
