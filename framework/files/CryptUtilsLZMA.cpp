// LZMA files: 5 coder-property bytes, the unpacked length, the raw LZMA stream.
#include <lzma.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "framework/files/CryptUtils.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kPropertiesSize = 5;
// 5 + 8 = 13 bytes; the stream starts at offset 13.
constexpr size_t kHeaderSize = kPropertiesSize + 8;
constexpr uint32_t kDictionarySize = 1u << 22;
// The 4 MiB dictionary is stored as 00 00 40 00 after the 5D, so a file starts 5D 00 00 40, which
// reads as 0x4000005D. An 8 MiB dictionary would give 0x8000005D and not match.
constexpr uint32_t kSignature = 0x4000005D;  // properties 0x5D and the 4 MiB dictionary
constexpr int64_t kUnknownLength = -1;
constexpr size_t kBufferSize = 64 << 10;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Frees only what the coder allocated inside the stream; the lzma_stream itself is a local
// variable of the caller.
struct StreamEnd {
  void operator()(lzma_stream* s) const { lzma_end(s); }
};

std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + " (" + std::strerror(errno) + ")";
}

// A file beside the target that becomes the target only when it is complete.
class TempOutput {
 public:
  explicit TempOutput(const std::string& target) : mTarget(target) {
    // The process id keeps processes apart and the counter keeps jobs within one process apart, so
    // two jobs with the same target never share a temporary file. The name extends the target's,
    // which keeps both in one folder and makes the final rename a plain replacement.
    static std::atomic<unsigned> counter{0};
    mPath = target + ".tmp" + Engine::Format::Int(::getpid()) + "_" + Engine::Format::UInt(counter++);
  }
  // Runs on every early return of the callers: the file is closed first, then removed unless
  // Commit got through. A failed removal is ignored.
  ~TempOutput() {
    mFile.reset();
    if (!mCommitted) {
      std::error_code ec;
      fs::remove(mPath, ec);
    }
  }
  bool Open(std::string& error) {
    mFile.reset(std::fopen(mPath.c_str(), "wb"));
    if (!mFile) error = Reason("cannot create", mPath);
    return mFile != nullptr;
  }
  // A size of 0 succeeds without a write; Pump asks for that when the stream ends just after a
  // full buffer was flushed.
  bool Write(const void* data, size_t size, std::string& error) {
    if (size && std::fwrite(data, 1, size, mFile.get()) != size) {
      error = Reason("cannot write", mPath);
      return false;
    }
    return true;
  }
  std::FILE* Get() const { return mFile.get(); }
  bool Commit(std::string& error) {
    // Buffered data may fail to reach the disk as late as here, so both results count before the
    // rename. release() gives up ownership, so the destructor does not close the file twice; if
    // the flush fails, the file stays owned and the destructor closes it.
    if (std::fflush(mFile.get()) != 0 || std::fclose(mFile.release()) != 0) {
      error = Reason("cannot write", mPath);
      return false;
    }
    std::error_code ec;
    fs::rename(mPath, mTarget, ec);
    if (ec) {
      error = "cannot replace " + mTarget + " (" + ec.message() + ")";
      return false;
    }
    mCommitted = true;
    return true;
  }

 private:
  std::string mTarget, mPath;
  FilePtr mFile;
  bool mCommitted = false;
};

// Shifts make the byte order independent of the machine: 300 (0x12C) is stored as 2C 01 and six
// zero bytes.
void PutLength(uint8_t* out, int64_t length) {
  auto v = static_cast<uint64_t>(length);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Starts at the most significant byte, the last one stored. Eight FF bytes give -1, the unknown
// length.
int64_t GetLength(const uint8_t* in) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | in[i];
  return static_cast<int64_t>(v);
}

// Room left for the output: the free space of its folder, or less when the caller says so.
uint64_t OutputBound(const std::string& outFile, uint64_t maxLength) {
  fs::path folder = fs::path(outFile).parent_path();
  std::error_code ec;
  fs::space_info space = fs::space(folder.empty() ? fs::path(".") : folder, ec);
  // When the free space can't be read, only maxLength bounds the output. With 80 bytes free and a
  // maxLength of 100 the bound is 80; with a maxLength of 50 it is 50.
  uint64_t bound = ec ? UINT64_MAX : space.available;
  return maxLength && maxLength < bound ? maxLength : bound;
}

// Runs lzma_code over every byte of in, writing what it gives to out, until the
// stream ends; the bytes written are counted and held to limit.
bool Pump(lzma_stream& strm, std::FILE* in, TempOutput& out, uint64_t limit, uint64_t& written,
          const std::string& inFile, std::string& error) {
  std::unique_ptr<uint8_t[]> inBuf(new uint8_t[kBufferSize]), outBuf(new uint8_t[kBufferSize]);
  lzma_action action = LZMA_RUN;
  strm.next_out = outBuf.get();
  strm.avail_out = kBufferSize;
  for (;;) {
    // Input is refilled only when the coder has used it up, which also makes the first pass read.
    // After the end of the file the action stays LZMA_FINISH, as liblzma demands. A file of
    // exactly 64 KiB needs a second read, which gives 0 bytes and the end.
    if (strm.avail_in == 0 && action == LZMA_RUN) {
      strm.next_in = inBuf.get();
      strm.avail_in = std::fread(inBuf.get(), 1, kBufferSize, in);
      if (std::ferror(in)) {
        error = Reason("cannot read", inFile);
        return false;
      }
      if (std::feof(in)) action = LZMA_FINISH;
    }
    lzma_ret ret = lzma_code(&strm, action);
    // Counts what is in the output buffer but not yet in written. The difference below can't wrap,
    // because each flush passed the same test first: with a limit of 100000 and 65536 written, up
    // to 34464 more bytes pass.
    size_t have = kBufferSize - strm.avail_out;
    // Past the limit is the fault, whatever the decoder made of what follows: a
    // dictionary held to the limit cannot reach further back.
    if (have > limit - written) {
      error = "unpacked data exceed " + Engine::Format::UInt(limit) + " bytes";
      return false;
    }
    // Flushes only a full buffer or the last one, which also guarantees that the coder has output
    // space on the next call.
    if (strm.avail_out == 0 || ret == LZMA_STREAM_END) {
      if (!out.Write(outBuf.get(), have, error)) return false;
      written += have;
      strm.next_out = outBuf.get();
      strm.avail_out = kBufferSize;
    }
    if (ret == LZMA_STREAM_END) return true;
    if (ret == LZMA_OK) continue;
    switch (ret) {
      // Output space is always there, so a coder that makes no progress lacks input: the file
      // ended before the stream did.
      case LZMA_BUF_ERROR: error = "the stream is cut short"; break;
      case LZMA_DATA_ERROR: error = "the stream is damaged"; break;
      case LZMA_MEM_ERROR: error = "out of memory"; break;
      case LZMA_OPTIONS_ERROR: error = "unsupported coder properties"; break;
      default: error = "coder error " + Engine::Format::Int(ret); break;
    }
    return false;
  }
}

}  // namespace

bool CryptUtils::CompressLZMA(const std::string& inFile, const std::string& outFile, std::string& error) {
  FilePtr in(std::fopen(inFile.c_str(), "rb"));
  if (!in) {
    error = Reason("cannot open", inFile);
    return false;
  }
  lzma_options_lzma options;
  // Fills every field, including those not set below, so it has to come before the overrides.
  lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
  // The codec's classic defaults: lc 3, lp 0, pb 2, 4 MiB, 32 fast bytes, BT4.
  options.dict_size = kDictionarySize;
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  options.nice_len = 32;
  options.mf = LZMA_MF_BT4;
  options.ext_flags = 0;  // no end marker: the header carries the length
  // The extended filter id makes the encoder heed ext_flags; with plain LZMA1 the raw encoder
  // would write an end marker. The second element ends the list.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

  uint8_t header[kHeaderSize] = {};
  // Only for the property bytes, from the same options as the encoder, so header and stream agree:
  // 5D 00 00 40 00.
  lzma_filter props = {LZMA_FILTER_LZMA1, &options};
  if (lzma_properties_encode(&props, header) != LZMA_OK) {
    error = "cannot encode the coder properties";
    return false;
  }
  TempOutput out(outFile);
  if (!out.Open(error)) return false;
  // The length is filled in once the input has been read to its end.
  if (!out.Write(header, kHeaderSize, error)) return false;

  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&strm, filters) != LZMA_OK) {
    error = "cannot start the encoder";
    return false;
  }
  std::unique_ptr<lzma_stream, StreamEnd> guard(&strm);
  uint64_t written = 0;
  // UINT64_MAX lets every size pass, since packing has no output limit.
  if (!Pump(strm, in.get(), out, UINT64_MAX, written, inFile, error)) return false;
  // The encoder has taken all input by now, so total_in is the exact length read, even if the
  // file's size changed after it was opened.
  PutLength(header + kPropertiesSize, static_cast<int64_t>(strm.total_in));
  if (std::fseek(out.Get(), static_cast<long>(kPropertiesSize), SEEK_SET) != 0 ||
      !out.Write(header + kPropertiesSize, 8, error)) {
    // Write sets its own reason; an empty one means that the seek failed.
    if (error.empty()) error = "cannot write the length";
    return false;
  }
  return out.Commit(error);
}

bool CryptUtils::DecompressLZMA(const std::string& inFile, const std::string& outFile, uint64_t maxLength,
                                std::string& error) {
  FilePtr in(std::fopen(inFile.c_str(), "rb"));
  if (!in) {
    error = Reason("cannot open", inFile);
    return false;
  }
  uint8_t header[kHeaderSize];
  if (std::fread(header, 1, kHeaderSize, in.get()) != kHeaderSize) {
    error = inFile + " is shorter than an LZMA header";
    return false;
  }
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  // Allocates the options with malloc, as no allocator is given; the pointer below therefore
  // releases them with free.
  if (lzma_properties_decode(&filters[0], nullptr, header, kPropertiesSize) != LZMA_OK) {
    error = inFile + " has no valid LZMA coder properties";
    return false;
  }
  std::unique_ptr<lzma_options_lzma, decltype(&std::free)> options(static_cast<lzma_options_lzma*>(filters[0].options),
                                                                   std::free);
  int64_t length = GetLength(header + kPropertiesSize);
  // Lets -1 through as the unknown length and refuses everything below it.
  if (length < kUnknownLength) {
    error = inFile + " declares a negative length";
    return false;
  }
  uint64_t bound = OutputBound(outFile, maxLength);
  // The unknown length is tested before the cast, which would turn -1 into the largest 64-bit
  // number and refuse the file.
  if (length != kUnknownLength && static_cast<uint64_t>(length) > bound) {
    error = inFile + " declares " + Engine::Format::Int(length) + " bytes, more than the " +
            Engine::Format::UInt(bound) + " allowed";
    return false;
  }
  // No match reaches further back than the output is long: the declared length, or
  // the bound on the output when the length is unknown (the header's dictionary size
  // alone could ask for 4 GiB).
  const uint64_t longest = length == kUnknownLength ? bound : static_cast<uint64_t>(length);
  // A header asking for 4 MiB with a length of 10000 gets a dictionary of 10000 bytes; with a
  // length of 100 it gets liblzma's minimum of 4096. The size is only ever lowered, so the cast to
  // 32 bits loses nothing.
  const uint64_t needed = std::max<uint64_t>(longest, LZMA_DICT_SIZE_MIN);
  if (options->dict_size > needed) options->dict_size = static_cast<uint32_t>(needed);
  // The extended id lets the decoder take the length from the options; plain LZMA1 would need an
  // end marker in the stream. UINT64_MAX stands for an unknown length.
  filters[0].id = LZMA_FILTER_LZMA1EXT;
  lzma_set_ext_size(*options, length == kUnknownLength ? UINT64_MAX : static_cast<uint64_t>(length));
  // Decoding stops at the declared length whatever follows it, end marker or not.
  options->ext_flags = 0;

  TempOutput out(outFile);
  if (!out.Open(error)) return false;
  // With a length of 0 no decoder is started: whatever follows the header is ignored and an empty
  // file is committed.
  if (length != 0) {
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&strm, filters) != LZMA_OK) {
      error = "cannot start the decoder for " + inFile;
      return false;
    }
    std::unique_ptr<lzma_stream, StreamEnd> guard(&strm);
    uint64_t limit = length == kUnknownLength ? bound : static_cast<uint64_t>(length);
    uint64_t written = 0;
    if (!Pump(strm, in.get(), out, limit, written, inFile, error)) {
      error = inFile + ": " + error;
      return false;
    }
  }
  return out.Commit(error);
}

bool CryptUtils::CompressFileLZMA(const std::string& inFile, const std::string& outFile) {
  std::string error;
  if (CompressLZMA(inFile, outFile, error)) return true;
  Engine::Log::Error("CryptUtils.CompressFileLZMA: " + error);
  return false;
}

bool CryptUtils::DecompressFileLZMA(const std::string& inFile, const std::string& outFile, uint64_t maxLength) {
  std::string error;
  if (DecompressLZMA(inFile, outFile, maxLength, error)) return true;
  Engine::Log::Error("CryptUtils.DecompressFileLZMA: " + error);
  return false;
}

bool CryptUtils::IsLZMACompressFile(const std::string& filePath) {
  FilePtr in(std::fopen(filePath.c_str(), "rb"));
  if (!in) {
    Engine::Log::Error("CryptUtils.IsLZMACompressFile: " + Reason("cannot open", filePath));
    return false;
  }
  // The zeros stand in for bytes a short file lacks. A file under four bytes can't match, as the
  // fourth must be 0x40.
  uint8_t head[4] = {0, 0, 0, 0};
  (void)std::fread(head, 1, sizeof head, in.get());
  // The last byte is widened first, because shifting 0x80 or more by 24 bits would overflow a
  // signed int.
  uint32_t word = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
  return word == kSignature;
}
