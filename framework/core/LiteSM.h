#pragma once
// A small state machine for scripts that drive their own states: a requested
// state is taken over on the next tick, the current one is ticked with the
// elapsed time, and typed named parameters travel with the machine.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "framework/core/LiteState.h"

namespace TAVRO {

class LiteSM {
 public:
  using StateCallback = std::function<void(LiteState&)>;

  LiteSM() = default;
  // Registered states point back here, so the machine is not copied.
  LiteSM(const LiteSM&) = delete;
  LiteSM& operator=(const LiteSM&) = delete;
  ~LiteSM();

  // Names the state, makes this its performer and registers it; answers it.
  // An absent state, the name "None" or a name already registered logs an
  // error and answers none.
  std::shared_ptr<LiteState> Add(const std::string& name, std::shared_ptr<LiteState> state);
  std::shared_ptr<LiteState> Add(const std::string& name, StateCallback onEnter, StateCallback onUpdate,
                                 StateCallback onExit);
  // Forgets the current state (no exit) and every state; requests and parameters stay.
  void Clear();

  LiteState* CurState() const { return mCurState.get(); }
  const std::string& NextState() const { return mNextState; }
  // Ignored while locked; the current state's own name cancels a pending
  // change; "None" leaves the current state at once.
  void SetNextState(const std::string& name);

  // One tick: a pending change, else the current state's update.
  void Update(float deltaTime);

  // ---- parameters: one table per type; setters answer the value.
  int SetIntParam(const std::string& name, int value);
  float SetFloatParam(const std::string& name, float value);
  int64_t SetLongParam(const std::string& name, int64_t value);
  bool SetBoolParam(const std::string& name, bool value);
  std::string SetStringParam(const std::string& name, const std::string& value);
  Engine::Vector3 SetVec3Param(const std::string& name, const Engine::Vector3& value);
  Engine::GameObject* SetGameObjParam(const std::string& name, Engine::GameObject* value);

  int GetIntParam(const std::string& name, int defaultValue) const;
  float GetFloatParam(const std::string& name, float defaultValue) const;
  int64_t GetLongParam(const std::string& name, int64_t defaultValue) const;
  bool GetBoolParam(const std::string& name, bool defaultValue) const;
  std::string GetStringParam(const std::string& name, const std::string& defaultValue) const;
  Engine::Vector3 GetVec3Param(const std::string& name) const;
  Engine::Vector3 GetVec3Param(const std::string& name, const Engine::Vector3& defaultValue) const;
  // A stored object that was destroyed since answers none.
  Engine::GameObject* GetGameObjParam(const std::string& name) const;
  Engine::GameObject* GetGameObjParam(const std::string& name, Engine::GameObject* defaultValue) const;

  bool StateLocked = false;

 private:
  static inline const std::string kNone = "None";

  void Tick(float deltaTime);

  std::map<std::string, std::shared_ptr<LiteState>> mStates;
  std::shared_ptr<LiteState> mCurState;
  std::string mNextState = kNone;
  // Every state ever added, so their performer can be cleared when the machine goes.
  std::vector<std::weak_ptr<LiteState>> mAdded;
  bool mTicking = false;
  bool mLeaving = false;

  std::map<std::string, int> mIntParams;
  std::map<std::string, float> mFloatParams;
  std::map<std::string, int64_t> mLongParams;
  std::map<std::string, bool> mBoolParams;
  std::map<std::string, std::string> mStringParams;
  std::map<std::string, Engine::Vector3> mVec3Params;
  std::map<std::string, Engine::Ref<Engine::GameObject>> mGameObjectParams;
};

}  // namespace TAVRO
