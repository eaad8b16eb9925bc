/*
 * Streams float frames through a libsndfile handle that converts them to 16-bit PCM; a null handle
 * means closed, which makes later writes and a second close do nothing.
 */
#include "engine/audio/WavFileOutput.h"

#include <sndfile.h>

#include "engine/audio/AudioMixer.h"

namespace Engine {

std::shared_ptr<WavFileOutput> WavFileOutput::Create(const std::string& path, std::string& error) {
  SF_INFO info{};
  info.samplerate = AudioMixer::kSampleRate;
  info.channels = AudioMixer::kChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  // Without it a sample past full scale wraps round to the other sign.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The constructor is private, so make_shared could not call it.
  std::shared_ptr<WavFileOutput> output(new WavFileOutput());
  output->mFile = file;
  return output;
}

WavFileOutput::~WavFileOutput() { Close(); }

void WavFileOutput::Write(const float* samples, size_t frames) {
  // The writef variant counts frames, so one unit here is two floats.
  if (mFile) sf_writef_float(mFile, samples, static_cast<sf_count_t>(frames));
}

void WavFileOutput::Close() {
  if (mFile) sf_close(mFile);
  mFile = nullptr;
}

}  // namespace Engine
