/*
 * Computes MD5 and CRC-32 digests of bytes, texts and files, and encrypts or decrypts texts with a
 * CBC cipher whose output travels as Base64. The text digests turn their text into bytes and end
 * in the byte versions; the file digests read in chunks and give none when reading fails.
 * Encryption masks the bytes, runs the cipher and encodes the result, and decryption undoes these
 * steps in reverse order. The file and cipher helpers hand back the reason for a failure as a
 * string, which the public calls log, except Md5OfFile, which leaves it to its caller.
 */
#include "framework/files/CryptUtils.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/WorkerPool.h"

namespace {

// Entry n is n taken through eight steps of the bit-reflected CRC-32, low bit first. For n = 128,
// seven shifts bring the bit down to 1 and the eighth step XORs in the polynomial, so table[128]
// is 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void Fail(const char* operation, const std::string& reason) {
  Engine::Log::Error(std::string("CryptUtils.") + operation + ": " + reason);
}

// Two uppercase digits a byte, high half first, so 0x0A gives "0A" and a 16-byte MD5 digest gives
// 32 characters.
std::string Hex(const uint8_t* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(count * 2, '0');
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  return out;
}

// Only a view: the text must stay alive and unchanged while the span is in use.
std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Feeds a file to consume chunk by chunk; false with the reason when it cannot be read.
template <class Consume>
bool StreamFile(const std::string& path, Consume&& consume, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Small enough to stay in cache between the read and the digest.
  constexpr size_t kChunk = 256 * 1024;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, buffer.get(), kChunk);
    // A signal interrupted the read before it delivered a byte, so the same read is simply tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + path + " (" + std::strerror(errno) + ")";
      ok = false;
      break;
    }
    if (n == 0) break;
    // A read may deliver less than a full chunk, and the next one overwrites the buffer, so
    // consume must take exactly n bytes and be done with them when it returns.
    consume(buffer.get(), static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

// CRC-32 of a file. A large file is split into segments that a few threads
// read and check at once, their CRCs combined in order: reading out of the
// page cache costs about as much as the CRC itself, so one thread alone would
// be far slower than the CRC of bytes already in memory.
std::optional<uLong> FileCrc(const std::string& path, std::string& error) {
  constexpr uint64_t kSegment = 16u << 20;
  constexpr size_t kChunk = 256 * 1024;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // A directory can be opened for reading too, so the type is checked as well: the segments below
  // rest on the size of a regular file.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "cannot open " + path + " (" + (fd < 0 ? std::strerror(errno) : "not a file") + ")";
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  const auto size = static_cast<uint64_t>(st.st_size);
  // Rounded up: 40 MiB gives three segments of 16, 16 and 8 MiB. An empty file gives none, and its
  // CRC stays at the starting value 0.
  const size_t segments = static_cast<size_t>((size + kSegment - 1) / kSegment);
  // At most four threads, and no more than there are segments. hardware_concurrency may answer 0
  // when it does not know, hence the floor of 1.
  const unsigned threads = std::min<unsigned>({4u, std::max(1u, std::thread::hardware_concurrency()),
                                               static_cast<unsigned>(std::max<size_t>(segments, 1))});
  std::vector<uLong> crcs(segments);
  std::atomic<size_t> next{0};
  std::atomic<int> failure{0};  // errno of the first failed read; -1 when the file shrank
  // This thread and the helpers all run this. The counter hands out each segment number once, and
  // a thread writes only the slots it drew, so crcs needs no lock.
  auto work = [&] {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);
    for (size_t s; !failure && (s = next++) < segments;) {
      uint64_t offset = s * kSegment, end = std::min(size, offset + kSegment);
      uLong crc = crc32_z(0, nullptr, 0);
      while (offset < end) {
        // pread takes its own offset, so the threads can share one descriptor without moving a
        // common file position.
        ssize_t n = ::pread(fd, buffer.get(), static_cast<size_t>(std::min<uint64_t>(kChunk, end - offset)),
                            static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes before the segment's end means the file became shorter after fstat.
        // Exchanging only from 0 keeps the first failure; the other threads see it before they
        // draw another segment.
        if (n <= 0) {
          int expected = 0;
          failure.compare_exchange_strong(expected, n < 0 ? errno : -1);
          return;
        }
        crc = crc32_z(crc, buffer.get(), static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
      }
      crcs[s] = crc;
    }
  };
  // Helpers from the pool; one that has not started by the time this thread has
  // taken the last segment is not needed any more.
  std::vector<Engine::JobHandle> helpers;
  for (unsigned i = 1; i < threads; ++i)
    helpers.push_back(Engine::WorkerPool::Shared().Submit(Engine::JobKind::Compute, [&work](std::stop_token) { work(); }));
  // This thread takes segments as well, so the work is completed even if no helper ever starts.
  work();
  // Helpers use fd, crcs and the other locals by reference, so they must all have ended before the
  // file is closed and this function returns.
  for (auto& helper : helpers) {
    helper.Cancel();
    helper.Wait();
  }
  ::close(fd);
  if (failure) {
    error = "cannot read " + path + " (" + (failure > 0 ? std::strerror(failure) : "the file shrank") + ")";
    return std::nullopt;
  }
  uLong crc = crc32_z(0, nullptr, 0);
  // crc32_combine appends a following piece and needs that piece's length, so the segments must go
  // in file order. For 40 MiB the last length is 40 - 2 * 16 = 8 MiB.
  for (size_t s = 0; s < segments; ++s)
    crc = crc32_combine(crc, crcs[s], static_cast<z_off_t>(std::min(kSegment, size - s * kSegment)));
  return crc;
}

// Owns its OpenSSL context and frees it on destruction, so it must not be copied. Call Final once,
// after the last Update.
struct Md5Context {
  Md5Context() : ctx(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx, EVP_md5(), nullptr); }
  ~Md5Context() { EVP_MD_CTX_free(ctx); }
  void Update(const uint8_t* data, size_t size) { EVP_DigestUpdate(ctx, data, size); }
  std::string Final() {
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx, digest, &size);
    return Hex(digest, size);
  }
  EVP_MD_CTX* ctx;
};

// Lowest byte first, whatever the machine's byte order: a CRC of 1 becomes 01 00 00 00 and then
// "AQAAAA==". The ninth character holds the terminating zero that EVP_EncodeBlock writes.
std::string CrcBase64(int32_t crc) {
  auto v = static_cast<uint32_t>(crc);
  const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  char out[9];
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out), bytes, 4);
  return std::string(out, 8);
}

// ---- ciphers

struct CipherKind {
  // Type and key length in bytes select a row together, so a 24-byte key means a different cipher
  // for each type.
  CryptUtils::EncryptType type;
  size_t keyLength;
  const EVP_CIPHER* (*cipher)();
};
// TripleDES with a 16-byte key is the two-key form (K1, K2, K1).
constexpr CipherKind kCiphers[] = {
    {CryptUtils::EncryptType::C, 16, EVP_des_ede_cbc},  {CryptUtils::EncryptType::C, 24, EVP_des_ede3_cbc},
    {CryptUtils::EncryptType::T, 16, EVP_aes_128_cbc},  {CryptUtils::EncryptType::T, 24, EVP_aes_192_cbc},
    {CryptUtils::EncryptType::T, 32, EVP_aes_256_cbc},
};

// Bytes XORed into the even and the odd positions before encryption and after
// decryption; texts exchanged between installations depend on them.
struct Mask {
  CryptUtils::EncryptType type;
  uint8_t even, odd;
};
constexpr Mask kMasks[] = {{CryptUtils::EncryptType::C, 0x6B, 0x2D}, {CryptUtils::EncryptType::T, 0x39, 0xA7}};

// XOR is its own inverse, so the same call masks and unmasks. For type C the bytes 01 02 03 become
// 6A 2F 68, and a second call restores them.
void ApplyMask(std::vector<uint8_t>& bytes, CryptUtils::EncryptType type) {
  for (const Mask& m : kMasks) {
    if (m.type != type) continue;
    for (size_t i = 0; i < bytes.size(); i += 2) bytes[i] ^= m.even;
    if (bytes.size() >= 2)
      for (size_t i = 1; i < bytes.size(); i += 2) bytes[i] ^= m.odd;
  }
}

std::optional<std::vector<uint8_t>> DecodeBase64(const std::string& text) {
  // EVP_DecodeBlock is lenient about padding and blanks; take the standard form only.
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // Refuses blanks, line breaks and any "=" before the final padding. The - 1 keeps the alphabet's
  // terminating zero from passing as a valid character.
  for (size_t i = 0; i < text.size() - padding; ++i)
    if (!std::memchr(kAlphabet, text[i], sizeof kAlphabet - 1)) return std::nullopt;
  std::vector<uint8_t> out(text.size() / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as decoded bytes: "QQ==" gives 3, and taking off 2 leaves
  // the single byte "A".
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

std::string EncodeBase64(const std::vector<uint8_t>& bytes) {
  // Every started group of three bytes takes four characters, plus one for the terminating zero: 8
  // bytes need 12 + 1. The resize below drops that zero again.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Runs the CBC cipher of the type; none with the reason when the key, vector or data do not fit.
std::optional<std::vector<uint8_t>> RunCipher(const std::vector<uint8_t>& input, CryptUtils::EncryptType type,
                                              const std::string& pw, const std::string& iv, bool encrypt,
                                              std::string& error) {
  // The characters themselves serve as key and vector, so pw must have exactly the length of one
  // of the type's rows in kCiphers.
  std::vector<uint8_t> key = TextEncoder::Encode(pw, TextEncoding::ASCII), vector = TextEncoder::Encode(iv, TextEncoding::ASCII);
  const EVP_CIPHER* cipher = nullptr;
  for (const CipherKind& k : kCiphers)
    if (k.type == type && k.keyLength == key.size()) cipher = k.cipher();
  if (!cipher) {
    error = "key of " + Engine::Format::UInt(key.size()) + " bytes does not fit the cipher";
    return std::nullopt;
  }
  if (vector.size() != static_cast<size_t>(EVP_CIPHER_get_iv_length(cipher))) {
    error = "initialisation vector of " + Engine::Format::UInt(vector.size()) + " bytes does not fit the cipher";
    return std::nullopt;
  }
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // Padding adds up to one whole block when encrypting: 16 bytes under AES come out as 32.
  std::vector<uint8_t> out(input.size() + static_cast<size_t>(EVP_CIPHER_get_block_size(cipher)));
  int n = 0, tail = 0;
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), vector.data(), encrypt ? 1 : 0) != 1 ||
      EVP_CipherUpdate(ctx.get(), out.data(), &n, input.data(), static_cast<int>(input.size())) != 1) {
    error = "cipher failed";
    return std::nullopt;
  }
  // Writes behind the n bytes already produced. When encrypting, this adds the padded last block;
  // when decrypting, it checks the padding and strips it, so the output is complete only after
  // this call.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail) != 1) {
    error = encrypt ? "cipher failed" : "padding check failed (wrong key or vector, or damaged text)";
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

}  // namespace

// The initialiser is a constant expression, so the table is filled before any run-time
// initialisation of other statics.
const std::array<uint32_t, 256> CryptUtils::crcTable = MakeCrcTable();

// ---- digests

std::string CryptUtils::Md5(std::span<const uint8_t> bytes) {
  Md5Context md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.Final();
}

std::string CryptUtils::Md5(const std::string& text) { return Md5(AsBytes(text)); }

// The encoded bytes are a temporary that lives until the end of this full expression, long enough
// for the span made from it.
std::string CryptUtils::Md5(const std::string& text, TextEncoding encoding) { return Md5(TextEncoder::Encode(text, encoding)); }

// Gives the reason in error and logs nothing; Md5FromFile is the same digest with the failure
// logged.
std::optional<std::string> CryptUtils::Md5OfFile(const std::string& filePath, std::string& error) {
  Md5Context md5;
  if (!StreamFile(filePath, [&](const uint8_t* data, size_t size) { md5.Update(data, size); }, error))
    return std::nullopt;
  return md5.Final();
}

std::optional<std::string> CryptUtils::Md5FromFile(const std::string& filePath) {
  std::string error;
  auto digest = Md5OfFile(filePath, error);
  if (!digest) Fail("Md5FromFile", error);
  return digest;
}

// ---- CRC-32 (zlib's crc32 is the standard one the table describes)

int32_t CryptUtils::CRC32(std::span<const uint8_t> bytes) {
  // The same 32 bits read as signed: a CRC of 0xFFFFFFFF comes out as -1.
  return static_cast<int32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

int32_t CryptUtils::CRC32(const std::string& text) { return CRC32(AsBytes(text)); }

int32_t CryptUtils::CRC32(const std::string& text, TextEncoding encoding) { return CRC32(TextEncoder::Encode(text, encoding)); }

std::optional<int32_t> CryptUtils::CRC32FromFile(const std::string& filePath) {
  std::string error;
  auto crc = FileCrc(filePath, error);
  if (!crc) {
    Fail("CRC32FromFile", error);
    return std::nullopt;
  }
  return static_cast<int32_t>(*crc);
}

std::string CryptUtils::CRC32Base64(std::span<const uint8_t> bytes) { return CrcBase64(CRC32(bytes)); }

std::string CryptUtils::CRC32Base64(const std::string& text) { return CrcBase64(CRC32(text)); }

std::string CryptUtils::CRC32Base64(const std::string& text, TextEncoding encoding) {
  return CrcBase64(CRC32(text, encoding));
}

std::optional<std::string> CryptUtils::CRC32Base64FromFile(const std::string& filePath) {
  auto crc = CRC32FromFile(filePath);
  // CRC32FromFile has already logged the reason, under its own name.
  if (!crc) return std::nullopt;
  return CrcBase64(*crc);
}

// ---- ciphers

std::optional<std::string> CryptUtils::Encrypt(const std::string& content, const std::string& pw,
                                               const std::string& iv, EncryptType type) {
  // Type N passes the text through unchanged, without masking or Base64. A value other than N, C
  // and T gives an empty string and no log entry, while a key, vector or cipher failure gives
  // none.
  if (type == EncryptType::N) return content;
  if (type != EncryptType::C && type != EncryptType::T) return std::string();
  std::vector<uint8_t> bytes(content.begin(), content.end());
  ApplyMask(bytes, type);
  std::string error;
  auto sealed = RunCipher(bytes, type, pw, iv, true, error);
  if (!sealed) {
    Fail("Encrypt", error);
    return std::nullopt;
  }
  return EncodeBase64(*sealed);
}

std::optional<std::string> CryptUtils::Decrypt(const std::string& content, const std::string& pw,
                                               const std::string& iv, EncryptType type) {
  // These two cases mirror Encrypt, so a text of type N comes back as it went in.
  if (type == EncryptType::N) return content;
  if (type != EncryptType::C && type != EncryptType::T) return std::string();
  auto sealed = DecodeBase64(content);
  if (!sealed) {
    Fail("Decrypt", "the text is not Base64");
    return std::nullopt;
  }
  std::string error;
  auto bytes = RunCipher(*sealed, type, pw, iv, false, error);
  if (!bytes) {
    Fail("Decrypt", error);
    return std::nullopt;
  }
  // Must follow the cipher, since Encrypt masks the plain bytes before sealing them.
  ApplyMask(*bytes, type);
  return std::string(bytes->begin(), bytes->end());
}

// Tries the text as a type's name first and then as a number. The number is not checked against
// the known types, so an unknown one is left to the empty-string case of Encrypt and Decrypt. The
// operation only names the caller in the log.
std::optional<CryptUtils::EncryptType> CryptUtils::ParseType(const std::string& text, const char* operation) {
  if (auto type = Engine::EnumNames<EncryptType>::Parse(text)) return type;
  int value = 0;
  if (Engine::Format::TryParseInt(text, value)) return static_cast<EncryptType>(value);
  Fail(operation, "no cipher type is named \"" + text + "\"");
  return std::nullopt;
}

std::optional<std::string> CryptUtils::Encrypt(const std::string& content, const std::string& pw,
                                               const std::string& iv, const std::string& encryptType) {
  auto type = ParseType(encryptType, "Encrypt");
  if (!type) return std::nullopt;
  return Encrypt(content, pw, iv, *type);
}

std::optional<std::string> CryptUtils::Decrypt(const std::string& content, const std::string& pw,
                                               const std::string& iv, const std::string& decryptType) {
  auto type = ParseType(decryptType, "Decrypt");
  if (!type) return std::nullopt;
  return Decrypt(content, pw, iv, *type);
}
