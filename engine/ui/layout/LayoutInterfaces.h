#pragma once
// What the layout system asks of components. A layout element answers its sizes
// (a negative value: none given); controllers set sizes and places, horizontally
// first, since heights may hang on widths (text wrapping). Images and texts give
// their preferred sizes by implementing ILayoutElement.

namespace Engine {

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  // Called children first, before the sizes of that axis are read.
  virtual void CalculateLayoutInputHorizontal() = 0;
  virtual void CalculateLayoutInputVertical() = 0;
  virtual float minWidth() const = 0;
  virtual float preferredWidth() const = 0;
  virtual float flexibleWidth() const = 0;
  virtual float minHeight() const = 0;
  virtual float preferredHeight() const = 0;
  virtual float flexibleHeight() const = 0;
  // Among several elements on one object the highest priority that gives a value wins.
  virtual int layoutPriority() const = 0;
};

class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
};

// Places and sizes its children.
class ILayoutGroup : public ILayoutController {};

// Sizes its own object; runs before the object's other controllers.
class ILayoutSelfController : public ILayoutController {};

// A child its parent's group leaves out.
class ILayoutIgnorer {
 public:
  virtual ~ILayoutIgnorer() = default;
  virtual bool ignoreLayout() const = 0;
};

}  // namespace Engine
