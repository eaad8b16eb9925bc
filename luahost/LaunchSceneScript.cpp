/*
 * Sets up the launch screen for the current language and settings, then moves its progress bar by
 * tween. StartRoutine picks the bar, animation and text of one language and measures the
 * animation's start position and the bar's width. ProgressTo depends on those results, so it is of
 * use only after Start. A missing scene field skips its own step and leaves the others running.
 */
#include "luahost/LaunchSceneScript.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/fields/TextFields.h"
#include "framework/core/SettingReader.h"
#include "framework/texts/I18N.h"

namespace {

// An empty scene field is skipped with a warning.
template <class T>
T* Field(const Engine::Ref<T>& ref, const char* name) {
  if (!ref) Engine::Log::Warning(std::string("LaunchSceneScript: ") + name + " is not set");
  return ref.Get();
}

}  // namespace

const Engine::TypeInfo& LaunchSceneScript::StaticType() {
  static const auto& t = Engine::TypeBuilder<LaunchSceneScript>("LaunchSceneScript").Done();
  return t;
}

void LaunchSceneScript::Start() { StartCoroutine(StartRoutine()); }

Engine::Routine LaunchSceneScript::StartRoutine() {
  const SettingAsset* settings = SettingReader::ScriptableObject();
  // Without a settings asset the health notice is hidden.
  if (Engine::Component* health = Field(HealthText, "HealthText"))
    health->gameObject()->SetActive(settings && settings->showHealthNotice);

  const bool chinese = I18N::isChinese();
  ProgressBar = chinese ? ProgressBar_CN : ProgressBar_EN;
  Loading = chinese ? Loading_CN : Loading_EN;
  LoadingText = chinese ? LoadingText_CN : LoadingText_EN;
  // Both panels are set explicitly, so the state saved in the scene does not matter.
  if (Engine::RectTransform* cn = Field(Panel_CN, "Panel_CN")) cn->gameObject()->SetActive(chinese);
  if (Engine::RectTransform* en = Field(Panel_EN, "Panel_EN")) en->gameObject()->SetActive(!chinese);

  if (Engine::Component* text = Field(LoadingText, chinese ? "LoadingText_CN" : "LoadingText_EN"))
    Engine::TextFields::SetFont(text, I18N::Font(true));

  if (Engine::Component* lines = Field(CopyRightText, "CopyRightText")) {
    const bool show = settings && settings->showTavroGameCode && chinese;
    // When the lines are not to be shown the text is emptied, which also clears anything the scene
    // had in it.
    Engine::TextFields::SetText(lines, show ? settings->GetCopyRightString() : std::string());
  }

  if (Engine::SkeletonGraphic* loading = Field(Loading, chinese ? "Loading_CN" : "Loading_EN"))
    if (auto* rect = loading->gameObject()->GetComponent<Engine::RectTransform>()) sourcePos = rect->anchoredPosition;
  if (Engine::Slider* bar = Field(ProgressBar, chinese ? "ProgressBar_CN" : "ProgressBar_EN"))
    if (auto* rect = bar->gameObject()->GetComponent<Engine::RectTransform>()) progressBarWidth = rect->rect().width;

  // Nothing follows this wait, but a co_await is what makes the function a coroutine.
  co_await Engine::NextFrame{};
}

void LaunchSceneScript::ProgressTo(float p) {
  if (!ProgressBar) return;
  // The callbacks run on later frames, when the component or the bar may be gone, so they hold
  // references they can test rather than raw pointers.
  const Engine::Ref<LaunchSceneScript> self(this);
  const Engine::Ref<Engine::Slider> bar = ProgressBar;
  Engine::Tweens::To([bar] { return bar ? bar->value() : 0.0f; },
                     [bar](float v) {
                       if (bar) bar->SetValue(v);
                     },
                     p, kProgressSeconds)
      .SetTarget(bar.Get())
      .OnUpdate([self, bar] {
        if (!self || !bar || !self->Loading) return;
        if (auto* rect = self->Loading->gameObject()->GetComponent<Engine::RectTransform>()) {
          // With a start x of 40, a width of 600 and the bar at 0.5, the animation sits at 40 +
          // 0.5 * 600 = 340.
          rect->anchoredPosition = {self->sourcePos.x + bar->value() * self->progressBarWidth, self->sourcePos.y};
          rect->ApplyLayout();
        }
      });
}

void LaunchSceneScript::OnDestroy() {
  // ProgressTo names the bar as its tween's target, so this ends the moves still running on it.
  if (ProgressBar) Engine::Tweens::KillTarget(ProgressBar.Get());
}
