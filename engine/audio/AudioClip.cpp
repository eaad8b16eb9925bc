/*
 * Turns sound files held in memory into clips and hands out their frames as interleaved floats.
 * FromBytes opens a libsndfile decoder over the bytes, checks the header, then either keeps the
 * encoded bytes (long clips) or decodes them all into mSamples. A reader hides that difference:
 * Frame points into the clip's samples, or into a block which the reader decodes for itself. The
 * encoded bytes are shared and never change, while each reader has its own decoder and position,
 * so several can play one clip independently.
 */
#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "engine/assets/Resources.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {

// Frames decoded in one step, both on load and while streaming; at 48000 Hz a block lasts about 85
// ms.
constexpr sf_count_t kBlockFrames = 4096;

// libsndfile reads the clip's bytes in memory through these, so a package entry
// never touches the disk again.
struct MemoryFile {
  // Not owned; whoever opens the decoder keeps the vector alive and in place.
  const std::vector<uint8_t>* bytes = nullptr;
  sf_count_t offset = 0;
};

sf_count_t MemoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes->size()); }

// Moves the read position and returns it, or -1 for a place before the start: in 100 bytes, -10
// from the end gives 90. A place past the end is accepted, and reads from there give 0 bytes.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const sf_count_t size = static_cast<sf_count_t>(file->bytes->size());
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->offset : size;
  if (base + offset < 0) return -1;
  file->offset = base + offset;
  return file->offset;
}

sf_count_t MemoryRead(void* ptr, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const sf_count_t size = static_cast<sf_count_t>(file->bytes->size());
  // The offset can lie past the end after a seek; the remaining size would then be negative and
  // turn into a huge memcpy length.
  if (count <= 0 || file->offset >= size) return 0;
  const sf_count_t n = std::min(count, size - file->offset);
  std::memcpy(ptr, file->bytes->data() + file->offset, static_cast<size_t>(n));
  file->offset += n;
  return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->offset; }

// The order is fixed by SF_VIRTUAL_IO: length, seek, read, write, tell.
SF_VIRTUAL_IO kMemoryIo = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};

// An open decoder over bytes in memory; the bytes must outlive it.
class Decoder {
 public:
  explicit Decoder(const std::vector<uint8_t>& bytes) {
    mIo.bytes = &bytes;
    // For reading, libsndfile wants the format field zero on entry, which the mInfo{} initializer
    // ensures.
    mFile = sf_open_virtual(&kMemoryIo, SFM_READ, &mInfo, &mIo);
  }
  ~Decoder() {
    if (mFile) sf_close(mFile);
  }
  // A copy would close the same handle twice, and libsndfile would still point at the first
  // object's mIo.
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  SNDFILE* file() const { return mFile; }
  const SF_INFO& info() const { return mInfo; }
  // Why the open failed, in libsndfile's words.
  std::string Error() const { return sf_strerror(mFile); }

 private:
  MemoryFile mIo;  // libsndfile keeps its address
  SF_INFO mInfo{};
  SNDFILE* mFile = nullptr;
};

// Besides refusing odd files, this protects later arithmetic: the channel count and the sample
// rate are both used as divisors.
bool CheckInfo(const SF_INFO& info, std::string& error) {
  if (info.channels < 1 || info.channels > AudioClip::kMaxChannels) {
    error = "a clip has 1 to " + Format::Int(AudioClip::kMaxChannels) + " channels, not " + Format::Int(info.channels);
    return false;
  }
  if (info.samplerate < 1 || info.samplerate > AudioClip::kMaxFrequency) {
    error = "unsupported sample rate " + Format::Int(info.samplerate);
    return false;
  }
  return true;
}

// The header's length when it gives one (formats without one answer SF_COUNT_MAX).
bool KnownLength(const SF_INFO& info) { return info.frames >= 0 && info.frames != SF_COUNT_MAX; }

// The loader for resource files: FromBytes only reports its reason, and this is where it gets
// logged with the source.
std::shared_ptr<Asset> DecodeClip(const std::string& name, std::vector<uint8_t> bytes, const std::string& source) {
  std::string error;
  auto clip = AudioClip::FromBytes(name, std::move(bytes), error);
  if (!clip) Log::Error("Cannot read \"" + Log::Quote(source) + "\": " + Log::Quote(error));
  return clip;
}

}  // namespace

const TypeInfo& AudioClip::StaticType() {
  static const TypeInfo& t = TypeBuilder<AudioClip>("AudioClip").Done();
  return t;
}

std::shared_ptr<AudioClip> AudioClip::FromBytes(const std::string& name, std::vector<uint8_t> bytes,
                                                std::string& error) {
  // The vector lives on the heap behind a shared pointer, so its address stays the same when the
  // pointer moves into the clip below while the decoder still refers to it.
  auto encoded = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  Decoder decoder(*encoded);
  if (!decoder.file()) {
    error = decoder.Error();
    return nullptr;
  }
  const SF_INFO& info = decoder.info();
  if (!CheckInfo(info, error)) return nullptr;
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->SetName(name);
  clip->mChannels = info.channels;
  clip->mFrequency = info.samplerate;
  // At 44100 Hz the limit is 441000 frames: a clip of exactly that length is decoded here, one
  // frame more makes it stream.
  if (KnownLength(info) && static_cast<double>(info.frames) > kStreamAboveSeconds * info.samplerate) {
    clip->mFrames = info.frames;
    clip->mEncoded = std::move(encoded);
    return clip;
  }
  // Decoded as the bytes give frames, never sized by what the header declares, and
  // cut at the bound: a few bytes of a format without a length can hold hours of silence.
  const size_t channels = static_cast<size_t>(info.channels);
  const sf_count_t bound = static_cast<sf_count_t>(kStreamAboveSeconds * info.samplerate);
  std::vector<float>& samples = clip->mSamples;
  for (sf_count_t frames = 0; frames < bound;) {
    const sf_count_t want = std::min(kBlockFrames, bound - frames);
    const size_t at = samples.size();
    // Grows by a full block, then trims to what arrived: for stereo, a read of 1000 frames out of
    // 4096 adds 8192 floats and keeps 2000.
    samples.resize(at + static_cast<size_t>(want) * channels);
    const sf_count_t read = sf_readf_float(decoder.file(), samples.data() + at, want);
    samples.resize(at + static_cast<size_t>(std::max<sf_count_t>(read, 0)) * channels);
    // A short read means the end or an error; what was decoded so far stays as the clip.
    if (read < want) break;
    frames += read;
  }
  samples.shrink_to_fit();
  clip->mFrames = static_cast<int64_t>(samples.size() / channels);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(const std::string& name, int channels, int frequency,
                                                  std::vector<float> samples) {
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->SetName(name);
  clip->mChannels = std::clamp(channels, 1, kMaxChannels);
  clip->mFrequency = std::clamp(frequency, 1, kMaxFrequency);
  // Drops an incomplete last frame: 7 samples in 2 channels become 6, which is 3 frames.
  samples.resize(samples.size() - samples.size() % static_cast<size_t>(clip->mChannels));
  clip->mFrames = static_cast<int64_t>(samples.size() / static_cast<size_t>(clip->mChannels));
  clip->mSamples = std::move(samples);
  return clip;
}

void AudioClip::RegisterFileKinds() {
  for (const char* extension : {".wav", ".ogg", ".flac", ".mp3"})
    Resources::AddFileKind(extension, &AudioClip::StaticType, DecodeClip, true);
}

std::unique_ptr<AudioClipReader> AudioClip::OpenReader() const { return std::make_unique<AudioClipReader>(*this); }

// ---- reader

struct AudioClipReader::Stream {
  explicit Stream(const std::vector<uint8_t>& bytes) : decoder(bytes) {}
  Decoder decoder;
  std::vector<float> block;
  // The block covers blockStart up to, not including, blockStart + blockFrames. With no frames at
  // first, the first request always decodes.
  int64_t blockStart = 0, blockFrames = 0;
  int64_t next = 0;  // where the decoder reads next
};

AudioClipReader::AudioClipReader(const AudioClip& clip) : mClip(clip) {
  // A null mStream is how Frame recognises a clip that is already decoded.
  if (clip.mEncoded) mStream = std::make_unique<Stream>(*clip.mEncoded);
}

// Defined here because destroying the unique_ptr needs the complete Stream type, which the header
// only declares.
AudioClipReader::~AudioClipReader() = default;

const float* AudioClipReader::Frame(int64_t index) {
  if (index < 0 || index >= mClip.mFrames) return nullptr;
  const size_t channels = static_cast<size_t>(mClip.mChannels);
  if (!mStream) return mClip.mSamples.data() + static_cast<size_t>(index) * channels;
  Stream& s = *mStream;
  // Answered from the block without decoding: if it starts at 4096, frame 5000 is 904 frames in.
  if (index >= s.blockStart && index < s.blockStart + s.blockFrames)
    return s.block.data() + static_cast<size_t>(index - s.blockStart) * channels;
  if (!s.decoder.file()) return nullptr;
  // Playing in order never seeks: after frames 0 to 4095, next is 4096, just what is asked for.
  // Going back before the block, or skipping past its end, does.
  if (index != s.next) {
    if (sf_seek(s.decoder.file(), index, SEEK_SET) < 0) return nullptr;
    s.next = index;
  }
  s.block.resize(static_cast<size_t>(kBlockFrames) * channels);
  const sf_count_t read = sf_readf_float(s.decoder.file(), s.block.data(), kBlockFrames);
  // Taken before next advances, since the block begins where this read began.
  s.blockStart = s.next;
  s.blockFrames = std::max<sf_count_t>(read, 0);
  s.next += s.blockFrames;
  // Nothing came although the clip's length promised a frame. The block is now empty, so a later
  // call tries to decode again.
  if (s.blockFrames == 0) return nullptr;
  return s.block.data();
}

}  // namespace Engine
