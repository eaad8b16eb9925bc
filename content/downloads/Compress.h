#pragma once
// Names and unpacks the packages the resource server keeps compressed (the
// LZMA file layout of CryptUtils: 5 coder-property bytes, the unpacked length
// as a signed 64-bit little-endian number, the stream).
#include <cstdint>
#include <string>

class Compress {
 public:
  static inline const std::string EXTENSION = ".7z";

  // Only a trailing ".7z" marks a compressed file: "a.7z.b" is a plain name.
  static bool IsCompressFile(const std::string& file_name);
  static std::string GetCompressFileName(const std::string& file_name);
  // The name without its trailing ".7z"; other names as given.
  static std::string GetDefaultFileName(const std::string& compress_file_name);

  // out_file empty: GetDefaultFileName(in_file). maxLength (when not 0) caps the
  // length the header may declare. False (logged) when the archive is missing
  // or does not unpack; out_file is then left as it was.
  static bool DecompressFile(const std::string& in_file, const std::string& out_file = "", uint64_t maxLength = 0);
  static bool DecompressFileLZMA(const std::string& inFile, const std::string& outFile, uint64_t maxLength = 0);
  // out_file empty: in_file + ".7z".
  static bool CompressFile(const std::string& in_file, const std::string& out_file = "");
  static bool CompressFileLZMA(const std::string& inFile, const std::string& outFile);
  // Folders are not packed: always false.
  static bool CompressDirectory(const std::string& dir, const std::string& outFile);
};
