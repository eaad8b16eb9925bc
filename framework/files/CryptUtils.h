#pragma once
// Digests, checksums, LZMA files and two text ciphers. MD5 and LZMA work can
// also run on a worker thread; a polling object in the current scene hands the
// end of each job back on the main thread.
//
// Failures never throw: an operation that can fail logs one error line
// ("CryptUtils.<operation>: <reason>") and answers none or false.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/EnumNames.h"
#include "engine/core/PerRun.h"
#include "framework/helpers/TextEncoding.h"

class CryptUtils {
 public:
  enum class EncryptType : int { C = 1, T = 2, N = 3 };
  friend constexpr auto EnumNamesOf(EncryptType) {
    using enum EncryptType;
    return Engine::EnumTable<EncryptType>({{C, "C"}, {T, "T"}, {N, "N"}});
  }

  // End of an asynchronous job: the digest (MD5 jobs; empty when the job
  // failed) or the caller's key (LZMA jobs), and whether the work succeeded.
  using OnFinishedDelegate = std::function<void(const std::string& result, bool succeeded)>;

  // Polling components of the jobs (framework/files/CryptUtilsJobs.h).
  class MD5Thread;
  class LZMAThread;

  // Digest of the newest MD5 job that succeeded. Each job hands its own digest
  // to its callback; this only mirrors the newest one, set on the main thread.
  static inline Engine::PerRun<std::string> lastMd5Value;
  // The standard CRC-32 table of the reflected polynomial 0xEDB88320.
  static const std::array<uint32_t, 256> crcTable;

  // ---- digests: 32 upper-case hexadecimal digits
  static std::string Md5(std::span<const uint8_t> bytes);
  static std::string Md5(const std::string& text);  // UTF-8 bytes
  static std::string Md5(const std::string& text, TextEncoding encoding);
  // The file is streamed, not read whole.
  static std::optional<std::string> Md5FromFile(const std::string& filePath);

  // ---- CRC-32 as a signed number with the same bits; empty data gives 0
  static int32_t CRC32(std::span<const uint8_t> bytes);
  static int32_t CRC32(const std::string& text);
  static int32_t CRC32(const std::string& text, TextEncoding encoding);
  static std::optional<int32_t> CRC32FromFile(const std::string& filePath);
  // Base64 of the CRC's four bytes, least significant first ("AAAAAA==" for empty data).
  static std::string CRC32Base64(std::span<const uint8_t> bytes);
  static std::string CRC32Base64(const std::string& text);
  static std::string CRC32Base64(const std::string& text, TextEncoding encoding);
  static std::optional<std::string> CRC32Base64FromFile(const std::string& filePath);

  // ---- asynchronous MD5 ("__MD5Thread__"); jobs may overlap
  static void Md5Asyn(std::vector<uint8_t> bytes, OnFinishedDelegate onfinished);
  // The worker streams the file itself; the calling thread reads nothing.
  static void Md5FromFileAsyn(const std::string& filePath, OnFinishedDelegate onfinished);

  // ---- LZMA files: 5 coder-property bytes, the unpacked length (signed 64-bit,
  // little-endian; -1 for unknown), the LZMA stream
  // Writes lc 3, lp 0, pb 2, a 4 MiB dictionary, the length and no end marker.
  static bool CompressFileLZMA(const std::string& inFile, const std::string& outFile);
  // Checks the header before touching the output and refuses a length above
  // maxLength (when not 0) or the free space of the output's folder. Decodes
  // into a temporary file renamed to outFile at the end, so a failure leaves
  // outFile as it was. Streams with unknown length need their end marker.
  static bool DecompressFileLZMA(const std::string& inFile, const std::string& outFile, uint64_t maxLength = 0);
  // True when the first four bytes (missing ones count as 0), read as a
  // little-endian word, are 0x4000005D.
  static bool IsLZMACompressFile(const std::string& filePath);
  // Jobs on "__LZMAThread__"; the callback gets the key.
  static void CompressFileLZMAAsyn(const std::string& inFile, const std::string& outFile, const std::string& key,
                                   OnFinishedDelegate onFinished);
  static void DecompressFileLZMAAsyn(const std::string& inFile, const std::string& outFile, const std::string& key,
                                     OnFinishedDelegate onFinished);

  // ---- string ciphers: results and inputs are Base64 without line breaks.
  // C: TripleDES (16- or 24-byte key, 8-byte vector), T: AES (16-, 24- or
  // 32-byte key, 16-byte vector), both CBC with PKCS7 after a byte mask;
  // N: the content unchanged; any other value: an empty text.
  static std::optional<std::string> Encrypt(const std::string& content, const std::string& pw, const std::string& iv,
                                            EncryptType type);
  static std::optional<std::string> Decrypt(const std::string& content, const std::string& pw, const std::string& iv,
                                            EncryptType type);
  // The type as a member name ("C", "T", "N", exact case) or its decimal value.
  static std::optional<std::string> Encrypt(const std::string& content, const std::string& pw, const std::string& iv,
                                            const std::string& encryptType);
  static std::optional<std::string> Decrypt(const std::string& content, const std::string& pw, const std::string& iv,
                                            const std::string& decryptType);

 private:
  // The work itself, silent, for the main thread and the workers alike: none
  // or false with the reason in error.
  static std::optional<std::string> Md5OfFile(const std::string& filePath, std::string& error);
  static bool CompressLZMA(const std::string& inFile, const std::string& outFile, std::string& error);
  static bool DecompressLZMA(const std::string& inFile, const std::string& outFile, uint64_t maxLength,
                             std::string& error);
  static void StartLZMAJob(const std::string& inFile, const std::string& outFile, const std::string& key,
                           OnFinishedDelegate onFinished, bool compress);
  static std::optional<EncryptType> ParseType(const std::string& text, const char* operation);
};
