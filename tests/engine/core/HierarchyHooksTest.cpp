// Components hear of parent and child changes of their objects.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "tests/support/TestEngine.h"

using namespace Engine;

namespace {

// Logs the object's name with the kind of change, so one shared log shows who heard what and in
// which order.
class HierarchyWatcher : public Component {
  ARBO_TYPE(HierarchyWatcher, Component)
 public:
  std::vector<std::string>* log = nullptr;
  void OnTransformParentChanged() override { Note("parent"); }
  void OnTransformChildrenChanged() override { Note("children"); }

 private:
  void Note(const char* what) {
    if (log) log->push_back(GetName() + ":" + what);
  }
};

class HierarchyHooksTest : public ArboTest::TestEngine {
 protected:
  // The parent is set before the watcher is added, so the new object does not log its own
  // placement. A watched parent does log it, which is why tests clear the log after building the
  // tree.
  GameObject* Watched(const std::string& name, GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name);
    if (parent) go->SetParent(parent);
    go->AddComponent<HierarchyWatcher>()->log = &log;
    return go;
  }
  std::vector<std::string> log;
};

TEST_F(HierarchyHooksTest, AMovedObjectAndItsChildrenHearOfTheirParentBothParentsOfTheirChildren) {
  GameObject* a = Watched("A");
  GameObject* b = Watched("B");
  GameObject* item = Watched("Item", a);
  Watched("Leaf", item);
  log.clear();
  item->SetParent(b);
  EXPECT_EQ(log, (std::vector<std::string>{"Item:parent", "Leaf:parent", "A:children", "B:children"}));
  log.clear();
  item->SetParent(b);  // no change, no news
  EXPECT_TRUE(log.empty());
  // Moving to the root leaves no new parent to tell, so B alone reports a change of children.
  item->SetParent(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"Item:parent", "Leaf:parent", "B:children"}));
}

TEST_F(HierarchyHooksTest, ReorderingChildrenTellsTheParent) {
  GameObject* parent = Watched("P");
  GameObject* first = Watched("First", parent);
  Watched("Second", parent);
  log.clear();
  // Moves First from index 0 to 1, behind Second; the siblings' parent is unchanged, so they log
  // nothing.
  first->SetSiblingIndex(1);
  EXPECT_EQ(log, (std::vector<std::string>{"P:children"}));
}

TEST_F(HierarchyHooksTest, ComponentsWaitingInABatchHearNothingUntilTheyWake) {
  GameObject* parent = Watched("P");
  // Inside the batch the child's watcher has not woken, so it misses the move. P woke before the
  // batch and hears of its new child.
  mRuntime->BeginBatch();
  GameObject* child = GameObject::Create("Child");
  child->AddComponent<HierarchyWatcher>()->log = &log;
  log.clear();
  child->SetParent(parent);
  mRuntime->EndBatch();
  EXPECT_EQ(log, (std::vector<std::string>{"P:children"}));
}

}  // namespace

const TypeInfo& HierarchyWatcher::StaticType() {
  static const TypeInfo& t = TypeBuilder<HierarchyWatcher>("HierarchyWatcher").Done();
  return t;
}
