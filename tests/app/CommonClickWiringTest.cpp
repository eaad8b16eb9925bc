// The framework's press-and-release click reaches the panels' pointer relay through the wiring.
#include <memory>
#include <string>
#include <vector>

#include "app/Wiring.h"
#include "framework/helpers/Extensions.h"
#include "panels/widgets/EventTriggerListener.h"
#include "tests/support/UiFixture.h"

using namespace Engine;
using HollinMain::Extensions;
using TAVRO::MODULE::EventTriggerListener;

namespace {

class CommonClickWiringTest : public ArboTest::UiFixture {
 protected:
  Extensions::PointerHandler Note(const std::string& what) {
    return [this, what](GameObject* go, std::shared_ptr<PointerEventData> data) {
      log.push_back(what + " " + go->GetName() + (data ? "" : " without data"));
    };
  }
};

TEST_F(CommonClickWiringTest, TheSlotInstallsThePressAndReleaseHandlersOnTheObjectsRelay) {
  Arbo::WireApp();
  Canvas* canvas = MakeCanvas("Canvas");
  GameObject* button = MakeTarget("Button", canvas, 100, 100, 100, 100);
  ASSERT_TRUE(Extensions::InstallCommonClick(button, Note("first press"), Note("first release")));
  ASSERT_TRUE(Extensions::InstallCommonClick(button, Note("press"), Note("release")));  // the later pair replaces
  ASSERT_NE(button->GetComponent<EventTriggerListener>(), nullptr);
  EXPECT_EQ(button->GetComponents<EventTriggerListener>().size(), 1u);
  Input::InjectTap({150, 150});
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"press Button"}));
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"press Button", "release Button"}));
}

TEST_F(CommonClickWiringTest, WithoutTheWiringNothingIsInstalled) {
  auto wired = std::move(Extensions::InstallCommonClickSlot);  // as in a run that never wired
  Extensions::InstallCommonClickSlot = nullptr;
  GameObject* go = GameObject::Create("Button");
  EXPECT_FALSE(Extensions::InstallCommonClick(go, Note("press"), Note("release")));
  EXPECT_TRUE(LogContains("Extensions.InstallCommonClick: no pointer relay is wired"));
  EXPECT_EQ(go->GetComponent<EventTriggerListener>(), nullptr);
  Extensions::InstallCommonClickSlot = std::move(wired);
}

}  // namespace
