/*
 * Turns the words after "pack" into one call of PackContent and an exit code. The arguments are
 * read first, and only for the time of the packing is the log printed: info lines to stdout, the
 * others to stderr.
 */
#include "app/Pack.h"

#include <cstdio>

#include "content/packages/ContentPacker.h"
#include "engine/core/Log.h"

namespace Arbo {

// The callback keeps the pointer, so a given list must live until the flags are parsed. Null suits
// a caller that wants just the description.
Command PackCommand(std::string* list) {
  return Command{"pack", "SRC OUT", "Packs the content tree SRC into the content folder OUT.",
                 {{"--list", ArgKind::Text, "FILE", "a file", "the packing list (SRC/pack.json by default)",
                   [list](const std::string& v, double, std::string&) {
                     if (list) *list = v;
                     return true;
                   }}},
                 ""};
}

int RunPack(const std::vector<std::string>& args, std::string& error) {
  std::vector<std::string> folders;
  std::string list;
  if (!ParseFlags(PackCommand(&list), args, folders, error)) return 2;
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
