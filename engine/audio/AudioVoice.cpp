/*
 * Mixes one clip into a stereo buffer at the mixer's rate by linear interpolation. Render moves a
 * fractional read head; Fetch keeps the two frames around it in mPair, and Sample reads one frame,
 * doubling mono to both sides. The reader is opened before the first Fetch, which Sample relies
 * on.
 */
#include "engine/audio/AudioVoice.h"

#include <cmath>

#include "engine/audio/AudioMixer.h"

namespace Engine {

bool AudioVoice::Sample(int64_t index, float& left, float& right) {
  const float* frame = mReader->Frame(index);
  if (!frame) return false;
  left = frame[0];
  right = clip->channels() > 1 ? frame[1] : frame[0];
  return true;
}

// Frames index and index + 1 (the last frame again at the end) into the pair.
bool AudioVoice::Fetch(int64_t index) {
  if (index == mPairIndex) return true;
  const int64_t last = clip->samples() - 1;
  // Going from index 4 to 5 reuses frame 5 and reads only frame 6. The check for 0 or more stops
  // the initial -1 from passing off an empty pair as frame 0.
  if (index == mPairIndex + 1 && mPairIndex >= 0) {
    mPair[0] = mPair[2];
    mPair[1] = mPair[3];
  } else if (!Sample(index, mPair[0], mPair[1])) {
    return false;
  }
  mPairIndex = index;
  if (index >= last) {
    mPair[2] = mPair[0];
    mPair[3] = mPair[1];
    return true;
  }
  return Sample(index + 1, mPair[2], mPair[3]);
}

bool AudioVoice::Render(int64_t frames, float* out, float gain, bool loop) {
  if (!clip) return false;
  const double length = static_cast<double>(clip->samples());
  if (length <= 0) return false;
  // A 24000 Hz clip at 48 kHz steps by 0.5, so every second output lies halfway between two clip
  // frames.
  const double step = clip->frequency() / static_cast<double>(AudioMixer::kSampleRate);
  // Silence still moves the head, so a voice made audible again is where it would have been.
  if (!out || gain <= 0) {
    position += step * static_cast<double>(frames);
    if (position < length) return true;
    if (!loop) return false;
    position = std::fmod(position, length);
    return true;
  }
  if (!mReader) mReader = clip->OpenReader();
  for (int64_t i = 0; i < frames; ++i) {
    if (position >= length) {
      if (!loop) return false;
      // fmod keeps the overshoot: position 100.5 in a 100-frame clip continues at 0.5.
      position = std::fmod(position, length);
    }
    const int64_t index = static_cast<int64_t>(position);
    if (!Fetch(index)) return false;
    const float t = static_cast<float>(position - static_cast<double>(index));
    out[2 * i] += gain * (mPair[0] + (mPair[2] - mPair[0]) * t);
    out[2 * i + 1] += gain * (mPair[1] + (mPair[3] - mPair[1]) * t);
    position += step;
  }
  if (position < length) return true;
  if (!loop) return false;
  position = std::fmod(position, length);
  return true;
}

}  // namespace Engine
