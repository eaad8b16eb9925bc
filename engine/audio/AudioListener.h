#pragma once

namespace Engine {

// The global listener: volume 0 silences every source, 1 is full.
class AudioListener {
 public:
  static float volume();
  static void SetVolume(float volume);
  static bool pause();
  static void SetPause(bool pause);
};

}  // namespace Engine
