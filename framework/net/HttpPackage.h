#pragma once
#include <string>

#include "framework/net/StringConvertPackege.h"

namespace TAVRO {

// A package of the HTTP session layer: it knows the API path it goes to.
class HttpPackage : public StringConvertPackege {
 public:
  // Put after HttpManager::HTTP_HOST_IP to form the request URL.
  std::string MessageAPI = "Unknown";
};

}  // namespace TAVRO
