/*
 * Turns a file name or a text into a JSON value, with failures answered as none instead of
 * exceptions. ReadText fetches the bytes, ParseJson makes the value, and the Parse template in the
 * header then fills the record and sends its own failures through LogFailure too.
 */
#include "content/paths/SimpleJsonReader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

std::optional<std::string> SimpleJsonReader::ReadText(const std::string& file_name) {
  if (file_name.empty()) return std::nullopt;
  std::error_code ec;
  // The error_code form does not throw: a check that fails counts as a missing file and stays
  // silent.
  if (!fs::exists(file_name, ec)) return std::nullopt;
  if (fs::is_directory(file_name, ec)) {
    Engine::Log::Error("SimpleJsonReader.ReadFromFile: " + file_name + " is a folder");
    return std::nullopt;
  }
  std::ifstream in(file_name, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A failed open sets failbit without eofbit and is logged here. An empty file passes as an empty
  // text, which ParseJson answers with none.
  if (!in && !in.eof()) {
    Engine::Log::Error("SimpleJsonReader.ReadFromFile: cannot read " + file_name);
    return std::nullopt;
  }
  return text;
}

std::optional<JsonRecord::Json> SimpleJsonReader::ParseJson(const std::string& str, const std::string& where) {
  if (str.empty()) return std::nullopt;
  try {
    // A UTF-8 byte-order mark is skipped; malformed UTF-8 inside strings throws.
    return JsonRecord::Parse(str);
  } catch (const std::exception& e) {
    LogFailure(e, where);
    return std::nullopt;
  }
}

void SimpleJsonReader::LogFailure(const std::exception& e, const std::string& where) {
  // The message can carry a name or a token of the text read.
  Engine::Log::Error(Engine::Log::Quote(e.what()) + "\n  at " + where);
}
