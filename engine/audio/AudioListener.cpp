#include "engine/audio/AudioListener.h"

#include <algorithm>

#include "engine/core/PerRun.h"

namespace Engine {
namespace {
PerRun<float> gVolume{1.0f};
PerRun<bool> gPause{false};
}  // namespace
float AudioListener::volume() { return gVolume; }
void AudioListener::SetVolume(float volume) { gVolume = std::clamp(volume, 0.0f, 1.0f); }
bool AudioListener::pause() { return gPause; }
void AudioListener::SetPause(bool pause) { gPause = pause; }
}  // namespace Engine
