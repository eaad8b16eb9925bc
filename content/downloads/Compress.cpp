/*
 * Maps package names to their compressed names and back by the trailing extension, and fills in a
 * default output name before handing the packing or unpacking to CryptUtils, whose result is
 * returned unchanged.
 */
#include "content/downloads/Compress.h"

#include "framework/files/CryptUtils.h"

bool Compress::IsCompressFile(const std::string& file_name) {
  // The strict > keeps a name that is nothing but the extension plain: ".7z" gives false and
  // "a.7z" true, so stripping cannot produce an empty name.
  return file_name.size() > EXTENSION.size() &&
         file_name.compare(file_name.size() - EXTENSION.size(), EXTENSION.size(), EXTENSION) == 0;
}

// Appends without looking at the name, so "a.7z" becomes "a.7z.7z".
std::string Compress::GetCompressFileName(const std::string& file_name) { return file_name + EXTENSION; }

std::string Compress::GetDefaultFileName(const std::string& compress_file_name) {
  if (!IsCompressFile(compress_file_name)) return compress_file_name;
  return compress_file_name.substr(0, compress_file_name.size() - EXTENSION.size());
}

bool Compress::DecompressFile(const std::string& in_file, const std::string& out_file, uint64_t maxLength) {
  return DecompressFileLZMA(in_file, out_file.empty() ? GetDefaultFileName(in_file) : out_file, maxLength);
}

bool Compress::DecompressFileLZMA(const std::string& inFile, const std::string& outFile, uint64_t maxLength) {
  return CryptUtils::DecompressFileLZMA(inFile, outFile, maxLength);
}

bool Compress::CompressFile(const std::string& in_file, const std::string& out_file) {
  return CompressFileLZMA(in_file, out_file.empty() ? GetCompressFileName(in_file) : out_file);
}

bool Compress::CompressFileLZMA(const std::string& inFile, const std::string& outFile) {
  return CryptUtils::CompressFileLZMA(inFile, outFile);
}

bool Compress::CompressDirectory(const std::string&, const std::string&) { return false; }
