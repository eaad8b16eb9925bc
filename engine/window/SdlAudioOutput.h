#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioOutput.h"

namespace Engine {

// The mix played on the default sound device through SDL2 audio at the mixer's
// 48 kHz stereo. The mixer writes on the main thread as frames pass and the
// device plays what is queued, so a window run hears what a WAV file would hold.
class SdlAudioOutput final : public AudioOutput {
 public:
  // None, with the reason in error, when no sound device opens.
  static std::shared_ptr<SdlAudioOutput> Open(std::string& error);
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  void Write(const float* samples, size_t frames) override;

 private:
  SdlAudioOutput() = default;
  uint32_t mDevice = 0;
};

}  // namespace Engine
