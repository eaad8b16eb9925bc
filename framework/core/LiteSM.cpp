/*
 * Runs named states one tick at a time. SetNextState normally just records a request, and the next
 * Update carries it out by exiting the current state and entering the requested one; a request for
 * "None" exits at once instead. A tick that switches states does not also run an update. Callbacks
 * may call back into the machine, so the state being run is held by a local shared_ptr and two
 * flags block re-entry. The parameter tables are independent of the states.
 */
#include "framework/core/LiteSM.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"

namespace TAVRO {

namespace {
template <class Map, class Value>
Value Lookup(const Map& table, const std::string& name, Value defaultValue) {
  // Uses find because operator[] would insert a missing name and cannot be called on a const
  // table.
  auto it = table.find(name);
  return it == table.end() ? defaultValue : Value(it->second);
}

template <class Map, class Value>
const Value& Store(Map& table, const std::string& name, const Value& value) {
  table[name] = value;
  // This refers to the caller's argument, not to the table's entry; the setters return by value,
  // so it is copied before it can dangle.
  return value;
}
// Set for a scope, cleared also when a callback throws.
struct ScopedFlag {
  explicit ScopedFlag(bool& flag) : mFlag(flag) { mFlag = true; }
  ~ScopedFlag() { mFlag = false; }
  bool& mFlag;
};
}  // namespace

LiteSM::~LiteSM() {
  for (const auto& weak : mAdded) {
    // A state added to another machine since then has that machine as its performer and must keep
    // it.
    if (auto state = weak.lock(); state && state->Performer == this) state->Performer = nullptr;
  }
}

std::shared_ptr<LiteState> LiteSM::Add(const std::string& name, std::shared_ptr<LiteState> state) {
  if (!state) {
    Engine::Log::Error("LiteSM.Add: no state given for \"" + name + "\"");
    return nullptr;
  }
  if (name == kNone) {
    // The name means "no state": a state under it could never be entered.
    Engine::Log::Error("LiteSM.Add: \"None\" is not a state name");
    return nullptr;
  }
  if (mStates.count(name) != 0) {
    Engine::Log::Error("LiteSM.Add: a state named \"" + name + "\" is already registered");
    return nullptr;
  }
  // Written after all the checks, so a refused state keeps its old name and performer.
  state->Name = name;
  state->Performer = this;
  mStates.emplace(name, state);
  // Dropping dead entries here keeps the list from growing when states are cleared and added again
  // and again.
  std::erase_if(mAdded, [](const std::weak_ptr<LiteState>& weak) { return weak.expired(); });
  mAdded.push_back(state);
  return state;
}

std::shared_ptr<LiteState> LiteSM::Add(const std::string& name, StateCallback onEnter, StateCallback onUpdate,
                                       StateCallback onExit) {
  auto state = std::make_shared<LiteState>();
  // Absent callbacks are not added.
  state->OnUpdate.Add(std::move(onUpdate));
  state->OnEnter.Add(std::move(onEnter));
  state->OnExit.Add(std::move(onExit));
  return Add(name, std::move(state));
}

// A pending request survives this: it enters a state of that name added before the next tick,
// otherwise that tick logs it and drops it.
void LiteSM::Clear() {
  mCurState.reset();
  mStates.clear();
}

void LiteSM::SetNextState(const std::string& name) {
  // The lock refuses new requests only; one already pending is still carried out by Tick.
  if (StateLocked) return;
  if (mCurState && mCurState->Name == name) {
    mNextState = kNone;
    return;
  }
  mNextState = name;
  // An exit callback asking for "None" again must not exit the state twice.
  if (name == kNone && mCurState && !mLeaving) {
    // Held while its callbacks run, which may clear the machine.
    std::shared_ptr<LiteState> leaving = mCurState;
    {
      ScopedFlag guard(mLeaving);
      leaving->OnNotifyExit();
    }
    // The exit callbacks may have cleared the machine or ticked it into another state, which must
    // not be dropped here.
    if (mCurState == leaving) mCurState.reset();
  }
}

void LiteSM::Update(float deltaTime) {
  // A callback ticking the machine again would exit or enter the same state twice.
  if (mTicking) {
    Engine::Log::Error("LiteSM.Update: called from inside a tick; ignored");
    return;
  }
  ScopedFlag guard(mTicking);
  Tick(deltaTime);
}

// With A current and B requested, one tick exits A and enters B with TickTime 0; a following tick
// of 0.5 makes TickTime 0.5 and, with LiteState's own notifications, LoopTimes 1.
void LiteSM::Tick(float deltaTime) {
  if (mNextState != kNone) {
    auto it = mStates.find(mNextState);
    if (it != mStates.end()) {
      std::shared_ptr<LiteState> entering = it->second;
      std::shared_ptr<LiteState> leaving = mCurState;
      entering->LastState = leaving ? leaving->Name : kNone;
      entering->TickTime = 0;
      if (leaving) leaving->OnNotifyExit();
      // A request made by the exit callbacks is overwritten here.
      mNextState = kNone;
      // Set before the enter callbacks, so CurState already answers the new state there, and a
      // request they make for another state waits for the next tick.
      mCurState = entering;
      entering->OnNotifyEnter();
      return;
    }
    // An unknown name would otherwise fail every later tick.
    Engine::Log::Error("LiteSM: no state named \"" + mNextState + "\"; the request is dropped");
    mNextState = kNone;
  }
  if (mCurState) {
    // An update callback may call Clear, which drops the machine's own references; this one keeps
    // the state alive until its callbacks return.
    std::shared_ptr<LiteState> current = mCurState;
    current->TickTime += deltaTime;
    current->OnNotifyUpdate();
  }
}

int LiteSM::SetIntParam(const std::string& name, int value) { return Store(mIntParams, name, value); }
float LiteSM::SetFloatParam(const std::string& name, float value) { return Store(mFloatParams, name, value); }
int64_t LiteSM::SetLongParam(const std::string& name, int64_t value) { return Store(mLongParams, name, value); }
bool LiteSM::SetBoolParam(const std::string& name, bool value) { return Store(mBoolParams, name, value); }
std::string LiteSM::SetStringParam(const std::string& name, const std::string& value) {
  return Store(mStringParams, name, value);
}
Engine::Vector3 LiteSM::SetVec3Param(const std::string& name, const Engine::Vector3& value) {
  return Store(mVec3Params, name, value);
}
Engine::GameObject* LiteSM::SetGameObjParam(const std::string& name, Engine::GameObject* value) {
  mGameObjectParams[name] = value;
  return value;
}

int LiteSM::GetIntParam(const std::string& name, int defaultValue) const {
  return Lookup(mIntParams, name, defaultValue);
}
float LiteSM::GetFloatParam(const std::string& name, float defaultValue) const {
  return Lookup(mFloatParams, name, defaultValue);
}
int64_t LiteSM::GetLongParam(const std::string& name, int64_t defaultValue) const {
  return Lookup(mLongParams, name, defaultValue);
}
bool LiteSM::GetBoolParam(const std::string& name, bool defaultValue) const {
  return Lookup(mBoolParams, name, defaultValue);
}
std::string LiteSM::GetStringParam(const std::string& name, const std::string& defaultValue) const {
  return Lookup(mStringParams, name, defaultValue);
}
Engine::Vector3 LiteSM::GetVec3Param(const std::string& name) const { return GetVec3Param(name, Engine::Vector3(0)); }
Engine::Vector3 LiteSM::GetVec3Param(const std::string& name, const Engine::Vector3& defaultValue) const {
  return Lookup(mVec3Params, name, defaultValue);
}
Engine::GameObject* LiteSM::GetGameObjParam(const std::string& name) const { return GetGameObjParam(name, nullptr); }
Engine::GameObject* LiteSM::GetGameObjParam(const std::string& name, Engine::GameObject* defaultValue) const {
  auto it = mGameObjectParams.find(name);
  // The default covers only a name that was never set; a stored object destroyed since then
  // answers none even when a default is given.
  return it == mGameObjectParams.end() ? defaultValue : it->second.Get();
}

}  // namespace TAVRO
