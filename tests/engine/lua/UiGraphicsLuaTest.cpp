// Images, raw images and texts from Lua: their fields mark them for drawing again.
#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "tests/support/LuaScratch.h"
#include "tests/support/UiFixture.h"

using namespace Engine;

namespace {

class UiGraphicsLuaTest : public ArboTest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    lua.Open("test");
    canvas = MakeCanvas("Canvas");
  }
  void TearDown() override {
    // Lua is opened after the UI fixture is set up and closed before it is torn down, so no script
    // state outlives the objects that its globals refer to.
    lua.Close();
    UiFixture::TearDown();
  }
  // The object's name doubles as the name of the Lua global, so it has to be a valid Lua
  // identifier.
  template <class G>
  G* Make(const std::string& name) {
    G* g = MakeRect(name, canvas->gameObject(), 0, 0, 100, 50)->gameObject()->AddComponent<G>();
    // A new graphic may already be dirty. With that cleared, a later IsVerticesDirty tells of what
    // the script assigned.
    g->ClearDirty();
    lua.env->SetGlobal(name.c_str(), g);
    return g;
  }
  ArboTest::LuaScratch lua;
  Canvas* canvas = nullptr;
};

TEST_F(UiGraphicsLuaTest, ImageFieldsAndEnums) {
  Image* image = Make<Image>("image");
  lua.Run(R"(
    image.type = CS.Engine.UI.Image.Type.Filled
    image.fillMethod = CS.Engine.UI.Image.FillMethod.Radial90
    image.fillAmount = 0.25
    image.fillClockwise = false
    image.preserveAspect = true
  )");
  EXPECT_EQ(image->type, Image::Type::Filled);
  EXPECT_EQ(image->fillMethod, Image::FillMethod::Radial90);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
  EXPECT_FALSE(image->fillClockwise);
  EXPECT_TRUE(image->preserveAspect);
  // Nothing here asks for a redraw; assigning the fields from Lua has to mark the graphic by
  // itself.
  EXPECT_TRUE(image->IsVerticesDirty());
  EXPECT_EQ(lua.Run("return CS.Engine.UI.Image.Type.Sliced").AsInt(), 1);
  // Object fields that hold nothing read as nil.
  EXPECT_EQ(lua.Run("return image.sprite == nil and image.overrideSprite == nil").AsBool(), true);
}

TEST_F(UiGraphicsLuaTest, RawImageUvRect) {
  RawImage* raw = Make<RawImage>("raw");
  lua.Run("raw.uvRect = {x = 0.5, y = 0, width = 0.5, height = 1}");
  // A plain table with x, y, width and height is taken as a Rect.
  EXPECT_EQ(raw->uvRect, (Rect{0.5f, 0, 0.5f, 1}));
  EXPECT_TRUE(raw->IsVerticesDirty());
  EXPECT_TRUE(lua.Run("return raw.mainTexture == nil").AsBool());
}

TEST_F(UiGraphicsLuaTest, TextFieldsAndSizes) {
  Text* text = Make<Text>("text");
  lua.Run(R"(
    text.text = "Hello"
    text.fontSize = 20
    text.alignment = CS.Engine.TextAnchor.MiddleCenter
    text.horizontalOverflow = CS.Engine.HorizontalWrapMode.Overflow
    text.verticalOverflow = CS.Engine.VerticalWrapMode.Overflow
    text.fontStyle = CS.Engine.FontStyle.Bold
    text.resizeTextForBestFit = true
    width = text.preferredWidth
    family = text.font.familyName
  )");
  EXPECT_EQ(text->text, "Hello");
  EXPECT_EQ(text->fontSize, 20);
  EXPECT_EQ(text->alignment, TextAnchor::MiddleCenter);
  EXPECT_EQ(text->horizontalOverflow, HorizontalWrapMode::Overflow);
  EXPECT_EQ(text->fontStyle, FontStyle::Bold);
  EXPECT_TRUE(text->IsVerticesDirty());
  // The script read preferredWidth right after setting the text, with no frame in between, so it
  // has to be measured on demand.
  EXPECT_GT(lua.Run("return width").AsNumber(), 20);
  EXPECT_EQ(lua.Run("return family").AsString(), "DejaVu Sans");
  // Assigning nil clears an object field to a C++ null pointer.
  lua.Run("text.font = nil");
  EXPECT_EQ(text->font, nullptr);
}

}  // namespace
