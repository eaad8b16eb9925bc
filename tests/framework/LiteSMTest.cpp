/*
 * Checks a state machine that switches between named states as it is ticked. SetNextState only
 * records a request; the next Update exits the old state, enters the new one and runs no update in
 * that tick, whereas a request for "None" leaves at once. The fixture's states write their
 * callbacks into one event list, so the tests compare order as well as values. Later tests cover
 * refused requests, calls made from inside callbacks, how long states live, and the parameter
 * tables.
 */
#include "framework/core/LiteSM.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "tests/support/TestEngine.h"

namespace {

using TAVRO::LiteSM;
using TAVRO::LiteState;

class LiteSMTest : public ArboTest::TestEngine {
 protected:
  // Adds a state whose callbacks record "<name>.<what>" with what they saw.
  std::shared_ptr<LiteState> AddRecorded(const std::string& name) {
    // The exit event records NextState at that moment, which shows that the request is still
    // pending while the old state leaves. std::to_string prints six decimals, so a TickTime of
    // 0.75 reads "0.750000".
    return mSM.Add(
        name, [this](LiteState& s) { mEvents.push_back(s.Name + ".enter from " + s.LastState); },
        [this](LiteState& s) {
          mEvents.push_back(s.Name + ".update " + std::to_string(s.LoopTimes) + " " + std::to_string(s.TickTime));
        },
        [this](LiteState& s) { mEvents.push_back(s.Name + ".exit next " + mSM.NextState()); });
  }

  LiteSM mSM;
  std::vector<std::string> mEvents;
};

TEST_F(LiteSMTest, RequestIsTakenOverOnTheNextTickWithoutAnUpdate) {
  auto a = AddRecorded("A");
  EXPECT_EQ(a->Name, "A");
  EXPECT_EQ(a->Performer, &mSM);
  EXPECT_EQ(mSM.CurState(), nullptr);
  EXPECT_EQ(mSM.NextState(), "None");

  mSM.SetNextState("A");
  EXPECT_EQ(mSM.CurState(), nullptr);
  // This tick only switches: its 0.25 seconds are not added to the new state's TickTime, which is
  // still 0 below.
  mSM.Update(0.25f);
  EXPECT_EQ(mSM.CurState(), a.get());
  EXPECT_EQ(mSM.NextState(), "None");
  EXPECT_EQ(a->LastState, "None");
  EXPECT_EQ(a->TickTime, 0.0f);
  EXPECT_EQ(a->LoopTimes, 0);
  EXPECT_EQ(mEvents, (std::vector<std::string>{"A.enter from None"}));

  mSM.Update(0.5f);
  mSM.Update(0.25f);
  // 0.5 + 0.25 is exact in binary floating point, so a plain equality check holds.
  EXPECT_EQ(a->TickTime, 0.75f);
  EXPECT_EQ(a->LoopTimes, 2);
  // The update callback already sees the new count.
  EXPECT_EQ(mEvents.back(), "A.update 2 0.750000");
}

TEST_F(LiteSMTest, ChangeExitsTheOldStateBeforeEnteringTheNew) {
  auto a = AddRecorded("A");
  auto b = AddRecorded("B");
  mSM.SetNextState("A");
  mSM.Update(0);
  mSM.Update(1.0f);
  mSM.SetNextState("B");
  mSM.Update(0);
  // The exit callback still sees "B" as the request, and the enter callback already sees "A" as
  // the state it came from.
  EXPECT_EQ(mEvents, (std::vector<std::string>{"A.enter from None", "A.update 1 1.000000", "A.exit next B",
                                               "B.enter from A"}));
  EXPECT_EQ(b->LastState, "A");

  // Back to A: its counters restart at the entry.
  mSM.SetNextState("A");
  mSM.Update(0);
  EXPECT_EQ(a->LoopTimes, 0);
  EXPECT_EQ(a->TickTime, 0.0f);
  EXPECT_EQ(a->LastState, "B");
}

TEST_F(LiteSMTest, RequestsCancelLeaveOrAreIgnoredWhileLocked) {
  AddRecorded("A");
  AddRecorded("B");
  mSM.SetNextState("A");
  mSM.Update(0);

  // The current state's own name cancels a pending change.
  mSM.SetNextState("B");
  mSM.SetNextState("A");
  EXPECT_EQ(mSM.NextState(), "None");
  mSM.Update(0.5f);
  EXPECT_EQ(mEvents.back(), "A.update 1 0.500000");

  // While locked, requests are dropped, not queued. That includes "None", which would otherwise
  // leave A at once.
  mSM.StateLocked = true;
  mSM.SetNextState("B");
  mSM.SetNextState("None");
  EXPECT_EQ(mSM.NextState(), "None");
  mSM.StateLocked = false;  // does not revive them
  mSM.Update(0);
  EXPECT_EQ(mSM.CurState()->Name, "A");

  // "None" leaves at once; later ticks do nothing.
  mEvents.clear();
  mSM.SetNextState("None");
  // The exit ran inside SetNextState, with no tick in between.
  EXPECT_EQ(mEvents, (std::vector<std::string>{"A.exit next None"}));
  EXPECT_EQ(mSM.CurState(), nullptr);
  mSM.Update(1.0f);
  EXPECT_EQ(mEvents.size(), 1u);
}

TEST_F(LiteSMTest, RequestsFromCallbacks) {
  // From enter: next tick. From exit during a tick: overwritten.
  auto a = mSM.Add("A", [this](LiteState&) { mSM.SetNextState("B"); }, nullptr, nullptr);
  // When B leaves for C during a tick, its exit callback asks for A. The tick still enters C and
  // then clears the request, so A is never entered.
  auto b = mSM.Add("B", nullptr, nullptr, [this](LiteState&) { mSM.SetNextState("A"); });
  auto c = mSM.Add("C", nullptr, nullptr, nullptr);
  mSM.SetNextState("A");
  mSM.Update(0);
  EXPECT_EQ(mSM.CurState(), a.get());
  // The request made by A's enter callback survives the tick that entered A, so the pending name
  // is not cleared after the callback.
  EXPECT_EQ(mSM.NextState(), "B");
  mSM.Update(0);
  EXPECT_EQ(mSM.CurState(), b.get());
  mSM.SetNextState("C");
  mSM.Update(0);
  EXPECT_EQ(mSM.CurState(), c.get());
  EXPECT_EQ(mSM.NextState(), "None");
}

TEST_F(LiteSMTest, UnknownStateIsLoggedAndDroppedNotFailedEveryTick) {
  auto a = AddRecorded("A");
  mSM.SetNextState("A");
  mSM.Update(0);
  mSM.SetNextState("Missing");
  mSM.Update(0.5f);
  // The bad request is discarded when it is reported; were it kept, each later tick would log it
  // again.
  EXPECT_EQ(LogCount("LiteSM: no state named \"Missing\""), 1);
  EXPECT_EQ(mSM.NextState(), "None");
  EXPECT_EQ(mSM.CurState(), a.get());
  EXPECT_EQ(a->LoopTimes, 1);  // the tick went on as an ordinary update
  mSM.Update(0.5f);
  EXPECT_EQ(LogCount("no state named"), 1);

  // Clear while a request is pending: the same path.
  mSM.SetNextState("None");
  mSM.SetNextState("A");
  mSM.Clear();
  EXPECT_EQ(mSM.CurState(), nullptr);
  // Clear removes the states but keeps the pending name, so the next tick looks up a state that is
  // gone and reports it.
  EXPECT_EQ(mSM.NextState(), "A");
  mSM.Update(0);
  EXPECT_EQ(LogCount("LiteSM: no state named \"A\""), 1);
  EXPECT_EQ(mSM.NextState(), "None");
}

TEST_F(LiteSMTest, AddRefusesDuplicatesTheNoneNameAndAbsentStates) {
  auto first = AddRecorded("A");
  auto other = std::make_shared<LiteState>();
  // A refused state is left untouched: its name stays "None" and it gets no performer, so it could
  // still be added elsewhere.
  EXPECT_EQ(mSM.Add("A", other), nullptr);
  EXPECT_TRUE(LogContains("LiteSM.Add: a state named \"A\" is already registered"));
  EXPECT_EQ(other->Name, "None");
  EXPECT_EQ(other->Performer, nullptr);
  EXPECT_EQ(mSM.Add("None", other), nullptr);
  EXPECT_EQ(mSM.Add("B", nullptr), nullptr);
  mSM.SetNextState("A");
  mSM.Update(0);
  EXPECT_EQ(mSM.CurState(), first.get());
}

TEST_F(LiteSMTest, DerivedStatesOverrideTheNotifications) {
  struct Counting : LiteState {
    int enters = 0, updates = 0;
    void OnNotifyEnter() override {
      ++enters;
      // The base method is what raises OnEnter; without this call the subscriber below would not
      // be counted.
      LiteState::OnNotifyEnter();
    }
    void OnNotifyUpdate() override { ++updates; }  // no base: LoopTimes stays
  };
  auto counting = std::make_shared<Counting>();
  EXPECT_EQ(mSM.Add("C", counting), counting);
  int entered = 0;
  counting->OnEnter.Add([&](LiteState&) { ++entered; });
  mSM.SetNextState("C");
  mSM.Update(0);
  mSM.Update(0.5f);
  mSM.Update(0.5f);
  EXPECT_EQ(counting->enters, 1);
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(counting->updates, 2);
  EXPECT_EQ(counting->LoopTimes, 0);
  // TickTime grows by 0.5 + 0.5 although the override skips the base, so the machine adds the time
  // itself, while LoopTimes is counted in the base notification.
  EXPECT_EQ(counting->TickTime, 1.0f);
}

TEST_F(LiteSMTest, ReentrantCallbacksNeitherRecurseNorTouchFreedStates) {
  // Leaving again from the exit callback: one exit, no endless recursion.
  int exits = 0;
  mSM.Add("D", nullptr, nullptr, [&](LiteState&) {
    ++exits;
    // Leaving happens at once, so this request arrives while the exit is still running. It must
    // not start a second exit, or the callback would call itself without end.
    mSM.SetNextState("None");
  });
  mSM.SetNextState("D");
  mSM.Update(0);
  mSM.SetNextState("None");
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(mSM.CurState(), nullptr);

  // Ticking from an enter callback is refused.
  mSM.Add("E", [this](LiteState&) { mSM.Update(1.0f); }, nullptr, nullptr);
  mSM.SetNextState("E");
  mSM.Update(0);
  EXPECT_TRUE(LogContains("LiteSM.Update: called from inside a tick; ignored"));
  // The nested Update(1.0f) did nothing: E was entered but not updated.
  EXPECT_EQ(mSM.CurState()->LoopTimes, 0);

  // Clearing from an exit callback frees the state only after its callbacks.
  std::weak_ptr<LiteState> weak = mSM.Add("F", nullptr, nullptr, [this](LiteState& s) {
    mSM.Clear();
    // Writing to the state after Clear is valid only because the machine holds it until the exit
    // callbacks return.
    s.LoopTimes = 42;  // still alive here
  });
  mSM.SetNextState("F");
  mSM.Update(0);
  mSM.SetNextState("None");
  // The test keeps just a weak pointer, so the machine was the only owner and the state is gone
  // once the exit is over.
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(mSM.CurState(), nullptr);
}

TEST_F(LiteSMTest, StatesForgetTheirPerformerWhenTheMachineGoes) {
  std::shared_ptr<LiteState> kept;
  {
    LiteSM machine;
    kept = machine.Add("K", nullptr, nullptr, nullptr);
    machine.Add("J", nullptr, nullptr, nullptr);
    machine.Clear();  // removed states still name their machine while it lives
    EXPECT_EQ(kept->Performer, &machine);
  }
  // Both states were removed by Clear before the machine died, so the machine still has to reach
  // removed states to reset the pointer; otherwise K would point at a destroyed machine.
  EXPECT_EQ(kept->Performer, nullptr);
  EXPECT_EQ(kept->Name, "K");
}

TEST_F(LiteSMTest, ParametersLiveInOneTablePerType) {
  EXPECT_EQ(mSM.SetIntParam("n", 3), 3);
  EXPECT_EQ(mSM.SetFloatParam("f", 1.5f), 1.5f);
  // The name "n" is already used for an int. The two do not collide, and 1LL << 40 would not fit a
  // 32-bit int, so a mix-up would show.
  EXPECT_EQ(mSM.SetLongParam("n", 1LL << 40), 1LL << 40);
  EXPECT_TRUE(mSM.SetBoolParam("b", true));
  EXPECT_EQ(mSM.SetStringParam("s", "text"), "text");
  EXPECT_EQ(mSM.SetVec3Param("v", {1, 2, 3}), Engine::Vector3(1, 2, 3));
  mSM.SetIntParam("n", 4);  // replaces

  EXPECT_EQ(mSM.GetIntParam("n", -1), 4);
  EXPECT_EQ(mSM.GetLongParam("n", -1), 1LL << 40);
  // There is no conversion between tables: "n" exists as int and long, yet the float lookup
  // returns its default.
  EXPECT_EQ(mSM.GetFloatParam("n", 9.0f), 9.0f);  // stored only as int and long
  EXPECT_EQ(mSM.GetFloatParam("f", 0), 1.5f);
  EXPECT_TRUE(mSM.GetBoolParam("b", false));
  EXPECT_FALSE(mSM.GetBoolParam("x", false));
  EXPECT_EQ(mSM.GetStringParam("s", "d"), "text");
  EXPECT_EQ(mSM.GetStringParam("x", "d"), "d");
  EXPECT_EQ(mSM.GetVec3Param("v"), Engine::Vector3(1, 2, 3));
  EXPECT_EQ(mSM.GetVec3Param("x"), Engine::Vector3(0));
  EXPECT_EQ(mSM.GetVec3Param("x", {7, 7, 7}), Engine::Vector3(7));

  Engine::GameObject* go = Engine::GameObject::Create("target");
  Engine::GameObject* fallback = Engine::GameObject::Create("fallback");
  EXPECT_EQ(mSM.SetGameObjParam("g", go), go);
  EXPECT_EQ(mSM.GetGameObjParam("g"), go);
  EXPECT_EQ(mSM.GetGameObjParam("x"), nullptr);
  EXPECT_EQ(mSM.GetGameObjParam("x", fallback), fallback);
  Engine::Destroy(go);
  Step();
  // A destroyed object reads as none, never as a stale pointer.
  EXPECT_EQ(mSM.GetGameObjParam("g", fallback), nullptr);
}

}  // namespace
