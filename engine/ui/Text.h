#pragma once
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/layout/LayoutInterfaces.h"
#include "engine/ui/text/TextGenerator.h"

namespace Engine {

// A text drawn from its font's glyph atlases (TextGenerator lays it out in the
// rectangle). A new text uses DejaVu Sans; with no font (one that did not load) it
// draws nothing. Its preferred width is the unwrapped width, its preferred height
// that of the lines wrapped to its width.
class Text : public Graphic, public ILayoutElement {
  ARBO_TYPE(Text, Graphic)
 public:
  Text();
  std::shared_ptr<Font> font;
  std::string text;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1;
  bool supportRichText = true;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  static constexpr auto SerialisedFields() {
    using T = Text;
    return std::tuple{FieldDef{"font", &T::font},
                      FieldDef{"text", &T::text},
                      FieldDef{"fontSize", &T::fontSize},
                      FieldDef{"fontStyle", &T::fontStyle},
                      FieldDef{"lineSpacing", &T::lineSpacing},
                      FieldDef{"supportRichText", &T::supportRichText},
                      FieldDef{"alignment", &T::alignment},
                      FieldDef{"horizontalOverflow", &T::horizontalOverflow},
                      FieldDef{"verticalOverflow", &T::verticalOverflow},
                      FieldDef{"resizeTextForBestFit", &T::resizeTextForBestFit},
                      FieldDef{"resizeTextMinSize", &T::resizeTextMinSize},
                      FieldDef{"resizeTextMaxSize", &T::resizeTextMaxSize}};
  }

  void SetText(const std::string& value);
  // What the generator is asked with now.
  TextGenerationSettings GenerationSettings() const;
  // The layout as drawn (laid out now if anything changed); empty without a font.
  const TextLayout& cachedLayout();

  std::shared_ptr<Texture> mainTexture() const override;
  bool GeometryStale() override;

  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return 0; }

 protected:
  void UpdateGeometry(GraphicMesh& out) override;

 private:
  mutable TextGenerator mGenerator;
  mutable TextGenerator mMeasure;  // preferred sizes, so they do not undo the drawn layout's cache
  uint64_t mBuiltLayout = 0;
  TextLayout mEmpty;
};

}  // namespace Engine
