/*
 * Finds the device's own address by walking the system's interface list and keeping the last entry
 * of the wanted family.
 */
#include "framework/net/NetWorkUtils.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SupportsIPv6() {
  // Opening a datagram socket sends nothing; it only shows whether the system knows the family.
  int fd = ::socket(AF_INET6, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

std::optional<std::string> NetWorkUtils::GetIP(ADDRESSFAM Addfam) {
  const bool v6 = Addfam == ADDRESSFAM::IPv6;
  if (v6 && !SupportsIPv6()) return std::nullopt;
  const int family = v6 ? AF_INET6 : AF_INET;
  ifaddrs* list = nullptr;
  // A failed listing answers "" just like an empty one.
  if (::getifaddrs(&list) != 0) return std::string();
  std::string last;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    // An interface without an address has a null ifa_addr.
    if (!it->ifa_addr || it->ifa_addr->sa_family != family) continue;
    char text[INET6_ADDRSTRLEN] = "";
    const void* address = v6 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(it->ifa_addr)->sin6_addr)
                             : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr);
    if (::inet_ntop(family, address, text, sizeof text)) last = text;
  }
  ::freeifaddrs(list);
  return last;
}
