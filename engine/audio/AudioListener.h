#pragma once
#include "engine/core/Component.h"

namespace Engine {

// Where the mix is heard. Nothing is heard while no listener is enabled on an
// active object; the global volume and pause act on every source.
class AudioListener final : public Component {
  ARBO_TYPE(AudioListener, Component)
 public:
  // Volume 0 silences every source, 1 is full (clamped to 0..1).
  static float volume();
  static void SetVolume(float volume);
  // While paused every source holds still: nothing advances and the mix is silent.
  static bool pause();
  static void SetPause(bool pause);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Engine
