/*
 * Answers cache freshness, the date and the store link from what it reads at each call: the clock,
 * the file system, and the app's channel and bundle id.
 */
#include "framework/core/G.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

#include "engine/core/Format.h"
#include "framework/core/LocalClock.h"
#include "framework/helpers/QVUtils.h"

bool G::IsCacheValid(const std::string& path) {
  std::error_code ec;
  auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return false;
  auto age = LocalClock::Now() - std::chrono::file_clock::to_sys(written);
  return age <= std::chrono::hours(CACHE_DATA_HOURS);
}

std::string G::GetDateString() {
  std::tm today = LocalClock::ToLocal(LocalClock::Now());
  // tm_year counts from 1900 and tm_mon from 0. Without zero padding the strings do not sort by
  // date: 2024-10-1 comes before 2024-3-5.
  return Engine::Format::Int(today.tm_year + 1900) + "-" + Engine::Format::Int(today.tm_mon + 1) + "-" +
         Engine::Format::Int(today.tm_mday);
}

std::string G::DEFAULT_URL_ANDROID() {
  std::string channel = QVUtils::GetChannelName();
  std::transform(channel.begin(), channel.end(), channel.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (channel == "google") return DEVELOPER_PAGE_ANDROID;
  return "market://details?id=" + QVUtils::GetAppBundleID();
}
