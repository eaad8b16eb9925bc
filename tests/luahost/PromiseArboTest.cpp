/*
 * Checks promises that carry engine objects, and the operations that convert such a value and hand
 * it to a typed handler. Each operation returns a promise of its own: it resolves with the
 * original value if the conversion worked, and otherwise rejects with a text that describes the
 * value. One table of cases is run over settled, pending and rejected sources, so the outcomes
 * have to agree however the source settles. The later tests repeat the main paths from Lua, where
 * the same operations are reached as methods and as static functions.
 */
#include <memory>
#include <string>
#include <vector>

#include "content/packages/ResourcesManager.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaExports.h"
#include "framework/FrameworkLua.h"
#include "luahost/LuaBehaviour.h"
#include "luahost/LuaHostLua.h"
#include "luahost/ObjectValue.h"
#include "luahost/PromiseExtensions.h"
#include "tests/luahost/HostFixture.h"

namespace LuaHostTest {
namespace {

using Engine::GameObject;
using ObjectPtr = PromiseArbo::ObjectPtr;
using ObjectPromise = PromiseArbo::ObjectPromise;

class PromiseArboTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    texture = std::make_shared<Engine::Texture2D>(2, 2);
    texture->SetName("pic");
    note = std::make_shared<Engine::TextAsset>("note", std::vector<uint8_t>{'h', 'i'});
    // The template has a LuaBehaviour and a child, yet it is no live object: ToTransform and
    // ToLuaBehaviour refuse it, while ToGameObject and ToGameObjectInstantiate take it.
    prefab = Engine::GameObjectTemplate::Parse(
        "Hero", R"({"name": "Hero", "components": [{"type": "LuaBehaviour"}], "children": [{"name": "Hand"}]})",
        "test");
    ASSERT_NE(prefab, nullptr);
    live = GameObject::Create("Live");
    live->AddComponent<LuaBehaviour>();
    parent = GameObject::Create("Parent");
  }

  std::shared_ptr<Engine::Texture2D> texture;
  std::shared_ptr<Engine::TextAsset> note;
  std::shared_ptr<Engine::GameObjectTemplate> prefab;
  // The scene owns these two objects. After Engine::Destroy and a frame the pointers dangle and
  // must not be followed.
  GameObject* live = nullptr;
  GameObject* parent = nullptr;
};

// What each operation's handler saw, as text.
using Run = PromiseArbo (*)(const ObjectPromise&, GameObject* parent, std::string& seen);
// One operation applied to one kind of value. A case has either a text in seen or a rejection,
// never both.
struct OperationCase {
  const char* name;
  Run run;
  int value;              // 0 texture, 1 note, 2 template, 3 live object
  const char* seen;       // "" when no handler runs
  const char* rejection;  // null when the answer resolves with the value
};

PromiseArbo Texture(const ObjectPromise& p, GameObject*, std::string& seen) {
  return PromiseExtensions::ToTexture2D(p,
                                        [&seen](const std::shared_ptr<Engine::Texture2D>& t) { seen = t->GetName(); });
}
PromiseArbo AsGameObject(const ObjectPromise& p, GameObject*, std::string& seen) {
  return PromiseExtensions::ToGameObject(p, [&seen](const ObjectPtr& v) { seen = ObjectValue::Describe(v); });
}
// The text joins the parent's name and the instance's own, so one comparison covers both the place
// and the "(Clone)" name.
PromiseArbo Instantiated(const ObjectPromise& p, GameObject* parent, std::string& seen) {
  return PromiseExtensions::ToGameObjectInstantiate(p, parent->transform(), [&seen](GameObject* go) {
    seen = go->GetParent()->GetName() + "/" + go->GetName();
  });
}
PromiseArbo AsTransform(const ObjectPromise& p, GameObject*, std::string& seen) {
  return PromiseExtensions::ToTransform(p, [&seen](Engine::Transform* t) { seen = t->gameObject()->GetName(); });
}
PromiseArbo AsBehaviour(const ObjectPromise& p, GameObject*, std::string& seen) {
  return PromiseExtensions::ToLuaBehaviour(p, [&seen](LuaBehaviour* b) { seen = b->GetName(); });
}

// The rejection texts are compared in full, spelling included, so a change of the wording in the
// operations has to be made here too.
const OperationCase kOperations[] = {
    {"ToTexture2D", &Texture, 0, "pic", nullptr},
    {"ToTexture2D", &Texture, 1, "", "vlaue is note (TextAsset)"},
    {"ToGameObject", &AsGameObject, 2, "Hero (GameObjectTemplate)", nullptr},
    {"ToGameObject", &AsGameObject, 3, "Live (GameObject)", nullptr},
    {"ToGameObject", &AsGameObject, 0, "", "vlaue is pic (Texture2D)"},
    {"ToGameObjectInstantiate", &Instantiated, 2, "Parent/Hero(Clone)", nullptr},
    {"ToGameObjectInstantiate", &Instantiated, 3, "Parent/Live(Clone)", nullptr},
    {"ToGameObjectInstantiate", &Instantiated, 1, "", "vlaue is note (TextAsset)"},
    {"ToTransform", &AsTransform, 3, "Live", nullptr},
    {"ToTransform", &AsTransform, 2, "", "vlaue is Hero (GameObjectTemplate)"},
    {"ToLuaBehaviour", &AsBehaviour, 3, "Live", nullptr},
    {"ToLuaBehaviour", &AsBehaviour, 2, "", "vlaue is Hero (GameObjectTemplate)"},
};

TEST_F(PromiseArboTest, OperationsOverASettledSourceRunTheHandlerDuringTheCall) {
  for (const OperationCase& c : kOperations) {
    // The order has to match the numbers in OperationCase::value, which index this array.
    const ObjectPtr values[] = {texture, note, prefab, ObjectValue::OfLive(live)};
    const ObjectPtr& value = values[c.value];
    SCOPED_TRACE(std::string(c.name) + " of " + ObjectValue::Describe(value));
    std::string seen;
    PromiseArbo answer = c.run(PromiseArbo::Resolved(value), parent, seen);
    EXPECT_EQ(seen, c.seen);
    if (c.rejection) {
      ASSERT_TRUE(answer.IsRejected());
      EXPECT_EQ(answer.GetError(), c.rejection);
    } else {
      ASSERT_TRUE(answer.IsResolved());
      EXPECT_EQ(answer.GetValue(), value);  // the value as it came, not converted
    }
  }
  // The template itself is untouched: it makes the same instance again.
  EXPECT_EQ(parent->ChildCount(), 2);
  EXPECT_EQ(Engine::Instantiate(prefab)->GetChild(0)->GetName(), "Hand");
}

TEST_F(PromiseArboTest, OperationsOverAPendingSourceRunWhenItResolves) {
  for (const OperationCase& c : kOperations) {
    // Rows that end in a rejection are left out, because the checks below expect a handler call
    // and a resolved answer.
    if (c.rejection) continue;
    const ObjectPtr values[] = {texture, note, prefab, ObjectValue::OfLive(live)};
    SCOPED_TRACE(c.name);
    PromiseArbo source;
    std::string seen;
    PromiseArbo answer = c.run(source, parent, seen);
    EXPECT_TRUE(answer.IsPending());
    EXPECT_EQ(seen, "");
    // The handler runs inside this call, with no frame stepped in between.
    source.Resolve(values[c.value]);
    EXPECT_EQ(seen, c.seen);
    EXPECT_TRUE(answer.IsResolved());
  }
}

// No value ever reaches the operation, so the rows with a rejection of their own run here too, and
// their text gives way to the source's error.
TEST_F(PromiseArboTest, ARejectedSourceCallsNoHandlerAndPassesItsError) {
  for (const OperationCase& c : kOperations) {
    SCOPED_TRACE(c.name);
    std::string seen;
    PromiseArbo answer = c.run(PromiseArbo::Rejected("load failed"), parent, seen);
    EXPECT_EQ(seen, "");
    ASSERT_TRUE(answer.IsRejected());
    EXPECT_EQ(answer.GetError(), "load failed");
  }
}

// The operation is given the parent long before it uses it. When the source resolves, it has to
// notice that the parent is gone and reject; using the old pointer would touch freed memory, and
// falling back to no parent would leave a stray root object.
TEST_F(PromiseArboTest, InstantiateUnderAParentDestroyedMeanwhileMakesNothing) {
  PromiseArbo source;
  bool called = false;
  PromiseArbo answer =
      PromiseExtensions::ToGameObjectInstantiate(source, parent->transform(), [&](GameObject*) { called = true; });
  Engine::Destroy(parent);
  // Destroy takes effect with the frame, so without this step the parent would still be there when
  // the source resolves.
  Step();
  source.Resolve(prefab);
  EXPECT_FALSE(called);
  EXPECT_TRUE(answer.IsRejected());
  EXPECT_EQ(GameObject::Find("Hero(Clone)"), nullptr);
  // Without a parent the instance is a root.
  PromiseExtensions::ToGameObjectInstantiate(PromiseArbo::Resolved(prefab), nullptr,
                                             [&](GameObject* go) { called = go->GetParent() == nullptr; });
  EXPECT_TRUE(called);
}

// A live object is wrapped so that its end can be noticed: Get gives the object while it exists
// and null afterwards. The description of a freed object is empty, so the rejection text stops
// right after "is ".
TEST_F(PromiseArboTest, AFreedSceneObjectReadsAsNone) {
  ObjectPtr value = ObjectValue::OfLive(live);
  EXPECT_EQ(ObjectValue::Get(value), live);
  Engine::Destroy(live);
  Step();
  EXPECT_EQ(ObjectValue::Get(value), nullptr);
  std::string seen = "untouched";
  PromiseArbo answer = AsTransform(PromiseArbo::Resolved(value), parent, seen);
  EXPECT_EQ(seen, "untouched");
  EXPECT_EQ(answer.GetError(), "vlaue is ");
}

TEST_F(PromiseArboTest, APromiseArboSharesTheStateOfTheFacadesPromise) {
  ObjectPromise facade;
  // The new promise takes over the state and not a copy of it, which is why resolving facade
  // further down settles typed as well.
  PromiseArbo typed(facade);
  std::vector<std::string> order;
  typed.Then([&](const ObjectPtr& v) { order.push_back("then " + v->GetName()); });
  PromiseArbo fromBody([&](ObjectPromise::ResolveFn resolve, ObjectPromise::RejectFn) { resolve(note); });
  EXPECT_TRUE(fromBody.IsResolved());
  // An exception that leaves the body does not reach the caller; it becomes a rejection with the
  // exception's text.
  PromiseArbo throwing([](ObjectPromise::ResolveFn, ObjectPromise::RejectFn) { throw std::runtime_error("bad body"); });
  EXPECT_EQ(throwing.GetError(), "bad body");
  auto all = PromiseArbo::All({typed, fromBody});
  // The note is already there, but typed is still open, so the combined promise has to wait.
  EXPECT_TRUE(all.IsPending());
  facade.Resolve(texture);
  EXPECT_TRUE(typed.IsResolved());
  ASSERT_TRUE(all.IsResolved());
  // Values stand in the order of the arguments and not in the order in which they arrived: the
  // note was first, yet the texture leads.
  EXPECT_EQ(all.GetValue(), (std::vector<ObjectPtr>{texture, note}));
  EXPECT_EQ(order, std::vector<std::string>{"then pic"});
  EXPECT_EQ(PromiseArbo::All({fromBody, throwing}).GetError(), "bad body");
}

// ---------------------------------------------------------------- from Lua

class PromiseArboLuaTest : public PromiseArboTest {
 protected:
  void SetUp() override {
    PromiseArboTest::SetUp();
    RegisterFrameworkLua();
    RegisterLuaHostLua();
    // The registrations come first, because this call installs the registered exports into the
    // environment.
    Engine::Lua::LuaExports::InstallAll(env);
    auto g = env.Globals();
    g.Set("Pic", texture);
    g.Set("Note", note);
    g.Set("LiveObject", live);
    g.Set("ParentT", parent->transform());
  }
  std::string Eval(const std::string& text) {
    // This runs in the test's own environment and not in a host's, so no entry scripts take part.
    // A chunk without a result gives "", which matches none of the expected texts.
    auto r = env.DoString(text, "@promise.lua");
    return r.empty() ? "" : r[0].AsString();
  }
  Engine::Lua::LuaEnv env;
};

// Handlers on settled promises run during the call, so the error, the recovery and the caught body
// come first, while p is still pending. later(Pic) then resolves p. Its handler returns another
// promise, which q follows, so q ends with the note and not with the picture.
TEST_F(PromiseArboLuaTest, ScriptsMakeResolveRejectAndChainPromises) {
  EXPECT_EQ(Eval(R"(
    local out = {}
    local later
    local p = CS.PromiseArbo(function(resolve, reject) later = resolve end)
    local q = p:Then(function(v)
      table.insert(out, 'then ' .. v.name)
      return CS.PromiseArbo(function(r) r(Note) end)
    end)
    q:Then(function(v) table.insert(out, 'followed ' .. v.name) end)
    local r = CS.PromiseArbo(function(resolve, reject) reject('no way') end)
    r:Then(function() table.insert(out, 'never') end, function(e) table.insert(out, 'error ' .. e) end)
    r:Catch(function(e) return Pic end):Done(function(v) table.insert(out, 'recovered ' .. v.name) end)
    CS.PromiseArbo(function() error('inside') end):Catch(function(e) table.insert(out, 'caught') end)
    table.insert(out, tostring(p:IsPending()))
    later(Pic)
    table.insert(out, tostring(p:IsResolved()) .. ' ' .. q.value.name)
    return table.concat(out, '; '))"),
            "error no way; recovered pic; caught; true; then pic; followed note; true note");
}

// The second promise resolves first, so "waiting" is noted before the list arrives, and the list
// still has the first one's value in front. One rejection settles the whole although the other
// member never does, and an empty list is resolved from the start.
TEST_F(PromiseArboLuaTest, AllGathersEveryValueInOrder) {
  EXPECT_EQ(Eval(R"(
    local a, b = CS.PromiseArbo(), CS.PromiseArbo()
    local out = {}
    CS.PromiseArbo.All({a, b}):Then(function(list) table.insert(out, list[1].name .. ',' .. list[2].name) end)
    b:Resolve(Note)
    table.insert(out, 'waiting')
    a:Resolve(Pic)
    local failed = CS.PromiseArbo.All({CS.PromiseArbo(), CS.PromiseArbo(function(_, reject) reject('first') end)})
    failed:Catch(function(e) table.insert(out, 'rejected ' .. e) end)
    table.insert(out, tostring(CS.PromiseArbo.All({}):IsResolved()))
    return table.concat(out, '; '))"),
            "waiting; pic,note; rejected first; true");
}

// The static form takes the promise as its first argument, the method form as self. ToGameObject
// is called before p resolves, so "true" precedes "go Live"; the later operations find p settled
// and run at once. GetTable() is nil because the behaviour has no script.
TEST_F(PromiseArboLuaTest, ScriptsReachTheOperationsAsMethodsAndStatics) {
  EXPECT_EQ(Eval(R"(
    local out = {}
    local function add(x) table.insert(out, x) end
    CS.PromiseArbo(function(r) r(Pic) end):ToTexture2D(function(t) add('tex ' .. t.name) end)
    local bad = CS.PromiseExtensions.ToTexture2D(CS.PromiseArbo(function(r) r(Note) end), function() add('never') end)
    add(bad:GetError())
    local p = CS.PromiseArbo()
    local answer = p:ToGameObject(function(go) add('go ' .. go.name) end)
    add(tostring(answer:IsPending()))
    p:Resolve(LiveObject)
    p:ToTransform(function(t) add('transform ' .. t.gameObject.name) end)
    p:ToLuaBehaviour(function(b) add('behaviour ' .. tostring(b:GetTable())) end)
    p:ToGameObjectInstantiate(ParentT, function(go)
      add('made ' .. go.name .. ' under ' .. go.transform.parent.gameObject.name)
    end)
    return table.concat(out, '; '))"),
            "tex pic; vlaue is note (TextAsset); true; go Live; transform Live; behaviour nil; made Live(Clone) under "
            "Parent");
}

// A promise that comes from loading a resource is not made as a PromiseArbo, yet scripts can call
// the operations on it. The refused conversion rejects only the answer; the loaded promise itself
// stays resolved.
TEST_F(PromiseArboLuaTest, TheFacadesPromisesTakeTheOperationsToo) {
  WriteAppFile("Resources/Texts/note.txt", "from the resources");
  env.Globals().Set("Loaded", ResourcesManager::LoadPromise(&Engine::TextAsset::StaticType(),
                                                            "Assets/Resources/Texts/note.txt", false, nullptr));
  EXPECT_EQ(Eval(R"(
    local seen = 'none'
    local answer = Loaded:ToTexture2D(function() seen = 'texture' end)
    return seen .. ' / ' .. answer:GetError() .. ' / ' .. tostring(Loaded:IsResolved()))"),
            "none / vlaue is note (TextAsset) / true");
}

}  // namespace
}  // namespace LuaHostTest
