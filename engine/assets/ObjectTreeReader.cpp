/*
 * Turns JSON descriptions into live objects in two passes. The first walks a tree, creating each
 * object, applying its plain keys, recording its id and adding its components, but only queues the
 * component fields. ReadFields then drains the queue, passing the reader itself as the field
 * context, so that references in a field come back to ResolveObject and ResolveAsset. Ids collect
 * across the Create calls on one reader, so a field may refer to an object of a later tree.
 * Problems are logged with the object's path and the offending part is skipped.
 */
#include "engine/assets/ObjectTreeReader.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetReference.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MathFields.h"
#include "engine/core/Transform.h"

namespace Engine {
namespace {

using nlohmann::json;

// Plain keys of an object description; each throws json's exception on a wrong shape.
struct ObjectKey {
  const char* key;
  void (*apply)(GameObject& go, const json& value, FieldContext& ctx);
};

// ReadObjectKeys walks this table, so the keys are applied in the order given here and not in the
// file's.
const ObjectKey kObjectKeys[] = {
    {"active", [](GameObject& go, const json& v, FieldContext&) { go.SetActive(v.get<bool>()); }},
    {"layer", [](GameObject& go, const json& v, FieldContext& ctx) { FieldCodec<int>::Read(v, go.layer, ctx); }},
    {"tag", [](GameObject& go, const json& v, FieldContext&) { go.tag = v.get<std::string>(); }},
    {"position",
     [](GameObject& go, const json& v, FieldContext& ctx) {
       FieldCodec<Vector3>::Read(v, go.transform()->localPosition, ctx);
     }},
    {"rotation",
     [](GameObject& go, const json& v, FieldContext& ctx) {
       // Three numbers are Euler angles in degrees, four a quaternion.
       if (v.is_array() && v.size() == 3) {
         // [0, 90, 0] takes this branch and [0, 0, 0, 1] the other; anything that is not an array
         // of three is left for the quaternion codec to judge.
         Vector3 euler;
         FieldCodec<Vector3>::Read(v, euler, ctx);
         go.transform()->SetLocalEulerAngles(euler);
       } else {
         FieldCodec<Quaternion>::Read(v, go.transform()->localRotation, ctx);
       }
     }},
    {"scale",
     [](GameObject& go, const json& v, FieldContext& ctx) {
       FieldCodec<Vector3>::Read(v, go.transform()->localScale, ctx);
     }},
};

// Keys the reader handles itself, in this order: name, id, the plain keys, components, children.
const char* const kTreeKeys[] = {"name", "id", "components", "children"};

// The two tables together are the whole set of accepted keys; a new key must be entered in one of
// them, or it is logged as unknown.
bool IsKnownObjectKey(const std::string& key) {
  for (auto& k : kObjectKeys)
    if (key == k.key) return true;
  for (const char* k : kTreeKeys)
    if (key == k) return true;
  return false;
}

// Ids may be written as texts or as whole numbers.
bool IdText(const json& value, std::string& out) {
  if (value.is_string()) {
    out = value.get<std::string>();
    return true;
  }
  if (value.is_number_integer()) {
    // A number becomes text so that mIds needs one kind of key, and "id" and "ref" are turned into
    // it the same way.
    out = Format::Int(value.get<long long>());
    return true;
  }
  return false;
}

// Names come from package and template files: control characters are escaped.
std::string Quoted(const std::string& text) { return "\"" + Log::Quote(text) + "\""; }

}  // namespace

ObjectTreeReader::ObjectTreeReader(std::string source, std::shared_ptr<AssetBundle> package)
    : mSource(std::move(source)), mPackage(std::move(package)) {}

void ObjectTreeReader::Error(const std::string& where, const std::string& message) const {
  Log::Error(Log::Quote(mSource) + ": " + where + ": " + Log::Quote(message));
}

GameObject* ObjectTreeReader::Create(const json& description, GameObject* parent, const std::string& nameSuffix) {
  return CreateObject(description, parent, nameSuffix, "");
}

GameObject* ObjectTreeReader::CreateObject(const json& description, GameObject* parent,
                                           const std::string& nameSuffix, const std::string& parentPath) {
  if (!description.is_object()) {
    Error(parentPath.empty() ? "top level" : "object " + Quoted(parentPath), "an object description must be a JSON object");
    return nullptr;
  }
  // Stays when the name is absent or not a text, so the object is still made.
  std::string name = "GameObject";
  std::string path;
  if (auto it = description.find("name"); it != description.end()) {
    if (it->is_string())
      name = it->get<std::string>();
    else
      Error("object " + Quoted(parentPath.empty() ? name : parentPath + "/" + name), "\"name\" must be a text");
  }
  // The path uses the described names: a child "Door" of "House" is "House/Door" in the logs even
  // when the live root is called "House(Clone)".
  path = parentPath.empty() ? name : parentPath + "/" + name;
  GameObject* go = GameObject::Create(name + nameSuffix);
  if (parent) go->SetParent(parent);
  ReadObjectKeys(*go, description, path);
  if (auto it = description.find("components"); it != description.end()) AddComponents(*go, *it, path);
  if (auto it = description.find("children"); it != description.end()) {
    if (it->is_array()) {
      // A child that is no JSON object is logged and skipped; its siblings are still made.
      // Children get no name suffix.
      for (auto& child : *it) CreateObject(child, go, "", path);
    } else {
      Error("object " + Quoted(path), "\"children\" must be an array");
    }
  }
  return go;
}

void ObjectTreeReader::ReadObjectKeys(GameObject& go, const json& description, const std::string& path) {
  const std::string where = "object " + Quoted(path);
  if (auto it = description.find("id"); it != description.end()) {
    // emplace leaves an existing entry alone, which is how the first object keeps a repeated id.
    std::string id;
    if (!IdText(*it, id))
      Error(where, "\"id\" must be a text");
    else if (!mIds.emplace(id, Ref<GameObject>(&go)).second)
      Error(where, "the id " + Quoted(id) + " is used twice; the first object keeps it");
  }
  for (auto& key : kObjectKeys) {
    auto it = description.find(key.key);
    if (it == description.end()) continue;
    // Caught per key, so one malformed value does not stop the others.
    try {
      key.apply(go, *it, *this);
    } catch (const json::exception& e) {
      Error(where + " key " + Quoted(key.key), e.what());
    }
  }
  for (auto& [key, value] : description.items())
    if (!IsKnownObjectKey(key)) Error(where, "unknown key " + Quoted(key));
}

void ObjectTreeReader::AddComponents(GameObject& go, const json& list, const std::string& path) {
  const std::string where = "object " + Quoted(path);
  if (!list.is_array()) {
    Error(where, "\"components\" must be an array");
    return;
  }
  for (auto& entry : list) AddComponent(go, entry, where);
}

void ObjectTreeReader::AddComponent(GameObject& go, const json& entry, const std::string& where) {
  if (!entry.is_object()) {
    Error(where, "a component must be a JSON object");
    return;
  }
  auto typeIt = entry.find("type");
  if (typeIt == entry.end() || !typeIt->is_string()) {
    Error(where, "a component needs a \"type\" name");
    return;
  }
  const std::string typeName = typeIt->get<std::string>();
  const std::string componentWhere = where + " component " + Quoted(typeName);
  const TypeInfo* type = TypeRegistry::Find(typeName);
  if (!type || type->kind != TypeKind::Component) {
    Error(componentWhere, "unknown component type");
    return;
  }
  // The transform is always there; its entry only sets fields.
  Component* c = type->IsA(Transform::StaticType()) ? go.transform() : nullptr;
  if (!c && type->create) c = go.AddComponent(*type);
  if (!c) {
    Error(componentWhere, "the type cannot be created");
    return;
  }
  for (auto& [key, value] : entry.items()) {
    if (key == "type") continue;
    if (key == "enabled") {
      if (value.is_boolean())
        c->SetEnabled(value.get<bool>());
      else
        Error(componentWhere, "\"enabled\" must be true or false");
    } else if (key == "fields") {
      if (!value.is_object()) {
        Error(componentWhere, "\"fields\" must be an object");
        continue;
      }
      // Fields are only queued here, since a reference may name an object not created yet. The
      // queue entry keeps the address of fieldValue inside the description, not a copy.
      for (auto& [fieldName, fieldValue] : value.items()) {
        const std::string fieldWhere = componentWhere + " field " + Quoted(fieldName);
        if (const FieldInfo* field = type->FindField(fieldName))
          mPending.push_back({Ref<Component>(c), fieldWhere, field, &fieldValue});
        else
          Error(fieldWhere, "unknown field");
      }
    } else {
      Error(componentWhere, "unknown key " + Quoted(key));
    }
  }
}

void ObjectTreeReader::ReadFields() {
  // Taking the list over means a second call reads only what was queued after this one, and the
  // address in mCurrent stays valid while a field is read.
  std::vector<PendingField> pending;
  pending.swap(mPending);
  for (auto& p : pending) {
    // Null when the component is gone by now; its fields are then passed over without a log entry.
    Component* c = p.component.Get();
    if (!c) continue;
    // FieldError takes the place named in its log from here, so it is set for exactly the span of
    // one read.
    mCurrent = &p;
    try {
      p.field->read(*c, *p.value, *this);
    } catch (const json::exception& e) {
      FieldError(e.what());
    }
    mCurrent = nullptr;
  }
}

void ObjectTreeReader::FieldError(const std::string& message) {
  // mCurrent is null while ReadObjectKeys uses the codecs, so a complaint from there carries the
  // plain word "field".
  Error(mCurrent ? mCurrent->where : "field", message);
}

Object* ObjectTreeReader::ResolveObject(const json& value, const TypeInfo& expected) {
  // find gives end() on a value that is not an object, so it may come before the shape check.
  auto refIt = value.find("ref");
  std::string id;
  if (!value.is_object() || refIt == value.end() || !IdText(*refIt, id)) {
    FieldError("an object reference must be {\"ref\": id}");
    return nullptr;
  }
  auto found = mIds.find(id);
  GameObject* go = found != mIds.end() ? found->second.Get() : nullptr;
  if (!go) {
    FieldError("no object has the id " + Quoted(id));
    return nullptr;
  }
  const TypeInfo* wanted = &expected;
  // "component" narrows the reference: a field that takes a base type can name a derived one, but
  // not an unrelated type.
  if (auto compIt = value.find("component"); compIt != value.end()) {
    const TypeInfo* named = compIt->is_string() ? TypeRegistry::Find(compIt->get<std::string>()) : nullptr;
    if (!named || named->kind != TypeKind::Component) {
      FieldError("unknown component type " + compIt->dump());
      return nullptr;
    }
    if (!named->IsA(expected)) {
      FieldError("a " + named->name + " is not a " + expected.name);
      return nullptr;
    }
    wanted = named;
  } else if (GameObject::StaticType().IsA(expected)) {
    // Without a "component" key, a field that accepts a GameObject gets the object itself; one
    // that wants a component type goes on to the lookup below.
    return go;
  }
  if (wanted->kind != TypeKind::Component) {
    FieldError("an object cannot be referenced as a " + expected.name);
    return nullptr;
  }
  Component* c = go->GetComponent(*wanted);
  if (!c) FieldError("the object with the id " + Quoted(id) + " has no " + wanted->name);
  return c;
}

std::shared_ptr<Object> ObjectTreeReader::ResolveAsset(const json& value, const TypeInfo& expected) {
  std::string path;
  // A bare text is a short form of {"asset": path}.
  if (value.is_string()) {
    path = value.get<std::string>();
  } else if (auto it = value.find("asset"); it != value.end() && it->is_string()) {
    path = it->get<std::string>();
  } else {
    FieldError("an asset reference must be {\"asset\": path}");
    return nullptr;
  }
  auto asset = AssetReference::Resolve(path, expected, mPackage);
  if (!asset) FieldError("no " + expected.name + " at " + Quoted(path) + " " + AssetReference::Searched(mPackage.get()));
  return asset;
}

}  // namespace Engine
