/*
 * Writes UTC seconds as HTTP date text, reads such text back, and compares a file's time with a
 * conditional request's date.
 */
#include "engine/net/HttpDate.h"

#include "engine/core/Format.h"

namespace Engine::HttpDate {
namespace {

// Fills with zeros on the left, so 6 at width 2 gives "06"; longer numbers are kept whole.
std::string Padded(long long value, size_t width) {
  std::string digits = Format::Int(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

std::string Format(time_t utc) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm t{};
  gmtime_r(&utc, &t);
  return std::string(kDays[t.tm_wday]) + ", " + Padded(t.tm_mday, 2) + " " + kMonths[t.tm_mon] + " " +
         Padded(t.tm_year + 1900LL, 4) + " " + Padded(t.tm_hour, 2) + ":" + Padded(t.tm_min, 2) + ":" +
         Padded(t.tm_sec, 2) + " GMT";
}

std::optional<time_t> Parse(const std::string& text) {
  for (const char* form : {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %d %H:%M:%S %Y"}) {
    // Fresh for each form, so fields set by a failed attempt don't leak into the next.
    std::tm t{};
    const char* end = strptime(text.c_str(), form, &t);
    // Text left over after the form means no match. timegm reads the fields as UTC, where mktime
    // would apply the local time zone.
    if (end && *end == '\0') return timegm(&t);
  }
  return std::nullopt;
}

bool NotModifiedSince(time_t modified, const std::string& ifModifiedSince) {
  const std::optional<time_t> since = Parse(ifModifiedSince);
  // Equal times count as not modified.
  return since && modified <= *since;
}

}  // namespace Engine::HttpDate
