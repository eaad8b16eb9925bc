/*
 * Drives a button through a touch and release, and checks that the image on the same object takes
 * the pressed sprite, loaded by its resource name, and then drops it.
 */
#include "engine/ui/Image.h"
#include "engine/ui/controls/Button.h"
#include "tests/support/TestPictures.h"
#include "tests/support/UiFixture.h"

namespace {

using namespace Engine;

class SpriteSwapTest : public ArboTest::UiFixture {};

TEST_F(SpriteSwapTest, APressShowsThePressedSpriteAndTheReleaseTheOwnAgain) {
  WriteAppFile("Resources/Pictures/down.png", ArboTest::Png(6, 4));
  WriteAppFile("Resources/Sprites/down.asset",
               R"({"type": "Sprite", "fields": {"texture": {"asset": "Pictures/down"}, "rect": [0, 0, 6, 4]}})");
  Canvas* canvas = MakeCanvas("Canvas");
  GameObject* go = MakeRect("Button", canvas->gameObject(), 100, 100, 100, 100)->gameObject();
  auto* image = go->AddComponent<Image>();
  auto* button = go->AddComponent<Button>();
  button->transition = Selectable::Transition::SpriteSwap;
  button->spriteState.pressedSprite = "Sprites/down";
  Step();
  EXPECT_EQ(image->overrideSprite(), nullptr);
  Input::InjectTouchDown(0, {150, 150});
  Step();
  ASSERT_NE(image->overrideSprite(), nullptr);
  // The width of 6 is that of down.png, which shows that the named sprite was loaded.
  EXPECT_EQ(image->overrideSprite()->texture->width(), 6);
  // A swap must also mark the mesh dirty, or the old picture could stay on screen.
  EXPECT_TRUE(image->IsVerticesDirty());
  Input::InjectTouchUp(0, {150, 150});
  Step();
  // Released, the button stays selected, which names no sprite: its own shows.
  EXPECT_EQ(image->overrideSprite(), nullptr);
}

}  // namespace
