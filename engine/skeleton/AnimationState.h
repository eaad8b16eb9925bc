#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"

namespace Engine {

struct TrackEntry {
  const Animation* animation = nullptr;
  bool loop = false;
  float trackTime = 0;  // seconds since it was set

  // Where in the animation the track is: wrapped when looping, held at the end otherwise.
  float AnimationTime() const;
};

// Which animation plays on which track and how far along it is. Tracks apply
// in ascending order, so a higher track wins where both key the same thing.
class AnimationState {
 public:
  explicit AnimationState(std::shared_ptr<const SkeletonData> data);

  // std::invalid_argument for a negative track or an animation the data lacks
  // ("Animation not found: <name>"); the track then keeps what it had.
  TrackEntry& SetAnimation(int track, const std::string& animationName, bool loop);
  const TrackEntry* GetCurrent(int track) const;
  void ClearTrack(int track) { mTracks.erase(track); }
  void ClearTracks() { mTracks.clear(); }

  // Advances every track by delta x timeScale.
  void Update(float delta);
  // Poses the skeleton at the tracks' times: attachment keys set what a slot
  // shows (through the skeleton's skin), rotate keys turn bones from their setup rotation.
  void Apply(Skeleton& skeleton) const;

  float timeScale = 1;

 private:
  std::shared_ptr<const SkeletonData> mData;
  std::map<int, TrackEntry> mTracks;
};

}  // namespace Engine
