/*
 * Moves a content rectangle inside a view by drag, wheel, inertia and a spring at the edges.
 * UpdateBounds measures both rectangles in the view's local space, CalculateOffset tells how far
 * the content must move back to cover the view, and SetContentAnchoredPosition writes the result.
 * Pointer handlers move the content at once, while LateUpdate glides or springs it, samples the
 * drag velocity and raises onValueChanged. Bounds must be fresh before an offset is asked for, so
 * the entry points measure first.
 */
#include "engine/ui/controls/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/MathFields.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/events/PointerEventData.h"

namespace Engine {
namespace {

bool IsLeft(const PointerEventData& data) { return data.button == PointerEventData::InputButton::Left; }

// How far content dragged past an edge follows the pointer: less and less, never
// more than the view's size.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  // Grows towards viewSize without reaching it and keeps the sign: with a view of 100, a pull of
  // 50 gives about 21.6 and a pull of 100 about 35.5.
  return (1 - 1 / (std::abs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards target that reaches it in about smoothTime
// seconds without passing it.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  // Keeps the division below finite when the time is zero.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * deltaTime;
  // A cheap approximation of exp(-x), which stays between 0 and 1 for any x from 0 up, so long
  // frames do not make the spring blow up.
  const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // True when the output has reached or passed the target from either side; it then rests there
  // with no velocity.
  if ((target - current > 0) == (output > target)) {
    output = target;
    velocity = 0;
  }
  return output;
}

}  // namespace

const TypeInfo& ScrollRect::StaticType() {
  static const TypeInfo& t = TypeBuilder<ScrollRect>("ScrollRect", "Engine.UI.ScrollRect").Done();
  return t;
}

RectTransform* ScrollRect::viewRect() const {
  // Without a viewport the component's own rectangle is the view.
  if (RectTransform* v = viewport.Get()) return v;
  return rectTransform();
}

void ScrollRect::UpdateBounds() {
  RectTransform* view = viewRect();
  if (!view) return;
  const Rect r = view->rect();
  mViewBounds = {r.min(), r.max()};
  RectTransform* c = content.Get();
  if (!c) {
    mContentBounds = {};
    return;
  }
  Vector3 corners[4];
  // This applies the content's layout first, so an anchoredPosition written just before is already
  // measured.
  c->GetWorldCorners(corners);
  // The view need not be above the content, so its own Transform is brought up to date before its
  // matrix is read.
  view->ApplyLayout();
  const glm::mat4 toView = glm::inverse(view->transform()->localToWorldMatrix());
  Bounds b;
  for (int i = 0; i < 4; ++i) {
    const Vector2 p = Vector2(toView * glm::vec4(corners[i], 1));
    // All four corners are compared, since turned content may have its extremes at any of them.
    b.min = i == 0 ? p : glm::min(b.min, p);
    b.max = i == 0 ? p : glm::max(b.max, p);
  }
  // Content smaller than the view counts as the view's size, placed by its pivot.
  Vector2 size = b.size(), center = b.center();
  const Vector2 excess = mViewBounds.size() - size;
  for (int axis = 0; axis < 2; ++axis) {
    if (excess[axis] > 0) {
      // Example: a view from -50 to 50 and content from 10 to 50 with pivot 1 leave an excess of
      // 60. The centre moves from 30 to 0 and the size becomes 100, so the edge at the pivot stays
      // at 50.
      center[axis] -= excess[axis] * (c->pivot[axis] - 0.5f);
      size[axis] = mViewBounds.size()[axis];
    }
  }
  mContentBounds = {center - size * 0.5f, center + size * 0.5f};
}

// Returns what to add after moving the content by delta so that no gap shows at an edge; zero
// means none is needed. The tolerance of 0.001 keeps rounding from counting as a gap.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset{0, 0};
  if (movementType == MovementType::Unrestricted) return offset;
  const Vector2 min = mContentBounds.min + delta, max = mContentBounds.max + delta;
  if (horizontal) {
    const float minOffset = mViewBounds.min.x - min.x, maxOffset = mViewBounds.max.x - max.x;
    // With the view from 0 to 100 and content from 20 to 220, a gap of 20 shows on the left and
    // the offset is -20.
    if (minOffset < -0.001f) offset.x = minOffset;
    else if (maxOffset > 0.001f) offset.x = maxOffset;
  }
  if (vertical) {
    // The top edge comes first: a list shorter than its view sits at the top.
    const float minOffset = mViewBounds.min.y - min.y, maxOffset = mViewBounds.max.y - max.y;
    if (maxOffset > 0.001f) offset.y = maxOffset;
    else if (minOffset < -0.001f) offset.y = minOffset;
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content.Get();
  if (!c) return;
  // A direction that is switched off keeps its present value, whatever the caller worked out.
  if (!horizontal) position.x = c->anchoredPosition.x;
  if (!vertical) position.y = c->anchoredPosition.y;
  if (position == c->anchoredPosition) return;
  c->anchoredPosition = position;
  UpdateBounds();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
  // Pressing stops a glide at once, even if no drag follows.
  if (IsLeft(eventData)) mVelocity = {0, 0};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
  RectTransform* view = viewRect();
  if (!IsLeft(eventData) || !IsActive() || !view || !content) return;
  UpdateBounds();
  // The conversion leaves its output untouched on a miss, so the start needs a defined value.
  mPointerStartLocalCursor = {0, 0};
  RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, eventData.position, eventData.pressEventCamera(),
                                                           mPointerStartLocalCursor);
  // OnDrag works from this fixed start instead of adding up steps, so content pulled back at an
  // edge still follows the pointer's total movement.
  mContentStartPosition = content->anchoredPosition;
  mDragging = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
  RectTransform* view = viewRect();
  RectTransform* c = content.Get();
  if (!mDragging || !IsLeft(eventData) || !IsActive() || !view || !c) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, eventData.position, eventData.pressEventCamera(), local))
    return;
  UpdateBounds();
  Vector2 position = mContentStartPosition + (local - mPointerStartLocalCursor);
  // The measured bounds belong to the present position, so the offset is asked for the move from
  // there, not from the start of the drag.
  const Vector2 offset = CalculateOffset(position - c->anchoredPosition);
  // The content first goes back to the edge, and elastic movement then lets it out by the reduced
  // amount: 100 past the edge in a view of 100 becomes 0, then about 35.5.
  position += offset;
  if (movementType == MovementType::Elastic)
    for (int axis = 0; axis < 2; ++axis)
      if (offset[axis] != 0) position[axis] -= RubberDelta(offset[axis], mViewBounds.size()[axis]);
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
  if (IsLeft(eventData)) mDragging = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
  RectTransform* c = content.Get();
  if (!IsActive() || !c) return;
  UpdateBounds();
  // A wheel turned up shows what lies above: content moves down.
  Vector2 delta{eventData.scrollDelta.x, -eventData.scrollDelta.y};
  if (vertical && !horizontal) {
    // With one direction open, the stronger wheel axis drives it: a delta of (3, -1) in a vertical
    // view scrolls by 3.
    if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  if (mDragging) mScrolling = true;
  Vector2 position = c->anchoredPosition + delta * scrollSensitivity;
  // Only clamped content is held here; elastic content may pass the edge, and LateUpdate springs
  // it back.
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition);
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.Get();
  if (!c) return;
  UpdateBounds();
  // Unscaled time keeps the scrolling independent of slowed or paused game time.
  const float dt = Time::unscaledDeltaTime();
  const Vector2 offset = CalculateOffset({0, 0});
  if (dt > 0 && !mDragging && (offset != Vector2{0, 0} || mVelocity != Vector2{0, 0})) {
    Vector2 position = c->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && offset[axis] != 0) {
        float speed = mVelocity[axis];
        const float smoothTime = mScrolling ? elasticity * 3 : elasticity;
        // The target is the present position plus the offset, which is where the edge meets the
        // view.
        position[axis] = SmoothDamp(c->anchoredPosition[axis], c->anchoredPosition[axis] + offset[axis], speed, smoothTime, dt);
        mVelocity[axis] = std::abs(speed) < 1 ? 0 : speed;
      } else if (inertia) {
        // The power makes the slowdown independent of frame rate: at a rate of 0.25, half a second
        // halves the velocity, in one step or in many. Speeds under 1 then drop to 0, so the glide
        // ends.
        mVelocity[axis] *= std::pow(decelerationRate, dt);
        if (std::abs(mVelocity[axis]) < 1) mVelocity[axis] = 0;
        position[axis] += mVelocity[axis] * dt;
      } else {
        mVelocity[axis] = 0;
      }
    }
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition);
    SetContentAnchoredPosition(position);
  }
  if (mDragging && inertia && dt > 0) {
    // Measured against the position of the last recorded frame, so this must come before
    // UpdatePrevData.
    const Vector2 newVelocity = (c->anchoredPosition - mPrevPosition) / dt;
    // Blending smooths out uneven pointer steps: with dt 0.02 a fifth of the difference is taken,
    // so 0 moves to 100 when the new velocity is 500. The cap stops long frames from overshooting.
    mVelocity += (newVelocity - mVelocity) * std::min(1.0f, dt * 10);
  }
  if (!mHasPrev || mViewBounds != mPrevViewBounds || mContentBounds != mPrevContentBounds ||
      c->anchoredPosition != mPrevPosition) {
    const bool first = !mHasPrev;
    // Saved before the event is raised, so a listener that moves the content is noticed on the
    // next pass. The first pass after enabling only records, without an event.
    UpdatePrevData();
    if (!first)
      if (auto event = onValueChanged) event->Invoke(normalizedPosition());
  }
  mScrolling = false;
}

void ScrollRect::UpdatePrevData() {
  mPrevPosition = content ? content->anchoredPosition : Vector2{0, 0};
  mPrevViewBounds = mViewBounds;
  mPrevContentBounds = mContentBounds;
  mHasPrev = true;
}

float ScrollRect::NormalizedAlong(int axis) {
  UpdateBounds();
  const float hidden = mContentBounds.size()[axis] - mViewBounds.size()[axis];
  // When nothing is hidden there is no range to divide by, so the answer is one end or the other.
  if (hidden <= 0.001f) return mViewBounds.min[axis] > mContentBounds.min[axis] ? 1.0f : 0.0f;
  // Runs from 0 at the minimum edge to 1 at the maximum: view from 0 to 100 and content from -50
  // to 250 hide 200, which gives 0.25.
  return (mViewBounds.min[axis] - mContentBounds.min[axis]) / hidden;
}

float ScrollRect::horizontalNormalizedPosition() { return NormalizedAlong(0); }
float ScrollRect::verticalNormalizedPosition() { return NormalizedAlong(1); }
Vector2 ScrollRect::normalizedPosition() { return {NormalizedAlong(0), NormalizedAlong(1)}; }

void ScrollRect::SetNormalizedPosition(Vector2 value) {
  SetNormalizedPosition(value.x, 0);
  SetNormalizedPosition(value.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = content.Get();
  if (!c) return;
  UpdateBounds();
  const float hidden = mContentBounds.size()[axis] - mViewBounds.size()[axis];
  // The inverse of NormalizedAlong: 0.25 of a hidden 200 puts the content's minimum 50 below the
  // view's. The value is not limited to 0 to 1, so others go past the edges.
  const float wantedMin = mViewBounds.min[axis] - value * hidden;
  const float move = wantedMin - mContentBounds.min[axis];
  if (std::abs(move) > 0.01f) {
    c->anchoredPosition[axis] += move;
    // A remaining glide would carry the content away from the position just set.
    mVelocity[axis] = 0;
    UpdateBounds();
  }
}

void ScrollRect::OnEnable() {
  // Makes the next LateUpdate record a new baseline instead of reporting changes made while
  // disabled.
  mHasPrev = false;
  mDragging = false;
}

void ScrollRect::OnDisable() {
  mDragging = false;
  mScrolling = false;
  mVelocity = {0, 0};
}

}  // namespace Engine
