/*
 * Exposes the asset groups to Lua, with record fields taken from JsonFields and the holder class
 * bound by hand.
 */
#include "content/paths/ResourcesPackages.h"

#include <memory>

#include "content/ContentLua.h"
#include "content/paths/JsonRecord_lua.h"

// "ResourcesPackage.cfg" as the managers hold it: named groups of assets.
void BindResourcesPackagesLua(Engine::Lua::LuaEnv& env) {
  using JsonRecordLua::BindRecord;
  using Data = ResourcesPackagesData;
  BindRecord<Data>(env, "ResourcesPackagesData");
  BindRecord<Data::Package>(env, "ResourcesPackagesData.Package");

  using P = ResourcesPackages;
  // Data is bound as the shared record, so Find and Save work on what scripts change in it.
  Engine::Lua::ClassBinder<P>(env, "ResourcesPackages")
      .Constructor([] { return std::make_shared<P>(); })
      .Field("Data", &P::Data)
      .Method("Load", &P::Load)
      .Method("Save", &P::Save)
      .Method("Find", &P::Find);
}
