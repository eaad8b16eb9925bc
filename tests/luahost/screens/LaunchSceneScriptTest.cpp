/*
 * Checks the launch screen: which language panel and notices it shows, and how progress moves the
 * bar and the animation that travels with it. A helper builds the screen from bare objects, wires
 * its references while it is inactive and then switches it on. The language and the settings have
 * to be set before that, as the screen reads them when it starts. The expected values are read
 * after a few frames and not straight after the calls.
 */
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/controls/Slider.h"
#include "engine/ui/text/Font.h"
#include "framework/core/SettingReader.h"
#include "framework/texts/I18N.h"
#include "luahost/LaunchSceneScript.h"
#include "tests/framework/SwitchesFixture.h"

// What the launch screen sets on its texts: a text and a font.
class LaunchText final : public Engine::Component {
  ARBO_TYPE(LaunchText, Engine::Component)
 public:
  std::string text = "as the scene has it";
  std::shared_ptr<Engine::Font> font;
  // The screen cannot know this test type, so the two values are open to it by their field names,
  // "text" and "font".
  static constexpr auto SerialisedFields() {
    return std::tuple{Engine::FieldDef{"text", &LaunchText::text}, Engine::FieldDef{"font", &LaunchText::font}};
  }
};

const Engine::TypeInfo& LaunchText::StaticType() {
  static const auto& t = Engine::TypeBuilder<LaunchText>("LaunchText").Done();
  return t;
}

namespace {

class LaunchSceneScriptTest : public ArboTest::SwitchesFixture {
 protected:
  // Each object gets a RectTransform first. When that is the very type asked for, the existing one
  // is returned instead of adding a second.
  template <class T>
  static T* Make(const std::string& name) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    go->AddComponent<Engine::RectTransform>();
    if constexpr (std::is_same_v<T, Engine::RectTransform>)
      return go->GetComponent<Engine::RectTransform>();
    else
      return go->AddComponent<T>();
  }
  LaunchSceneScript* MakeScreen() {
    Engine::GameObject* go = Engine::GameObject::Create("Launch");
    // The object stays inactive while its references are filled in, so that the screen's start-up
    // code does not run with half of them missing.
    go->SetActive(false);
    auto* s = go->AddComponent<LaunchSceneScript>();
    s->Panel_EN = Make<Engine::RectTransform>("Panel_EN");
    s->Panel_CN = Make<Engine::RectTransform>("Panel_CN");
    s->ProgressBar_EN = Make<Engine::Slider>("Bar_EN");
    s->ProgressBar_CN = Make<Engine::Slider>("Bar_CN");
    for (auto* bar : {s->ProgressBar_EN.Get(), s->ProgressBar_CN.Get()})
      bar->gameObject()->GetComponent<Engine::RectTransform>()->sizeDelta = {400, 20};
    s->LoadingText_EN = Make<LaunchText>("Text_EN");
    s->LoadingText_CN = Make<LaunchText>("Text_CN");
    s->HealthText = Make<LaunchText>("Health");
    s->CopyRightText = Make<LaunchText>("CopyRight");
    go->SetActive(true);
    return s;
  }
  void Settings(bool health, bool code) {
    // The asset is written only when none is found; later calls just switch the two flags on it.
    // The codes are six different letters, so their order on the screen can be read from the text.
    if (!SettingReader::Find())
      WriteAppFile("Resources/SettingAsset.asset", R"({"type": "SettingAsset", "fields": {
          "code1": "A", "code2": "B", "code3": "C", "code4": "D", "code5": "E", "code6": "F"}})");
    SettingAsset* settings = SettingReader::ScriptableObject();
    ASSERT_NE(settings, nullptr);
    settings->showHealthNotice = health;
    settings->showTavroGameCode = code;
  }
  // The cast is unchecked, so the reference must hold a LaunchText, as those made by MakeScreen
  // do.
  static std::string TextOf(const Engine::Ref<Engine::Component>& c) { return static_cast<LaunchText*>(c.Get())->text; }
};

TEST_F(LaunchSceneScriptTest, TheLanguageChoosesThePanelAndTheSettingsTheNotices) {
  struct Case {
    const char* name;
    Engine::SystemLanguage language;
    bool health, code;
    bool chinesePanel;
    const char* copyRight;
  };
  using enum Engine::SystemLanguage;
  // The Chinese lines take the codes in the order 6, 3, 2 and then 1, 4, 5, which gives "F C B"
  // and "A D E". In English the code flag has no effect and the text is emptied.
  const Case cases[] = {
      {"English with the code set: no lines", English, true, true, false, ""},
      {"Chinese with the code set", Chinese, false, true, true, "F C B\nA D E"},
      {"Chinese without the code", Chinese, true, false, true, ""},
  };
  for (const Case& c : cases) {
    Settings(c.health, c.code);
    Engine::Application::SetSystemLanguage(c.language);
    I18N::Font(false);  // the texts look at the language again
    LaunchSceneScript* s = MakeScreen();
    Step(2);
    EXPECT_EQ(s->Panel_CN->gameObject()->activeSelf(), c.chinesePanel) << c.name;
    EXPECT_EQ(s->Panel_EN->gameObject()->activeSelf(), !c.chinesePanel) << c.name;
    EXPECT_EQ(s->HealthText->gameObject()->activeSelf(), c.health) << c.name;
    EXPECT_EQ(TextOf(s->CopyRightText), c.copyRight) << c.name;
    EXPECT_EQ(s->ProgressBar, c.chinesePanel ? s->ProgressBar_CN : s->ProgressBar_EN) << c.name;
    EXPECT_EQ(s->LoadingText, c.chinesePanel ? s->LoadingText_CN : s->LoadingText_EN) << c.name;
    EXPECT_EQ(s->progressBarWidth, 400) << c.name;
    EXPECT_TRUE(LogContains(c.chinesePanel ? "LaunchSceneScript: Loading_CN is not set"
                                           : "LaunchSceneScript: Loading_EN is not set")) << c.name;
    // The screen is removed and the log emptied between cases; otherwise a message from an earlier
    // case could satisfy the next one's check.
    Engine::Destroy(s->gameObject());
    Step();
    ClearLog();
  }
}

TEST_F(LaunchSceneScriptTest, ProgressMovesTheBarAndTheAnimationRidesOnIt) {
  Settings(false, false);
  Engine::Application::SetSystemLanguage(Engine::SystemLanguage::English);
  LaunchSceneScript* s = MakeScreen();
  auto* loading = Make<Engine::RectTransform>("Rider");
  // The starting place is not zero, so the test can tell an offset added to it from a position
  // that replaces it.
  loading->anchoredPosition = {10, 5};
  Engine::GameObject* skeletonObject = loading->gameObject();
  skeletonObject->SetActive(false);
  // The animation is assigned after the screen was switched on but before its first frame, which
  // is early enough for sourcePos to pick up (10, 5).
  s->Loading_EN = skeletonObject->AddComponent<Engine::SkeletonGraphic>();
  Step(2);
  EXPECT_EQ(s->sourcePos, (Engine::Vector2{10, 5}));
  s->ProgressTo(0.5f);
  // The bar needs frames to reach the new value, so enough of them pass before it is read.
  Step(30);
  EXPECT_FLOAT_EQ(s->ProgressBar->value(), 0.5f);
  // Half of the 400 wide bar is 200, added to the starting 10, so x ends at 210. Only x moves; y
  // keeps its 5.
  EXPECT_NEAR(loading->anchoredPosition.x, 10 + 200, 1e-3);
  EXPECT_EQ(loading->anchoredPosition.y, 5);
}

}  // namespace
