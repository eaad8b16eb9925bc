#pragma once
// Sound files made by the test, written with libsndfile into memory: WAV, Ogg
// Vorbis, FLAC and MP3, from a function of (frame, channel).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ArboTest {

enum class SoundFormat { Wav16, WavFloat, Ogg, Flac, Mp3 };

inline int SndFormatOf(SoundFormat format) {
  switch (format) {
    case SoundFormat::Wav16: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SoundFormat::WavFloat: return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case SoundFormat::Ogg: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case SoundFormat::Flac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case SoundFormat::Mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  }
  return 0;
}

// Whether this libsndfile writes the format (MP3 needs 1.1 or later, built with mpeg).
inline bool CanWriteSound(SoundFormat format, int channels = 2, int rate = 44100) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SndFormatOf(format);
  return sf_format_check(&info) == SF_TRUE;
}

namespace detail {
struct SoundSink {
  std::string bytes;
  sf_count_t offset = 0;
  static sf_count_t Length(void* u) { return static_cast<sf_count_t>(static_cast<SoundSink*>(u)->bytes.size()); }
  static sf_count_t Seek(sf_count_t offset, int whence, void* u) {
    auto* s = static_cast<SoundSink*>(u);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->offset : Length(u);
    s->offset = base + offset;
    return s->offset;
  }
  static sf_count_t Read(void* ptr, sf_count_t count, void* u) {
    auto* s = static_cast<SoundSink*>(u);
    const sf_count_t size = Length(u);
    if (s->offset >= size) return 0;
    const sf_count_t n = std::min(count, size - s->offset);
    std::memcpy(ptr, s->bytes.data() + s->offset, static_cast<size_t>(n));
    s->offset += n;
    return n;
  }
  static sf_count_t Write(const void* ptr, sf_count_t count, void* u) {
    auto* s = static_cast<SoundSink*>(u);
    const size_t end = static_cast<size_t>(s->offset + count);
    if (s->bytes.size() < end) s->bytes.resize(end);
    std::memcpy(s->bytes.data() + s->offset, ptr, static_cast<size_t>(count));
    s->offset += count;
    return count;
  }
  static sf_count_t Tell(void* u) { return static_cast<SoundSink*>(u)->offset; }
};
}  // namespace detail

// frames of sound, sample(frame, channel) in -1..1; "" when libsndfile refuses.
inline std::string SoundBytes(SoundFormat format, int channels, int rate, int64_t frames,
                              const std::function<float(int64_t, int)>& sample) {
  SF_VIRTUAL_IO io = {detail::SoundSink::Length, detail::SoundSink::Seek, detail::SoundSink::Read,
                      detail::SoundSink::Write, detail::SoundSink::Tell};
  detail::SoundSink sink;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SndFormatOf(format);
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
  if (!file) return "";
  std::vector<float> block;
  for (int64_t start = 0; start < frames; start += 4096) {
    const int64_t count = std::min<int64_t>(4096, frames - start);
    block.resize(static_cast<size_t>(count * channels));
    for (int64_t f = 0; f < count; ++f)
      for (int c = 0; c < channels; ++c) block[static_cast<size_t>(f * channels + c)] = sample(start + f, c);
    sf_writef_float(file, block.data(), count);
  }
  sf_close(file);
  return sink.bytes;
}

// A sine tone of that length (the same on every channel).
inline std::string ToneBytes(SoundFormat format, int channels, int rate, double seconds, double hertz = 440,
                             float amplitude = 0.5f) {
  const int64_t frames = static_cast<int64_t>(std::llround(seconds * rate));
  return SoundBytes(format, channels, rate, frames, [=](int64_t f, int) {
    return amplitude * static_cast<float>(std::sin(2 * M_PI * hertz * static_cast<double>(f) / rate));
  });
}

// One value on every sample: the mix of it reads back exactly (float WAV).
inline std::string ConstantBytes(int channels, int rate, int64_t frames, float value) {
  return SoundBytes(SoundFormat::WavFloat, channels, rate, frames, [value](int64_t, int) { return value; });
}

inline std::vector<uint8_t> AsBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The interleaved samples of a mix written as 16-bit 48 kHz stereo WAV (the
// mixer's file output), checked to be that and to hold frames frames; empty
// after a failed check.
inline std::vector<short> ReadMixWav(const std::string& path, int64_t frames) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (!file) return {};
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.frames, frames);
  std::vector<short> samples(static_cast<size_t>(info.frames) * 2);
  EXPECT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
  sf_close(file);
  return info.frames == frames && info.channels == 2 ? samples : std::vector<short>{};
}

}  // namespace ArboTest
