#include "app/NewApp.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "content/packages/ContentPacker.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace Arbo {
namespace {

// The template's main content sources, and where their packed form ships.
constexpr const char* kContentSource = "content-src";
constexpr const char* kShippedContent = "StreamingAssets/AssetBundle/mainapp";
// Stands in the template's pack.sh for the arbo that wrote the app.
constexpr std::string_view kArboMark = "@ARBO@";

// One word for sh, whatever the text holds; quoted only when it needs to be.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789_./+-:,=@%") == std::string::npos;
  if (plain) return text;
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// This program by absolute path, so that pack.sh packs with the arbo that wrote the
// app from any folder; "arbo" (from PATH) where the system does not say.
std::string ThisProgram() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? "arbo" : self.string();
}

std::string WithArbo(std::string_view bytes) {
  std::string text(bytes);
  const std::string arbo = ShellWord(ThisProgram());
  for (size_t at = text.find(kArboMark); at != std::string::npos; at = text.find(kArboMark, at + arbo.size()))
    text.replace(at, kArboMark.size(), arbo);
  return text;
}

bool IsScript(std::string_view path) { return path.size() >= 3 && path.substr(path.size() - 3) == ".sh"; }

// The first folder or file of a relative path.
std::string TopEntry(std::string_view path) { return std::string(path.substr(0, path.find('/'))); }

// Why dir cannot take a new app; empty when it can (absent, or an empty folder).
std::string InTheWay(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(dir, ec);
  // Also a parent that is a file: making the folder then says so.
  if (status.type() == fs::file_type::not_found) return "";
  if (ec) return ec.message();
  if (status.type() != fs::file_type::directory) return "it is there and is not a folder";
  const bool empty = fs::is_empty(dir, ec);
  if (ec) return ec.message();
  return empty ? "" : "the folder is not empty";
}

// Writes a file that must not exist yet ("x": never over a user's file).
bool WriteNew(const fs::path& path, const std::string& bytes, std::string& error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::FILE* file = ec ? nullptr : std::fopen(path.c_str(), "wbx");
  if (!file) {
    error = "cannot write " + path.string() + ": " + (ec ? ec.message() : std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  if (IsScript(path.string())) {
    // Runnable by whoever may read it.
    const fs::perms mode = fs::status(path, ec).permissions();
    fs::perms run = fs::perms::owner_exec;
    if ((mode & fs::perms::group_read) != fs::perms::none) run |= fs::perms::group_exec;
    if ((mode & fs::perms::others_read) != fs::perms::none) run |= fs::perms::others_exec;
    fs::permissions(path, run, fs::perm_options::add, ec);
    if (ec) {
      error = "cannot make " + path.string() + " runnable: " + ec.message();
      return false;
    }
  }
  return true;
}

// The template and its packed content written into dir; false with the reason.
bool WriteApp(const fs::path& dir, std::set<std::string>& made, std::string& error) {
  for (const EmbeddedFile& file : NewAppTemplate()) {
    made.insert(TopEntry(file.path));
    if (!WriteNew(dir / file.path, WithArbo(file.bytes), error)) return false;
  }
  made.insert(TopEntry(kShippedContent));
  // The packer's own lines are for "arbo pack"; only what went wrong shows here.
  std::string packError;
  const int subscription = Engine::Log::Subscribe([&packError](const Engine::LogEntry& e) {
    if (e.level == Engine::LogLevel::Error && packError.empty()) packError = e.message;
  });
  const bool packed = PackContent((dir / kContentSource).string(), (dir / kShippedContent).string());
  Engine::Log::Unsubscribe(subscription);
  if (!packed) error = packError.empty() ? "packing " + (dir / kContentSource).string() + " failed" : packError;
  return packed;
}

}  // namespace

Command NewAppCommand() {
  return Command{"new", "DIR", "Writes the smallest app that runs into DIR (a new or empty folder), its content packed.",
                 {},
                 "DIR/content-src holds the sources of its main content; DIR/pack.sh packs them again\n"
                 "after an edit. docs/getting-started.md goes on from there to a sub-game.\n"};
}

int RunNewApp(const std::vector<std::string>& args, std::string& error, std::FILE* errors) {
  std::vector<std::string> operands;
  if (!ParseFlags(NewAppCommand(), args, operands, error)) return 2;
  if (operands.empty() || operands[0].empty()) {
    error = "missing DIR";
    return 2;
  }
  if (operands.size() > 1) {
    error = "unexpected argument " + operands[1];
    return 2;
  }
  const std::string& name = operands[0];
  const fs::path dir(name);
  auto refuse = [&](const std::string& why) {
    std::fprintf(errors, "arbo new: %s: %s; a new app needs a folder that does not exist or is empty\n", name.c_str(),
                 why.c_str());
    return 2;
  };
  if (const std::string why = InTheWay(dir); !why.empty()) return refuse(why);
  std::error_code ec;
  const bool existed = fs::is_directory(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) return refuse("cannot make the folder: " + ec.message());

  std::set<std::string> made;  // the top-level entries written, to take back
  std::string why;
  if (!WriteApp(dir, made, why)) {
    if (existed) {
      for (const std::string& entry : made) fs::remove_all(dir / entry, ec);
    } else {
      fs::remove_all(dir, ec);
    }
    std::fprintf(errors, "arbo new: %s; nothing was kept\n", why.c_str());
    return 1;
  }
  std::printf("arbo new: wrote the app %s, its main content packed\n", name.c_str());
  std::printf("\"arbo run %s\" runs it; after an edit of %s, \"%s\" packs it again\n", ShellWord(name).c_str(),
              (dir / kContentSource).string().c_str(), ShellWord((dir / "pack.sh").string()).c_str());
  return 0;
}

}  // namespace Arbo
