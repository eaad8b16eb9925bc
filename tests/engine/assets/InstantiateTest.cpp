/*
 * Tests how Instantiate turns a template or a live object into a new tree of objects. Most tests
 * write JSON and asset files as resources, load the template through Resources, instantiate it,
 * and then compare the objects, the hook log and the error log with exact expectations. The Mover
 * component carries the evidence: its fields show what was read or copied, and its AtAwake members
 * show what was already set when it woke. The hook log is shared, so tests that build other
 * objects first clear it before the call they measure.
 */
#include "engine/assets/Instantiate.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/engine/assets/AssetTestTypes.h"

namespace AssetTest {
namespace {

using Engine::GameObject;
using Engine::GameObjectTemplate;
using Engine::Instantiate;
using Engine::Resources;
using Strings = std::vector<std::string>;

// Covers each field kind Mover registers except spawn. References use the ids, and the root points
// at leaf and branch before the file defines them, so they can only be resolved once the whole
// tree is known. The root gives its rotation as three numbers and Branch as four. Leaf has a
// disabled Probe and Hidden is inactive, which gives the hook checks two different ways of not
// being enabled.
const char* kTree = R"({
  "name": "Tree", "id": "root", "layer": 5, "tag": "Player",
  "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
  "components": [
    {"type": "Mover", "fields": {
      "speed": 2.5, "count": 7, "flag": true, "label": "hi",
      "size": [1, 2], "direction": [0, 1, 0], "box": [1, 2, 3, 4], "turn": [0, 0, 1, 0],
      "tint": [0.5, 0.25, 0], "steps": [1, 2, 3],
      "target": {"ref": "leaf"},
      "probe": {"ref": "leaf"},
      "anchor": {"ref": "branch", "component": "Transform"},
      "links": [{"ref": "root"}, {"ref": "branch"}],
      "text": {"asset": "Texts/note"},
      "picture": {"asset": "Images/dot"}
    }}
  ],
  "children": [
    {"name": "Branch", "id": "branch", "rotation": [0, 0, 0, 1],
     "components": [{"type": "Probe", "fields": {"value": 1}}],
     "children": [
       {"name": "Leaf", "id": "leaf", "components": [
         {"type": "Probe", "enabled": false, "fields": {"value": 2}},
         {"type": "Mover", "fields": {"speed": 9}}
       ]}
     ]},
    {"name": "Hidden", "active": false, "components": [{"type": "Probe"}]}
  ]
})";

class InstantiateTest : public AssetFixture {
 protected:
  // Writes the note and the picture before the load, so the assets the template names already
  // exist whenever they are looked up. Paths are given to Load without the Resources folder and
  // the extension.
  std::shared_ptr<GameObjectTemplate> LoadTree() {
    WriteResource("Texts/note.txt", "note");
    WriteResource("Images/dot.png", Png(1, 1, {1, 2, 3, 4}));
    WriteResource("Prefabs/Tree.prefab", kTree);
    return Resources::Load<GameObjectTemplate>("Prefabs/Tree");
  }
};

TEST_F(InstantiateTest, BuildsTheTreeWithEveryFieldSetBeforeAnythingWakes) {
  auto tree = LoadTree();
  ASSERT_NE(tree, nullptr);
  GameObject* root = Instantiate(tree);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());

  EXPECT_EQ(root->GetName(), "Tree(Clone)");
  EXPECT_EQ(root->GetParent(), nullptr);
  EXPECT_EQ(root->GetScene(), Engine::SceneManager::GetActiveScene());
  EXPECT_EQ(root->layer, 5);
  EXPECT_EQ(root->tag, "Player");
  EXPECT_EQ(root->transform()->localPosition, Engine::Vector3(1, 2, 3));
  EXPECT_EQ(root->transform()->localScale, Engine::Vector3(2, 2, 2));
  Engine::Quaternion quarterTurn = glm::angleAxis(glm::radians(90.0f), Engine::Vector3(0, 1, 0));
  // A quaternion and its negative are the same rotation, so the test takes the absolute dot
  // product, which is 1 for equal turns of either sign.
  EXPECT_NEAR(std::abs(glm::dot(root->transform()->localRotation, quarterTurn)), 1.0f, 1e-5f);

  GameObject* branch = root->FindChild("Branch");
  GameObject* leaf = root->FindChild("Branch/Leaf");
  GameObject* hidden = root->FindChild("Hidden");
  // Stops here if a path finds nothing, because the lines below dereference all three.
  ASSERT_TRUE(branch && leaf && hidden);
  EXPECT_EQ(branch->GetName(), "Branch");  // only the root is named a clone

  auto* mover = root->GetComponent<Mover>();
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->speed, 2.5f);
  EXPECT_EQ(mover->count, 7);
  EXPECT_TRUE(mover->flag);
  EXPECT_EQ(mover->label, "hi");
  EXPECT_EQ(mover->size, Engine::Vector2(1, 2));
  EXPECT_EQ(mover->direction, Engine::Vector3(0, 1, 0));
  EXPECT_EQ(mover->box, Engine::Vector4(1, 2, 3, 4));
  // The constructor takes w first, so [0, 0, 1, 0] in the file, with z = 1, becomes Quaternion(0,
  // 0, 0, 1).
  EXPECT_EQ(mover->turn, Engine::Quaternion(0, 0, 0, 1));  // [x, y, z, w] in the file
  // The file gives three numbers for the colour; the missing alpha comes out as 1.
  EXPECT_EQ(mover->tint, (Engine::Color{0.5f, 0.25f, 0, 1}));
  EXPECT_EQ(mover->steps, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(mover->target.Get(), leaf);  // a reference to an object further down the file
  EXPECT_EQ(mover->probe.Get(), leaf->GetComponent<Probe>());
  EXPECT_EQ(mover->anchor.Get(), branch->transform());
  ASSERT_EQ(mover->links.size(), 2u);
  EXPECT_EQ(mover->links[0].Get(), root);
  EXPECT_EQ(mover->links[1].Get(), branch);
  // Compares pointers, not contents: loading the same path again must give the very object the
  // field holds.
  EXPECT_EQ(mover->text, Resources::Load<Engine::TextAsset>("Texts/note"));
  ASSERT_NE(mover->picture, nullptr);
  EXPECT_EQ(mover->picture->pixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(leaf->GetComponent<Probe>()->value, 2);
  EXPECT_FALSE(leaf->GetComponent<Probe>()->enabled());
  EXPECT_EQ(leaf->GetComponent<Mover>()->speed, 9);

  // Awake ran inside the call, after every field was set.
  EXPECT_EQ(mover->speedAtAwake, 2.5f);
  EXPECT_TRUE(mover->targetAtAwake);
  EXPECT_TRUE(mover->probeAtAwake);
  EXPECT_TRUE(mover->textAtAwake);
  // The order is depth first, parent before child, and each component is enabled right after its
  // own Awake. Leaf's disabled Probe gets Awake but no Enable, and Hidden's Probe gets neither.
  EXPECT_EQ(Events(), (Strings{"Awake Tree(Clone) Mover", "Enable Tree(Clone) Mover", "Awake Branch Probe",
                               "Enable Branch Probe", "Awake Leaf Probe", "Awake Leaf Mover", "Enable Leaf Mover"}));

  // The inactive object wakes when it is activated.
  Events().clear();
  EXPECT_FALSE(hidden->activeSelf());
  // Stepping the engine must not wake an inactive object; only the SetActive call below does.
  Step();
  EXPECT_TRUE(Events().empty());
  hidden->SetActive(true);
  EXPECT_EQ(Events(), (Strings{"Awake Hidden Probe", "Enable Hidden Probe"}));
}

TEST_F(InstantiateTest, EachInstanceReferencesItsOwnObjects) {
  auto tree = LoadTree();
  GameObject* a = Instantiate(tree);
  GameObject* b = Instantiate(tree);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  // Both trees come from the same ids, so each target must be resolved within its own instance and
  // not to the leaf built by the other call.
  EXPECT_EQ(a->GetComponent<Mover>()->target.Get(), a->FindChild("Branch/Leaf"));
  EXPECT_EQ(b->GetComponent<Mover>()->target.Get(), b->FindChild("Branch/Leaf"));
  EXPECT_EQ(a->GetComponent<Mover>()->text, b->GetComponent<Mover>()->text);  // assets are shared
}

TEST_F(InstantiateTest, UnderAParentTheTemplateValuesAreLocal) {
  auto tree = LoadTree();
  GameObject* holder = GameObject::Create("Holder");
  // The offset makes a mix-up visible: if the template's x of 1 were taken as a world position,
  // the local x under this holder would be 1 - 10 = -9.
  holder->transform()->localPosition = {10, 0, 0};
  GameObject* root = Instantiate(tree, holder);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetParent(), holder);
  EXPECT_EQ(holder->ChildCount(), 1);
  EXPECT_EQ(root->transform()->localPosition, Engine::Vector3(1, 2, 3));

  // Under an inactive parent nothing wakes until the parent is activated.
  GameObject* closed = GameObject::Create("Closed");
  closed->SetActive(false);
  // The instance under Holder has already logged its hooks, so the list must be emptied before
  // checking that this one stays silent.
  Events().clear();
  // Passes the template by reference, where the call above passed the shared pointer, so both
  // forms are exercised.
  GameObject* sleeping = Instantiate(*tree, closed);
  ASSERT_NE(sleeping, nullptr);
  EXPECT_TRUE(Events().empty());
  closed->SetActive(true);
  EXPECT_EQ(Events().front(), "Awake Tree(Clone) Mover");
  EXPECT_EQ(sleeping->GetComponent<Mover>()->speedAtAwake, 2.5f);
}

TEST_F(InstantiateTest, FaultsAreLoggedWithFileObjectAndFieldAndTheRestLoads) {
  // Mixes faults with good values. The keys positon and cuont match nothing, position and speed
  // hold text instead of numbers, direction has two numbers instead of three, and one component
  // type, one id and one asset do not exist. The good count and label come after bad fields of the
  // same component, and Kid after a faulty parent, so a reader that stopped at the first fault
  // would miss them.
  WriteResource("Prefabs/Faulty.prefab", R"({
    "name": "Root", "positon": [1, 2, 3], "position": "here",
    "components": [
      {"type": "NoSuchComponent", "fields": {"x": 1}},
      {"type": "Mover", "fields": {
        "speed": "fast", "cuont": 3, "count": 4, "target": {"ref": "nobody"},
        "direction": [1, 2], "text": {"asset": "Texts/none"}, "label": "ok"
      }}
    ],
    "children": [{"name": "Kid", "components": [{"type": "Probe", "fields": {"value": 5}}]}]
  })");
  auto faulty = Resources::Load<GameObjectTemplate>("Prefabs/Faulty");
  ASSERT_NE(faulty, nullptr);
  GameObject* root = Instantiate(faulty);
  ASSERT_NE(root, nullptr);

  const std::string file = "Resources/Prefabs/Faulty.prefab";
  const std::string object = "object \"Root\"";
  // One row per fault, holding texts that must all stand in the same log line. The quotes inside
  // the texts keep apart keys that look alike.
  const std::vector<Strings> expected = {
      {file, object, "unknown key \"positon\""},
      {file, object, "key \"position\""},
      {file, object, "component \"NoSuchComponent\"", "unknown component type"},
      {file, object, "component \"Mover\" field \"speed\""},
      {file, object, "field \"cuont\"", "unknown field"},
      {file, object, "field \"target\"", "nobody"},
      {file, object, "field \"direction\"", "3 numbers"},
      {file, object, "field \"text\"", "Texts/none"},
  };
  for (auto& texts : expected) EXPECT_EQ(ErrorsWith(texts), 1) << texts.back();
  // Each row matched one line, so an equal total shows that nothing else was logged, for example a
  // second error caused by an earlier one.
  EXPECT_EQ(LogOf(Engine::LogLevel::Error).size(), expected.size());

  auto* mover = root->GetComponent<Mover>();
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->count, 4);
  EXPECT_EQ(mover->label, "ok");
  // A rejected value leaves the field at its default, here 0, and the position below stays at the
  // origin.
  EXPECT_EQ(mover->speed, 0);
  EXPECT_EQ(root->transform()->localPosition, Engine::Vector3(0, 0, 0));
  EXPECT_EQ(root->Components().size(), 2u);  // the transform and the mover
  ASSERT_NE(root->FindChild("Kid"), nullptr);
  EXPECT_EQ(root->FindChild("Kid")->GetComponent<Probe>()->value, 5);
  EXPECT_EQ(Events().front(), "Awake Root(Clone) Mover");
}

TEST_F(InstantiateTest, ComponentReferenceFaultsAreLogged) {
  // The id is a number here, where the tree above uses strings. Each field breaks a different
  // rule: the object has no Probe, a Probe is asked for where a Transform belongs, a bare string
  // stands in place of a ref object, and a Transform is offered to a list of GameObjects.
  WriteResource("Prefabs/Refs.prefab", R"({
    "name": "Root", "id": 7,
    "components": [{"type": "Mover", "fields": {
      "probe": {"ref": 7},
      "anchor": {"ref": 7, "component": "Probe"},
      "target": "Root",
      "links": [{"ref": 7, "component": "Transform"}]
    }}]
  })");
  GameObject* root = Instantiate(Resources::Load<GameObjectTemplate>("Prefabs/Refs"));
  ASSERT_NE(root, nullptr);
  auto* mover = root->GetComponent<Mover>();
  EXPECT_EQ(mover->probe, nullptr);
  EXPECT_EQ(mover->anchor, nullptr);
  EXPECT_EQ(mover->target, nullptr);
  // A faulty element keeps its place in the list as an empty reference, so later elements would
  // not shift.
  ASSERT_EQ(mover->links.size(), 1u);
  EXPECT_EQ(mover->links[0], nullptr);
  EXPECT_EQ(ErrorsWith({"field \"probe\"", "has no Probe"}), 1);
  EXPECT_EQ(ErrorsWith({"field \"anchor\"", "a Probe is not a Transform"}), 1);
  EXPECT_EQ(ErrorsWith({"field \"target\"", "{\"ref\": id}"}), 1);
  EXPECT_EQ(ErrorsWith({"field \"links\"", "a Transform is not a GameObject"}), 1);
}

// Builds a tree whose references point both into it and out of it. After the clone, inward ones
// must lead to the copies (target, anchor, links[0]) and outward ones to the same object as before
// (probe, links[1]).
TEST_F(InstantiateTest, CloningALiveObjectRemapsReferencesInsideTheTree) {
  WriteResource("Texts/note.txt", "note");
  GameObject* outside = GameObject::Create("Outside");
  auto* outsideProbe = outside->AddComponent<Probe>();
  GameObject* original = GameObject::Create("Orig");
  original->layer = 3;
  original->transform()->localPosition = {4, 5, 6};
  GameObject* child = GameObject::Create("Child");
  child->SetParent(original);
  GameObject* sleepy = GameObject::Create("Sleepy");
  sleepy->SetParent(child);
  sleepy->SetActive(false);
  sleepy->AddComponent<Probe>();
  auto* childProbe = child->AddComponent<Probe>();
  childProbe->value = 4;
  childProbe->SetEnabled(false);
  auto* mover = original->AddComponent<Mover>();
  mover->speed = 3;
  mover->direction = {1, 2, 3};
  mover->target = child;
  mover->probe = outsideProbe;
  mover->anchor = child->transform();
  mover->links = {original, outside};
  mover->text = Resources::Load<Engine::TextAsset>("Texts/note");
  // Building the original may log hooks of its own; the exact list checked below must hold only
  // those of the clone.
  Events().clear();

  GameObject* clone = Instantiate(original);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetName(), "Orig(Clone)");
  EXPECT_EQ(clone->GetParent(), nullptr);
  EXPECT_EQ(clone->layer, 3);
  EXPECT_EQ(clone->transform()->localPosition, Engine::Vector3(4, 5, 6));
  GameObject* cloneChild = clone->FindChild("Child");
  ASSERT_NE(cloneChild, nullptr);
  ASSERT_NE(cloneChild->FindChild("Sleepy"), nullptr);
  EXPECT_FALSE(cloneChild->FindChild("Sleepy")->activeSelf());

  auto* copy = clone->GetComponent<Mover>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->speed, 3);
  EXPECT_EQ(copy->direction, Engine::Vector3(1, 2, 3));
  EXPECT_EQ(copy->target.Get(), cloneChild);
  EXPECT_EQ(copy->probe.Get(), outsideProbe);  // outside the tree: the same object
  EXPECT_EQ(copy->anchor.Get(), cloneChild->transform());
  ASSERT_EQ(copy->links.size(), 2u);
  EXPECT_EQ(copy->links[0].Get(), clone);
  EXPECT_EQ(copy->links[1].Get(), outside);
  EXPECT_EQ(copy->text, mover->text);
  // The copy woke after its fields were filled: its Awake saw speed 3 and, below, a target.
  EXPECT_EQ(copy->speedAtAwake, 3);
  EXPECT_TRUE(copy->targetAtAwake);
  EXPECT_EQ(cloneChild->GetComponent<Probe>()->value, 4);
  EXPECT_FALSE(cloneChild->GetComponent<Probe>()->enabled());
  // Child's Probe was disabled before cloning, so its copy wakes without being enabled. Sleepy's
  // Probe adds nothing because its object is inactive.
  EXPECT_EQ(Events(), (Strings{"Awake Orig(Clone) Mover", "Enable Orig(Clone) Mover", "Awake Child Probe"}));
  EXPECT_EQ(mover->target.Get(), child);  // the original is untouched

  // A clone put under its own original does not copy itself.
  GameObject* inner = Instantiate(original, original);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetParent(), original);
  // The original now holds Child and the clone, while the clone holds only its own Child. A copy
  // that walked the children after attaching the clone would have found the clone among them.
  EXPECT_EQ(original->ChildCount(), 2);
  EXPECT_EQ(inner->ChildCount(), 1);
  EXPECT_EQ(inner->GetComponent<Mover>()->target.Get(), inner->FindChild("Child"));
}

TEST_F(InstantiateTest, MissingSourcesAnswerNone) {
  // The explicit types choose between the template form and the object form. Each returns null and
  // logs one error, which makes the total of 2 below.
  EXPECT_EQ(Instantiate(std::shared_ptr<GameObjectTemplate>()), nullptr);
  EXPECT_EQ(Instantiate(static_cast<GameObject*>(nullptr)), nullptr);
  EXPECT_EQ(LogOf(Engine::LogLevel::Error).size(), 2u);
}

}  // namespace
}  // namespace AssetTest
