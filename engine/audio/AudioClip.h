#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace Engine {

class AudioClipReader;

// How a clip holds its sound: decoded whole, or encoded with each voice decoding
// as it plays (the numbers are the ones scripts know).
enum class AudioClipLoadType : int { DecompressOnLoad = 0, Streaming = 2 };

// A sound file decoded with libsndfile: WAV, Ogg Vorbis, FLAC or MP3 (.wav, .ogg,
// .flac, .mp3 in the resources and packages). A clip longer than
// kStreamAboveSeconds keeps its encoded bytes and streams, so loading it reads
// only the header; a shorter one is decoded on load (one whose header gives no
// length is decoded up to that bound and cut there).
class AudioClip final : public Asset {
  ARBO_TYPE(AudioClip, Asset)
 public:
  static constexpr double kStreamAboveSeconds = 10;
  static constexpr int kMaxChannels = 8;
  static constexpr int kMaxFrequency = 384000;

  // None, with the reason in error, for bytes that are no sound file libsndfile
  // reads, or one with no channels, more than kMaxChannels, or a rate outside
  // 1..kMaxFrequency. Any thread.
  static std::shared_ptr<AudioClip> FromBytes(const std::string& name, std::vector<uint8_t> bytes, std::string& error);
  // A clip of interleaved samples (frames x channels), for sound made in code.
  static std::shared_ptr<AudioClip> FromSamples(const std::string& name, int channels, int frequency,
                                                std::vector<float> samples);

  // The kinds above, tried after the built-in ones; RegisterEngineTypes calls it.
  static void RegisterFileKinds();

  float length() const { return mFrames / static_cast<float>(mFrequency); }
  int64_t samples() const { return mFrames; }  // frames: samples per channel
  int channels() const { return mChannels; }
  int frequency() const { return mFrequency; }
  AudioClipLoadType loadType() const { return mEncoded ? AudioClipLoadType::Streaming : AudioClipLoadType::DecompressOnLoad; }

  // A reader of this clip's frames, for one voice; for a streamed clip it opens its
  // own decoder. The clip must outlive it (voices hold the clip).
  std::unique_ptr<AudioClipReader> OpenReader() const;

 private:
  friend class AudioClipReader;
  int64_t mFrames = 0;
  int mChannels = 1;
  int mFrequency = 1;
  std::vector<float> mSamples;                           // decoded clips: interleaved
  std::shared_ptr<const std::vector<uint8_t>> mEncoded;  // streamed clips: the file
};

// Frames of one clip, read in order (a voice's read head). A streamed clip decodes
// a block at a time and seeks only when asked for a frame out of order.
class AudioClipReader {
 public:
  explicit AudioClipReader(const AudioClip& clip);
  ~AudioClipReader();
  AudioClipReader(const AudioClipReader&) = delete;
  AudioClipReader& operator=(const AudioClipReader&) = delete;

  // The samples of one frame (the clip's channels), valid until the next call;
  // none past the end or when the stream fails.
  const float* Frame(int64_t index);

 private:
  struct Stream;
  const AudioClip& mClip;
  std::unique_ptr<Stream> mStream;  // streamed clips only
};

}  // namespace Engine
