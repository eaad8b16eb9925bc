#pragma once
// Canvases drawn on the real GLES device (llvmpipe, headless) at 160 x 90, with
// helpers that place rectangles in screen pixels from the bottom-left and make
// small point-sampled pictures.
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"
#include "tests/engine/render/RenderFixture.h"

namespace ArboTest {

constexpr Engine::Color32 kBlack{0, 0, 0, 255};
constexpr Engine::Color32 kWhite{255, 255, 255, 255};
constexpr Engine::Color32 kRed{255, 0, 0, 255};
constexpr Engine::Color32 kGreen{0, 255, 0, 255};
constexpr Engine::Color32 kBlue{0, 0, 255, 255};
constexpr Engine::Color32 kYellow{255, 255, 0, 255};

// A picture w x h, pixel (x, y) from the bottom-left coloured by paint, sampled by nearest pixel.
inline std::shared_ptr<Engine::Texture2D> Picture(int w, int h, const std::function<Engine::Color32(int, int)>& paint) {
  auto t = std::make_shared<Engine::Texture2D>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, paint(x, y).ToColor());
  t->Apply();
  t->filterMode = Engine::FilterMode::Point;
  return t;
}
// Red bottom-left, green bottom-right, blue top-left, yellow top-right.
inline std::shared_ptr<Engine::Texture2D> Quadrants(int side = 2) {
  return Picture(side, side, [side](int x, int y) {
    const bool right = x >= side / 2, top = y >= side / 2;
    return top ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
  });
}
inline std::shared_ptr<Engine::Sprite> SpriteOf(std::shared_ptr<Engine::Texture2D> t,
                                                const Engine::Vector4& border = {0, 0, 0, 0}) {
  return Engine::Sprite::Create(std::move(t), {}, {0.5f, 0.5f}, 100, border);
}

class UiDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Engine::RegisterUiTypes();
  }

  Engine::Canvas* OverlayCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    go->AddComponent<Engine::RectTransform>();
    auto* canvas = go->AddComponent<Engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
  }

  // A rectangle whose bottom-left corner is (x, y) from its parent's bottom-left.
  static Engine::RectTransform* Place(const std::string& name, Engine::Component* parent, float x, float y, float w,
                                      float h) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    if (parent) go->SetParent(parent->gameObject());
    auto* rt = go->AddComponent<Engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {x, y};
    rt->sizeDelta = {w, h};
    return rt;
  }
  template <class G>
  static G* Add(const std::string& name, Engine::Component* parent, float x, float y, float w, float h,
                Engine::Color color = {1, 1, 1, 1}) {
    G* g = Place(name, parent, x, y, w, h)->gameObject()->template AddComponent<G>();
    g->color = color;
    return g;
  }
};

}  // namespace ArboTest
