#pragma once
#include <memory>
#include <string>

#include "engine/audio/AudioOutput.h"

typedef struct sf_private_tag SNDFILE;

namespace Engine {

// Writes the mix to a WAV file: 16-bit PCM, 48 kHz stereo, samples beyond -1..1
// clipped. The header is complete once the output is closed (or destroyed).
class WavFileOutput final : public AudioOutput {
 public:
  // None, with libsndfile's reason in error, when the file cannot be made.
  static std::shared_ptr<WavFileOutput> Create(const std::string& path, std::string& error);
  ~WavFileOutput() override;
  WavFileOutput(const WavFileOutput&) = delete;
  WavFileOutput& operator=(const WavFileOutput&) = delete;

  void Write(const float* samples, size_t frames) override;
  // Ends the file; later writes are dropped.
  void Close();

 private:
  WavFileOutput() = default;
  SNDFILE* mFile = nullptr;
};

}  // namespace Engine
