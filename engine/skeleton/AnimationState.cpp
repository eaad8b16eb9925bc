/*
 * Keeps a playing animation and its elapsed time for each numbered track, and writes the resulting
 * pose into a Skeleton. SetAnimation fills a track, Update moves the track times on, and Apply
 * converts each time to a position in its animation and looks up the keys there. Apply changes
 * just the slots and bones that the animations key, and leaves world transforms alone, so
 * Skeleton::UpdateWorldTransform has to follow it.
 */
#include "engine/skeleton/AnimationState.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Format.h"

namespace Engine {

namespace {

// The last key at or before time; none before the first key.
template <class V>
const TimelineKey<V>* KeyAt(const std::vector<TimelineKey<V>>& keys, float time) {
  // upper_bound finds the first key later than time, so the one before it is wanted. With keys at
  // 0, 1, 1 and 2 and time 1, it finds the key at 2 and the second key at 1 is returned.
  auto after = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const auto& k) { return t < k.time; });
  return after == keys.begin() ? nullptr : &*std::prev(after);
}

// Needs at least one key, which ApplyAnimation checks. Before the first key its value holds, and
// after the last key that one's.
float RotationAt(const std::vector<TimelineKey<float>>& keys, float time) {
  const TimelineKey<float>* key = KeyAt(keys, time);
  if (!key) return keys.front().value;
  const size_t next = static_cast<size_t>(key - keys.data()) + 1;
  if (next == keys.size()) return key->value;
  const TimelineKey<float>& to = keys[next];
  const float span = to.time - key->time;
  // With 0 degrees at 1 s and 90 at 3 s, time 2 gives 0 + 90 * 1 / 2 = 45. The values are blended
  // as plain numbers, so 350 to 10 turns back through 180.
  return span > 0 ? key->value + (to.value - key->value) * (time - key->time) / span : to.value;
}

void ApplyAnimation(const Animation& anim, float time, Skeleton& skeleton) {
  for (const AttachmentTimeline& t : anim.attachments) {
    const auto* key = KeyAt(t.keys, time);
    // Before its first key a timeline leaves the slot showing what it had, unlike a rotation,
    // which takes its first key's value.
    if (!key) continue;
    Slot& slot = skeleton.slots()[static_cast<size_t>(t.slot)];
    slot.attachment = key->value ? skeleton.GetAttachment(t.slot, *key->value) : nullptr;
  }
  for (const RotateTimeline& t : anim.rotations) {
    if (t.keys.empty()) continue;
    Bone& bone = skeleton.bones()[static_cast<size_t>(t.bone)];
    bone.rotation = bone.data->rotation + RotationAt(t.keys, time);
  }
}

}  // namespace

float TrackEntry::AnimationTime() const {
  const float duration = animation ? animation->duration : 0;
  if (duration <= 0) return 0;
  // With a duration of 2, a track time of 5 gives 1 when looping and 2 when not.
  return loop ? std::fmod(trackTime, duration) : std::min(trackTime, duration);
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : mData(std::move(data)) {
  if (!mData) throw std::invalid_argument("an animation state needs skeleton data");
}

TrackEntry& AnimationState::SetAnimation(int track, const std::string& animationName, bool loop) {
  if (track < 0) throw std::invalid_argument("no track " + Format::Int(track));
  const Animation* anim = mData->FindAnimation(animationName);
  if (!anim) throw std::invalid_argument("Animation not found: " + animationName);
  TrackEntry& entry = mTracks[track];
  // Both checks come before mTracks is indexed, since indexing creates a missing track. Setting
  // the same animation again restarts it from 0.
  entry = {anim, loop, 0};
  return entry;
}

const TrackEntry* AnimationState::GetCurrent(int track) const {
  auto it = mTracks.find(track);
  return it == mTracks.end() ? nullptr : &it->second;
}

void AnimationState::Update(float delta) {
  // A negative delta or timeScale runs a track backwards, but it stops at 0.
  for (auto& [track, entry] : mTracks) entry.trackTime = std::max(0.0f, entry.trackTime + delta * timeScale);
}

void AnimationState::Apply(Skeleton& skeleton) const {
  // Indices in the animation refer to this data; another skeleton's would not fit.
  if (&skeleton.data() != mData.get()) throw std::invalid_argument("the skeleton is not of this state's data");
  for (const auto& [track, entry] : mTracks)
    if (entry.animation) ApplyAnimation(*entry.animation, entry.AnimationTime(), skeleton);
}

}  // namespace Engine
