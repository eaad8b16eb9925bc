#pragma once
// The launch screen shown while the app comes up: the Chinese or the English
// panel, the health notice and publication lines as the settings asset says, and
// a progress bar with the loading animation riding on it. Exported to Lua.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/routine/Routine.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/controls/Slider.h"

class LaunchSceneScript : public Engine::MonoBehaviour {
  ARBO_TYPE(LaunchSceneScript, Engine::MonoBehaviour)
 public:
  static constexpr float kProgressSeconds = 0.3f;

  Engine::Ref<Engine::RectTransform> Panel_EN, Panel_CN;
  Engine::Ref<Engine::Slider> ProgressBar_CN, ProgressBar_EN;
  Engine::Ref<Engine::SkeletonGraphic> Loading_CN, Loading_EN;
  // Texts: any component with a text field (and a font field for the loading texts).
  Engine::Ref<Engine::Component> LoadingText_CN, LoadingText_EN;
  Engine::Ref<Engine::Component> HealthText;
  Engine::Ref<Engine::Component> CopyRightText;
  // Chosen at start.
  Engine::Ref<Engine::Slider> ProgressBar;
  Engine::Ref<Engine::SkeletonGraphic> Loading;
  Engine::Ref<Engine::Component> LoadingText;
  Engine::Vector2 sourcePos{0, 0};
  float progressBarWidth = 0;

  static constexpr auto SerialisedFields() {
    using L = LaunchSceneScript;
    using Engine::FieldDef;
    return std::tuple{FieldDef{"Panel_EN", &L::Panel_EN},           FieldDef{"Panel_CN", &L::Panel_CN},
                      FieldDef{"ProgressBar_CN", &L::ProgressBar_CN}, FieldDef{"ProgressBar_EN", &L::ProgressBar_EN},
                      FieldDef{"Loading_CN", &L::Loading_CN},         FieldDef{"Loading_EN", &L::Loading_EN},
                      FieldDef{"LoadingText_CN", &L::LoadingText_CN}, FieldDef{"LoadingText_EN", &L::LoadingText_EN},
                      FieldDef{"HealthText", &L::HealthText},         FieldDef{"CopyRightText", &L::CopyRightText}};
  }

  // Moves the bar to p over 0.3 s; the animation follows the bar's value.
  void ProgressTo(float p);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  Engine::Routine StartRoutine();
};
