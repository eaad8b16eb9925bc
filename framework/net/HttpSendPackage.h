#pragma once
#include <memory>

#include "framework/net/HttpPackage.h"
#include "framework/net/HttpRevPackage.h"

namespace TAVRO {

// A request; its reply fills RelevantRevPackage.
class HttpSendPackage : public HttpPackage {
 public:
  std::shared_ptr<HttpRevPackage> RelevantRevPackage;
};

}  // namespace TAVRO
