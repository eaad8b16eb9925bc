/*
 * Turns elapsed unscaled time into a number of stereo frames and mixes that many at the start of
 * each frame. MixToNow splits the work into blocks, MixBlock sums the sources and passes the
 * result to the outputs, and Render advances one source's main voice and one-shots. Two clocks
 * run: mOutputFrames follows time, while mPlaybackFrames stops during a listener pause and is what
 * delayed starts are measured against. A null mix pointer means that voices advance without being
 * heard.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {

// A long frame (or a clock jump) is mixed in pieces of this many frames.
constexpr int64_t kChunkFrames = 4096;

// A second entry for the same item is refused; a source listed twice would be rendered twice in
// each block and so play at double speed.
template <class T>
void Add(std::vector<Ref<T>>& list, T* item) {
  for (const Ref<T>& held : list)
    if (held.Get() == item) return;
  list.emplace_back(item);
}

// Also clears out entries whose object no longer exists.
template <class T>
void Remove(std::vector<Ref<T>>& list, T* item) {
  std::erase_if(list, [item](const Ref<T>& held) { return !held || held.Get() == item; });
}

// std::clamp would let NaN through, and one such gain would spoil the whole sum.
float Gain(float volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }

}  // namespace

AudioMixer::AudioMixer(Runtime& runtime)
    : mRuntime(runtime),
      // A mixer made mid-run starts at the present, not with a burst of the past.
      mOutputFrames(std::llround(Time::unscaledTimeAsDouble() * kSampleRate)) {
  // The handler captures this, so its id is kept for the destructor to remove it.
  mPhase = runtime.AddPhaseHandler(FramePhase::BeginFrame, [this] { MixToNow(); });
}

AudioMixer::~AudioMixer() { mRuntime.RemovePhaseHandler(FramePhase::BeginFrame, mPhase); }

AudioMixer& AudioMixer::Get() { return Runtime::Get().Service<AudioMixer>(); }

void AudioMixer::AddOutput(std::shared_ptr<AudioOutput> output) {
  if (output) mOutputs.push_back(std::move(output));
}

void AudioMixer::RemoveOutput(const AudioOutput* output) {
  std::erase_if(mOutputs, [output](const std::shared_ptr<AudioOutput>& o) { return o.get() == output; });
}

void AudioMixer::AddSource(AudioSource* source) { Add(mSources, source); }
void AudioMixer::RemoveSource(AudioSource* source) { Remove(mSources, source); }
void AudioMixer::AddListener(AudioListener* listener) { Add(mListeners, listener); }
void AudioMixer::RemoveListener(AudioListener* listener) { Remove(mListeners, listener); }

bool AudioMixer::HasListener() const {
  for (const Ref<AudioListener>& listener : mListeners)
    if (listener && listener->isActiveAndEnabled()) return true;
  return false;
}

bool AudioMixer::IsAudible(const AudioSource& source) const {
  if (!HasListener() || AudioListener::pause() || !(AudioListener::volume() > 0)) return false;
  if (!source.isActiveAndEnabled() || source.mute || source.mPaused) return false;
  const float gain = Gain(source.volume);
  // A main voice still waiting for its start frame does not count, but one-shots have no delay and
  // count at once.
  if (source.MainActive() && source.mStartFrame <= mPlaybackFrames && gain > 0) return true;
  for (const AudioVoice& oneShot : source.mOneShots)
    if (gain * oneShot.volumeScale > 0) return true;
  return false;
}

void AudioMixer::MixToNow() {
  // Computed from the total time, not from frame durations, so rounding errors don't add up. If
  // 10000 frames are due, the blocks are 4096, 4096 and 1808.
  const int64_t target = std::llround(Time::unscaledTimeAsDouble() * kSampleRate);
  while (mOutputFrames < target) {
    const int64_t frames = std::min(target - mOutputFrames, kChunkFrames);
    MixBlock(frames);
    mOutputFrames += frames;
  }
}

void AudioMixer::MixBlock(int64_t frames) {
  float* mix = nullptr;
  if (!mOutputs.empty()) {
    // Zeroed for each block, as voices add to it; during a pause these zeros are what the outputs
    // get.
    mBuffer.assign(static_cast<size_t>(frames) * kChannels, 0.0f);
    mix = mBuffer.data();
  }
  if (!AudioListener::pause()) {
    // Must come before the loop, which dereferences each entry.
    std::erase_if(mSources, [](const Ref<AudioSource>& s) { return !s; });
    // Nothing is heard without a listener: the sources only move on.
    float* heard = HasListener() && AudioListener::volume() > 0 ? mix : nullptr;
    for (const Ref<AudioSource>& source : mSources) Render(*source, frames, heard);
    // Advances only after all sources have rendered, because Render takes this value as the time
    // at which the block starts.
    mPlaybackFrames += frames;
    if (heard) {
      const float volume = AudioListener::volume();
      // Clamped after the sum is scaled: two voices at 0.8 make 1.6, which volume 0.5 brings to
      // 0.8 without clipping.
      for (float& sample : mBuffer) sample = std::clamp(sample * volume, -1.0f, 1.0f);
    }
  }
  for (const auto& output : mOutputs) output->Write(mix, static_cast<size_t>(frames));
}

void AudioMixer::Render(AudioSource& source, int64_t frames, float* mix) {
  if (source.mPaused) return;
  // A muted source gets gain 0 but still moves on, unlike a paused one.
  const float gain = source.mute ? 0.0f : Gain(source.volume);
  if (source.mMainActive && !source.MainActive()) source.mMainActive = false;  // its clip was replaced
  if (source.MainActive()) {
    // Frames of this block before a delayed start. With the start 1000 frames away and blocks of
    // 800, the first block waits throughout; the second waits 200 and renders 600, beginning 400
    // floats into the mix.
    const int64_t wait = std::clamp<int64_t>(source.mStartFrame - mPlaybackFrames, 0, frames);
    if (wait < frames && !source.mMain.Render(frames - wait, mix ? mix + wait * kChannels : nullptr, gain, source.loop)) {
      source.mMainActive = false;
      source.mMain.position = 0;
    }
  }
  // Rendering inside the predicate works because it runs exactly once for each element; finished
  // one-shots are erased in the same pass.
  std::erase_if(source.mOneShots, [&](AudioVoice& oneShot) {
    return !oneShot.Render(frames, mix, gain * oneShot.volumeScale, false);
  });
}

}  // namespace Engine
