#pragma once
// The device's own IP address.
#include <optional>
#include <string>

class NetWorkUtils {
 public:
  enum class ADDRESSFAM { IPv4 = 0, IPv6 = 1 };

  // The last unicast address of that family over every network interface, in
  // the order the system lists them; "" when there is none, none for IPv6 on a
  // system without IPv6.
  static std::optional<std::string> GetIP(ADDRESSFAM Addfam);
};
