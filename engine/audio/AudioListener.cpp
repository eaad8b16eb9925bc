/*
 * Holds one volume and one pause flag for all listeners together, which the mixer reads as it
 * mixes; a listener itself only joins the mixer's list when enabled and leaves it when disabled.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>

#include "engine/audio/AudioMixer.h"
#include "engine/core/PerRun.h"

namespace Engine {
namespace {
PerRun<float> gVolume{1.0f};
PerRun<bool> gPause{false};
}  // namespace

const TypeInfo& AudioListener::StaticType() {
  static const TypeInfo& t = TypeBuilder<AudioListener>("AudioListener").Done();
  return t;
}

float AudioListener::volume() { return gVolume; }
void AudioListener::SetVolume(float volume) { gVolume = std::clamp(volume, 0.0f, 1.0f); }
bool AudioListener::pause() { return gPause; }
void AudioListener::SetPause(bool pause) { gPause = pause; }

void AudioListener::OnEnable() { AudioMixer::Get().AddListener(this); }
void AudioListener::OnDisable() { AudioMixer::Get().RemoveListener(this); }

}  // namespace Engine
