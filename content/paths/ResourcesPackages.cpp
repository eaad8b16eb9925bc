/*
 * Loads, saves and searches the named asset groups held in Data, leaving the JSON work to the
 * shared reader and writer.
 */
#include "content/paths/ResourcesPackages.h"

#include "content/paths/SimpleJsonReader.h"
#include "content/paths/SimpleJsonWriter.h"

bool ResourcesPackages::Load(const std::string& file_name) { return SimpleJsonReader::ReadFromFile(Data, file_name); }

bool ResourcesPackages::Save(const std::string& file_name) const {
  return SimpleJsonWriter::WriteToFile(Data, file_name);
}

// The lookup uses the table key, not the Name stored inside the group.
std::shared_ptr<ResourcesPackagesData::Package> ResourcesPackages::Find(const std::string& name) const {
  if (!Data || !Data->Packages) return nullptr;
  const std::shared_ptr<ResourcesPackagesData::Package>* found = Data->Packages->Find(name);
  return found ? *found : nullptr;
}
