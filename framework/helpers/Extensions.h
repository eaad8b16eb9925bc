#pragma once
// General-purpose operations shared by the framework, the content system, the
// panels and the Lua scripts. Synchronous, main thread, no state of their own.
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Rect.h"
#include "engine/core/Transform.h"
#include "framework/core/LocalClock.h"

namespace Engine {
class Camera;
class PointerEventData;
class RectTransform;
class SkeletonGraphic;
}  // namespace Engine

namespace HollinMain {

// The elements of a sequence whose key was not produced before, in source
// order, worked out while it is walked; every walk starts afresh.
template <class Sequence, class KeySelector>
class DistinctByView {
  using SourceIterator = decltype(std::begin(std::declval<const Sequence&>()));
  using Key = std::decay_t<std::invoke_result_t<const KeySelector&, decltype(*std::declval<SourceIterator>())>>;

 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::decay_t<decltype(*std::declval<SourceIterator>())>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = decltype(*std::declval<SourceIterator>());

    iterator(SourceIterator at, SourceIterator end, const KeySelector* selector)
        : mAt(at), mEnd(end), mSelector(selector), mSeen(std::make_shared<std::unordered_set<Key>>()) {
      SkipSeen();
    }
    decltype(auto) operator*() const { return *mAt; }
    iterator& operator++() {
      ++mAt;
      SkipSeen();
      return *this;
    }
    bool operator==(const iterator& other) const { return !(mAt != other.mAt); }
    bool operator!=(const iterator& other) const { return mAt != other.mAt; }

   private:
    // The key selector runs once for each element walked over.
    void SkipSeen() {
      while (mAt != mEnd && !mSeen->insert((*mSelector)(*mAt)).second) ++mAt;
    }
    SourceIterator mAt, mEnd;
    const KeySelector* mSelector;
    std::shared_ptr<std::unordered_set<Key>> mSeen;
  };

  DistinctByView(const Sequence& source, KeySelector selector) : mSource(&source), mSelector(std::move(selector)) {}
  iterator begin() const { return iterator(std::begin(*mSource), std::end(*mSource), &mSelector); }
  iterator end() const { return iterator(std::end(*mSource), std::end(*mSource), &mSelector); }

 private:
  const Sequence* mSource;
  KeySelector mSelector;
};

class Extensions {
 public:
  // ---- collections and arrays
  // True for an absent collection or one without elements.
  template <class Collection>
  static bool IsEmpty(const Collection* collection) {
    return collection == nullptr || std::size(*collection) == 0;
  }
  template <class Collection>
  static bool IsNotEmpty(const Collection* collection) {
    return !IsEmpty(collection);
  }

  // A uniformly picked element; the element type's empty value for an empty
  // list, without drawing from the random generator.
  template <class List>
  static auto GetRandom(const List& list) -> std::decay_t<decltype(list[0])> {
    const int count = static_cast<int>(std::size(list));
    if (count == 0) return {};
    return list[Engine::Random::Range(0, count)];
  }

  // std::out_of_range when offset or length reach outside the source.
  template <class T>
  static std::vector<T> SubArray(const std::vector<T>& data, int offset, int length) {
    const int size = static_cast<int>(data.size());
    if (offset < 0 || length < 0 || offset > size - length)
      throw std::out_of_range("SubArray: offset " + Engine::Format::Int(offset) + " and length " +
                              Engine::Format::Int(length) + " reach outside an array of " + Engine::Format::Int(size));
    return std::vector<T>(data.begin() + offset, data.begin() + offset + length);
  }

  // Lazy; the source must outlive the walks.
  template <class Sequence, class KeySelector>
  static DistinctByView<Sequence, KeySelector> DistinctBy(const Sequence& source, KeySelector keySelector) {
    return DistinctByView<Sequence, KeySelector>(source, std::move(keySelector));
  }
  template <class Sequence, class KeySelector>
  static void DistinctBy(const Sequence&& source, KeySelector keySelector) = delete;

  // Each element that is a 2D texture, none in place of every other one.
  static std::vector<std::shared_ptr<Engine::Texture2D>> ToTextureArray(
      const std::vector<std::shared_ptr<Engine::Object>>& objects);

  // The component of type T on the same object, added when the object has none.
  template <class T>
  static T* GetOrAddComponent(const Engine::Component* component) {
    Engine::GameObject* owner = component ? component->gameObject() : nullptr;
    if (owner == nullptr) {
      Engine::Log::Error("GetOrAddComponent: no component to look beside");
      return nullptr;
    }
    if (T* found = owner->GetComponent<T>()) return found;
    return owner->AddComponent<T>();
  }

  // ---- text to numbers: every piece between delimiters, none skipped or
  // trimmed; std::invalid_argument on the first piece that is not a number.
  static std::vector<float> ToFloatArray(const std::string& text, char delimiter);
  static std::vector<float> ToFloatArray(const std::string& text, const std::string& delimiter);
  static std::vector<int> ToIntArray(const std::string& text, char delimiter);
  static std::vector<int> ToIntArray(const std::string& text, const std::string& delimiter);

  // ---- scene hierarchy
  // "Root/Panel/Button".
  static std::string GetHierarchyPath(const Engine::GameObject* gameObject);
  // "/Root/Panel/Button".
  static std::string GetHierarchyPath(const Engine::Transform* transform);
  // The transform the path names from a root of the active scene; null when any piece is not found.
  static Engine::Transform* FindByHierarchyPath(const std::string& path);

  // ---- pictures
  // A new texture cropped from the atlas (edges repeat beyond its border); null
  // when the truncated rectangle is empty or the sizes do not fit the atlas.
  static std::shared_ptr<Engine::Texture2D> CreateTextureFromAtlas(const Engine::Texture2D* atlas,
                                                                   const Engine::Rect& rect, int fullWidth,
                                                                   int fullHeight);
  // The picture fitted into the box, centred.
  static Engine::Rect BestFit(const Engine::Texture2D* texture, float boxWidth, float boxHeight, float scale,
                              bool rotated);
  // The overlap; negative width or height when there is none.
  static Engine::Rect IntersectionWith(const Engine::Rect& rect, const Engine::Rect& other);

  // ---- skins and screen visibility
  // Sets the skin, puts the slots back to the setup pose, applies the current
  // animation and refreshes the drawing, so the new skin shows this frame.
  // std::invalid_argument ("Skin not found: <name>") when the data lacks the
  // skin, which then stays as it was; a missing graphic or skeleton is logged.
  static void ChangeSkin(Engine::SkeletonGraphic* graphic, const std::string& skinName);
  // Corners on the screen (0, 0, width, height): left and bottom edges count,
  // right and top do not, nor corners behind the camera. False (logged)
  // without a rectangle or camera.
  static bool IsFullyVisibleFrom(const Engine::RectTransform* rectTransform, const Engine::Camera* camera);
  static bool IsVisibleFrom(const Engine::RectTransform* rectTransform, const Engine::Camera* camera);

  // ---- the press-and-release click, through the panels' pointer relay
  using PointerHandler = std::function<void(Engine::GameObject*, std::shared_ptr<Engine::PointerEventData>)>;
  // Filled by the wiring: makes onDown and onUp the object's relay's only press and
  // release handlers (adding the relay when the object has none).
  static inline std::function<void(Engine::GameObject*, PointerHandler, PointerHandler)> InstallCommonClickSlot;
  // Through the slot; false (logged) while it is empty or without an object.
  static bool InstallCommonClick(Engine::GameObject* go, PointerHandler onDown, PointerHandler onUp);
  // The popups' button click: a press shrinks the object to 0.8 (when doScale),
  // a release brings it back to 1 and calls the handler once that ends, 0.2 s
  // later. The newest call on an object replaces the earlier one. An object
  // destroyed in between gets no call: its tweens die with it.
  static void OnUpClick(Engine::GameObject* go, PointerHandler handler, bool doScale);

  // ---- folders and dates; the folder operations act only inside the app's own
  // folders and answer false (logged) on refusal or failure.
  static bool DeleteDirectory(const std::string& path);
  // Every file of the source tree to the same relative place under the target
  // (replacing what is there), then the source folder is removed.
  static bool MoveDirectory(const std::string& source, const std::string& target);
  // Year, month, day, hour, minute, second of the local time as digits, the
  // year unpadded, the others two each: "20190302040506".
  static std::string GetTavroDateString(LocalClock::TimePoint time);
};

}  // namespace HollinMain
