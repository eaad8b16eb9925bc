// Runs one streaming operation on a file and prints the peak resident memory
// of this process in KiB (VmHWM: the peak of this program alone, which the
// rusage of a spawned child is not, as it starts from its parent's):
//   arbo_peak_memory md5|crc32|lzma-decode IN [OUT]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "framework/files/CryptUtils.h"

int main(int argc, char** argv) {
  struct Operation {
    const char* name;
    std::function<bool(const std::string& in, const std::string& out)> run;
  };
  const Operation operations[] = {
      {"md5", [](const std::string& in, const std::string&) { return CryptUtils::Md5FromFile(in).has_value(); }},
      {"crc32", [](const std::string& in, const std::string&) { return CryptUtils::CRC32FromFile(in).has_value(); }},
      {"lzma-decode",
       [](const std::string& in, const std::string& out) { return CryptUtils::DecompressFileLZMA(in, out); }},
  };
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s md5|crc32|lzma-decode IN [OUT]\n", argv[0]);
    return 2;
  }
  for (const auto& op : operations) {
    if (std::strcmp(op.name, argv[1]) != 0) continue;
    if (!op.run(argv[2], argc > 3 ? argv[3] : "")) return 1;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) std::printf("%ld\n", std::strtol(line.c_str() + 6, nullptr, 10));
    return 0;
  }
  std::fprintf(stderr, "unknown operation %s\n", argv[1]);
  return 2;
}
