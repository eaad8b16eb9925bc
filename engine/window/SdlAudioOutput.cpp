#include "engine/window/SdlAudioOutput.h"

#include <SDL2/SDL.h>

#include "engine/audio/AudioMixer.h"

namespace Engine {

namespace {
// More queued than this and the device has fallen behind (a stall, a slow frame):
// what is queued is dropped, so the sound catches up with the picture.
constexpr Uint32 kMaxQueuedBytes = AudioMixer::kSampleRate / 2 * AudioMixer::kChannels * sizeof(float);
}  // namespace

std::shared_ptr<SdlAudioOutput> SdlAudioOutput::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = AudioMixer::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = AudioMixer::kChannels;
  want.samples = 1024;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device plays.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    error = std::string("no sound device: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::shared_ptr<SdlAudioOutput> output(new SdlAudioOutput());
  output->mDevice = device;
  SDL_PauseAudioDevice(device, 0);
  return output;
}

SdlAudioOutput::~SdlAudioOutput() {
  SDL_CloseAudioDevice(mDevice);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Write(const float* samples, size_t frames) {
  if (SDL_GetQueuedAudioSize(mDevice) > kMaxQueuedBytes) SDL_ClearQueuedAudio(mDevice);
  SDL_QueueAudio(mDevice, samples, static_cast<Uint32>(frames * AudioMixer::kChannels * sizeof(float)));
}

}  // namespace Engine
