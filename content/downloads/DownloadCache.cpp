/*
 * Reads, writes and queries the table of finished packages held in Data. Data and its table can
 * each be absent, so the queries test both and then answer as for an empty cache.
 */
#include "content/downloads/DownloadCache.h"

#include "content/paths/SimpleJsonReader.h"
#include "content/paths/SimpleJsonWriter.h"

bool DownloadCache::Load(const std::string& file_name) { return SimpleJsonReader::ReadFromFile(Data, file_name); }

bool DownloadCache::Save(const std::string& file_name) const { return SimpleJsonWriter::WriteToFile(Data, file_name); }

bool DownloadCache::HasData() const { return Data && Data->AssetBundles && !Data->AssetBundles->empty(); }

bool DownloadCache::IsExist(const std::string& assetbundle) const {
  return Data && Data->AssetBundles && Data->AssetBundles->Contains(assetbundle);
}

std::optional<std::string> DownloadCache::GetHash(const std::string& assetbundle) const {
  std::shared_ptr<DownloadCacheData::AssetBundle> entry = Entry(assetbundle);
  // No value means either an unlisted package or an entry without a hash; IsExist tells the two
  // apart.
  return entry ? entry->Hash : std::nullopt;
}

std::shared_ptr<DownloadCacheData::AssetBundle> DownloadCache::Entry(const std::string& assetbundle) const {
  if (!Data || !Data->AssetBundles) return nullptr;
  const std::shared_ptr<DownloadCacheData::AssetBundle>* found = Data->AssetBundles->Find(assetbundle);
  return found ? *found : nullptr;
}
