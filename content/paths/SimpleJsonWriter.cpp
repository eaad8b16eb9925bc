/*
 * Serializes a JSON value and puts the text on disk. Dump may throw, and WriteToString catches
 * that before WriteText is called, so a record that cannot be written leaves the file untouched.
 * WriteText checks the path, makes the folder and then hands the text to AtomicFile.
 */
#include "content/paths/SimpleJsonWriter.h"

#include <filesystem>
#include <system_error>

#include "engine/storage/AtomicFile.h"
#include "content/paths/Common.h"
#include "content/paths/ContentPath.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;

std::string SimpleJsonWriter::Dump(const JsonRecord::Json& json) {
  // Compact, characters kept as UTF-8 rather than escaped; malformed UTF-8 throws.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
}

bool SimpleJsonWriter::WriteText(const std::string& text, const std::string& file_name) {
  // Checked first, so a refused path creates no folder.
  if (!ContentPath::AllowsWrite("SimpleJsonWriter.WriteToFile", file_name, Common::PATH())) return false;
  std::error_code ec;
  const fs::path folder = fs::path(file_name).parent_path();
  // A bare file name has no parent folder; ec then stays clear and the write goes on.
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec) {
    LogFailure("SimpleJsonWriter.WriteToFile", "cannot create " + folder.string() + ": " + ec.message());
    return false;
  }
  std::string error;
  if (!Engine::AtomicFile::Write(file_name, text, error)) {
    LogFailure("SimpleJsonWriter.WriteToFile", error);
    return false;
  }
  return true;
}

void SimpleJsonWriter::LogFailure(const char* operation, const std::string& message) {
  Engine::Log::Error(std::string(operation) + ": " + message);
}
