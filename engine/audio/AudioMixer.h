#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace Engine {

class AudioListener;
class AudioOutput;
class AudioSource;

// Sums what the enabled sources play into one 48 kHz stereo stream, as far as the
// unscaled clock has gone: at the start of each frame (BeginFrame) it mixes the
// frames since the last one, so a source started during a frame sounds from that
// frame's time. Clips of other rates are resampled (linear). The listener's volume
// scales the sum; without an enabled listener it is silent. With no output the
// sources still advance, but nothing is decoded. Main thread; one per runtime.
class AudioMixer final : public RuntimeService {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  explicit AudioMixer(Runtime& runtime);
  ~AudioMixer() override;
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // The runtime's mixer, made on first use.
  static AudioMixer& Get();

  // Every output receives every frame mixed from now on.
  void AddOutput(std::shared_ptr<AudioOutput> output);
  void RemoveOutput(const AudioOutput* output);

  // Whether the source would be heard now: it plays (its delay is over, or a
  // one-shot sounds), unmuted at a volume above 0, an enabled listener exists, and
  // the listener is neither paused nor at volume 0.
  bool IsAudible(const AudioSource& source) const;
  bool HasListener() const;

  // Frames written to the outputs so far, and frames the sources have moved
  // (the playback clock, which stands still while the listener is paused).
  int64_t outputFrames() const { return mOutputFrames; }
  int64_t playbackFrames() const { return mPlaybackFrames; }

  // Mixes up to the current unscaled time; the frame runs it at BeginFrame.
  void MixToNow();

 private:
  friend class AudioSource;
  friend class AudioListener;
  void AddSource(AudioSource* source);
  void RemoveSource(AudioSource* source);
  void AddListener(AudioListener* listener);
  void RemoveListener(AudioListener* listener);
  void MixBlock(int64_t frames);
  void Render(AudioSource& source, int64_t frames, float* mix);

  Runtime& mRuntime;
  int mPhase = 0;
  std::vector<Ref<AudioSource>> mSources;
  std::vector<Ref<AudioListener>> mListeners;
  std::vector<std::shared_ptr<AudioOutput>> mOutputs;
  int64_t mOutputFrames = 0;
  int64_t mPlaybackFrames = 0;
  std::vector<float> mBuffer;
};

}  // namespace Engine
