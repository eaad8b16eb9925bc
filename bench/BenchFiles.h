#pragma once
// Shared by the file benchmarks: one temporary folder per run (removed at
// exit), file sizes scaled by the environment variable ARBO_BENCH_FILE_SCALE
// (default 1; 0.0625 gives a quick run), and data written in chunks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace ArboBench {

inline double FileScale() {
  const char* s = std::getenv("ARBO_BENCH_FILE_SCALE");
  double v = s ? std::atof(s) : 1.0;
  return v > 0 ? v : 1.0;
}

inline uint64_t ScaledMiB(double mib) {
  double bytes = mib * FileScale() * 1024 * 1024;
  return bytes < 4096 ? 4096 : static_cast<uint64_t>(bytes);
}

inline int ScaledCount(int count) {
  int n = static_cast<int>(count * FileScale());
  return n < 10 ? 10 : n;
}

inline const std::filesystem::path& BenchDir() {
  struct Dir {
    std::filesystem::path path;
    Dir() {
      std::string tmpl = (std::filesystem::temp_directory_path() / "arbo-bench-XXXXXX").string();
      if (char* made = mkdtemp(tmpl.data())) path = made;
    }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static Dir dir;
  return dir.path;
}

// Fills a file with size bytes: random ones, or a text-like mix (words with
// random runs between them) that compresses about as packages do.
inline void WriteData(const std::filesystem::path& path, uint64_t size, uint64_t seed, bool textLike) {
  static const char* kWords[] = {"actor ", "button ", "canvas ", "sprite ", "texture ", "\n", "0.5 ", "{\"id\": ", "}, "};
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  std::vector<char> chunk;
  for (uint64_t done = 0; done < size;) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      uint64_t r = next();
      if (!textLike || r % 16 == 0) {
        for (int k = 0; k < 8; ++k) chunk.push_back(static_cast<char>(next() >> 24));
      } else {
        const char* w = kWords[r % (sizeof kWords / sizeof *kWords)];
        chunk.insert(chunk.end(), w, w + std::char_traits<char>::length(w));
      }
    }
    uint64_t n = std::min<uint64_t>(chunk.size(), size - done);
    std::fwrite(chunk.data(), 1, n, f);
    done += n;
  }
  std::fclose(f);
}

inline std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace ArboBench
