#pragma once
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"

namespace Engine {

// One clip playing: its read head, resampled to the mixer's rate. A source has
// one for its clip and one per one-shot.
struct AudioVoice {
  AudioVoice() = default;
  explicit AudioVoice(std::shared_ptr<AudioClip> c, float scale = 1) : clip(std::move(c)), volumeScale(scale) {}

  // Adds frames of the clip at gain into out (interleaved stereo) from the
  // position on, or only moves the position when out is none or gain 0 (nothing
  // decoded). False once the clip ended without loop, or its stream failed.
  bool Render(int64_t frames, float* out, float gain, bool loop);
  float Seconds() const { return clip ? static_cast<float>(position / clip->frequency()) : 0.0f; }

  std::shared_ptr<AudioClip> clip;
  float volumeScale = 1;
  double position = 0;  // in the clip's frames

 private:
  bool Sample(int64_t index, float& left, float& right);
  bool Fetch(int64_t index);

  std::unique_ptr<AudioClipReader> mReader;  // opened when first heard
  // The two frames around the read head (left, right each), so a resampling head
  // asks the reader for each frame once, in order.
  int64_t mPairIndex = -1;
  float mPair[4] = {};
};

}  // namespace Engine
