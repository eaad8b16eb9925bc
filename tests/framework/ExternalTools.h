#pragma once
// Runs the outside tools (md5sum, xz, zip, unzip, openssl, gzip) that our
// formats must agree with.
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace ArboTest {

struct ToolRun {
  int status = -1;  // exit status, -1 when the shell did not run
  std::string output;  // standard output
};

inline ToolRun RunTool(const std::string& command) {
  ToolRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

inline std::string Quote(const std::filesystem::path& path) {
  std::string out = "'";
  for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string LowerHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

// Deterministic bytes: random ones, or a text-like mix that compresses.
inline std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (auto& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

inline std::string WordText(size_t size, uint32_t seed) {
  static const char* kWords[] = {"apple ", "river ", "stone ", "cloud ", "tiger ", "lantern ", "moss ", "\n", "42 "};
  std::mt19937 rng(seed);
  std::string out;
  while (out.size() < size) out += kWords[rng() % (sizeof kWords / sizeof *kWords)];
  out.resize(size);
  return out;
}

}  // namespace ArboTest
