// LZMA files (5 coder-property bytes, the unpacked length, the stream): the bytes
// as a compressed package unpacked by the content system and by CryptUtils.
#include <cstdint>
#include <string>

#include "content/downloads/Compress.h"
#include "framework/files/CryptUtils.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The bound a caller gives; the free space of the scratch folder would let one
// input write gigabytes.
constexpr uint64_t kMaxLength = uint64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string packed = ArboFuzz::WriteScratch("lzma/package.7z", data, size);
  CryptUtils::IsLZMACompressFile(packed);
  Compress::DecompressFile(packed, "", kMaxLength);
  CryptUtils::DecompressFileLZMA(packed, ArboFuzz::ScratchDir() + "/lzma/out", kMaxLength);
  ArboFuzz::RemoveScratch("lzma");
  return 0;
}
