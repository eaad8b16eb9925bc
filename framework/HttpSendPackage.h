#pragma once
#include <memory>

#include "framework/HttpPackage.h"
#include "framework/HttpRevPackage.h"

namespace TAVRO {

// A request; its reply fills RelevantRevPackage.
class HttpSendPackage : public HttpPackage {
 public:
  std::shared_ptr<HttpRevPackage> RelevantRevPackage;
};

}  // namespace TAVRO
