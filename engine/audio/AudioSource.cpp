/*
 * Turns play, pause and seek calls into state kept for the mixer: one voice for the source's own
 * clip, a list of voices for one-shots, and a start frame on the mixer's playback clock. No
 * samples are produced here. Play and PlayDelayed both end in StartMain, which settles where the
 * voice begins and when. Enabling registers the source with the mixer before it may play;
 * disabling stops it first, then removes it.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"

namespace Engine {

const TypeInfo& AudioSource::StaticType() {
  static const TypeInfo& t = TypeBuilder<AudioSource>("AudioSource").Done();
  return t;
}

bool AudioSource::CanPlay() const {
  if (isActiveAndEnabled()) return true;
  Log::Warning("Can not play a disabled audio source", this);
  return false;
}

// Another clip gets a fresh voice at position 0 whatever fromStart says. With the same clip and
// fromStart false the old position stands, so a seek made while stopped survives.
void AudioSource::StartMain(int64_t startFrame, bool fromStart) {
  mMainActive = false;
  if (!clip) return;
  if (mMain.clip != clip)
    mMain = AudioVoice(clip);
  else if (fromStart)
    mMain.position = 0;
  mStartFrame = startFrame;
  mMainActive = true;
}

void AudioSource::Play() {
  if (!CanPlay()) return;
  if (mPaused) {
    UnPause();
    if (MainActive()) return;
  }
  // A clip already active goes back to 0; an inactive one begins where SetTime left it.
  StartMain(AudioMixer::Get().playbackFrames(), MainActive());
}

void AudioSource::PlayDelayed(float delay) {
  if (!CanPlay()) return;
  if (mPaused) UnPause();
  // At 48 kHz a delay of 0.5 gives 24000 frames. Negative, NaN and infinite delays count as 0, and
  // the 1e15 cap keeps the cast within int64_t.
  const double frames = std::isfinite(delay) && delay > 0 ? std::round(delay * double(AudioMixer::kSampleRate)) : 0.0;
  StartMain(AudioMixer::Get().playbackFrames() + static_cast<int64_t>(std::min(frames, 1e15)), true);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
  if (!oneShot || !CanPlay()) return;
  mOneShots.emplace_back(std::move(oneShot), std::max(volumeScale, 0.0f));
}

void AudioSource::Stop() {
  mMainActive = false;
  mMain.position = 0;
  mOneShots.clear();
  mPaused = false;
}

void AudioSource::Pause() {
  if (mPaused || !(MainActive() || !mOneShots.empty())) return;
  mPaused = true;
  mPausedAt = AudioMixer::Get().playbackFrames();
}

// With start frame 1000, a pause at 400 and a resume at 900, the start moves to 1500: 600 frames
// of delay remain, as before.
void AudioSource::UnPause() {
  if (!mPaused) return;
  mPaused = false;
  // A delay still running waits for as long as the pause lasted.
  if (mStartFrame > mPausedAt) mStartFrame += AudioMixer::Get().playbackFrames() - mPausedAt;
}

bool AudioSource::isPlaying() const { return !mPaused && (MainActive() || !mOneShots.empty()); }

float AudioSource::time() const { return clip && mMain.clip == clip ? mMain.Seconds() : 0.0f; }

void AudioSource::SetTime(float seconds) {
  if (!clip) return;
  if (mMain.clip != clip) {
    mMainActive = false;
    mMain = AudioVoice(clip);
  }
  // NaN would pass through clamp unchanged, so non-finite times become 0 first.
  const double frames = std::isfinite(seconds) ? seconds * double(clip->frequency()) : 0.0;
  mMain.position = std::clamp(frames, 0.0, static_cast<double>(clip->samples()));
}

void AudioSource::OnEnable() {
  AudioMixer::Get().AddSource(this);
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
  AudioMixer::Get().RemoveSource(this);
}

}  // namespace Engine
