#pragma once
#include <cstddef>
#include <vector>

namespace Engine {

// Where the mix goes: a WAV file (WavFileOutput), memory (AudioBufferOutput), or a
// sound device. The mixer writes on the main thread as frames pass; an output that
// plays in real time (a window's device) queues what it is given.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // frames interleaved stereo frames at AudioMixer::kSampleRate, samples in -1..1.
  virtual void Write(const float* samples, size_t frames) = 0;
};

// Keeps the mix in memory, for whoever reads it back.
class AudioBufferOutput final : public AudioOutput {
 public:
  void Write(const float* samples, size_t frames) override { mSamples.insert(mSamples.end(), samples, samples + frames * 2); }
  // Interleaved left, right.
  const std::vector<float>& samples() const { return mSamples; }
  size_t frames() const { return mSamples.size() / 2; }
  void Clear() { mSamples.clear(); }

 private:
  std::vector<float> mSamples;
};

}  // namespace Engine
