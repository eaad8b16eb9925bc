#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TAVRO {

class HttpRevPackage;
class HttpSendPackage;

// Set in HttpManager::DataConvertor by the code that uses the layer. Either
// operation may throw; the session then fails with the exception's text.
class IHttpDataConvertor {
 public:
  virtual ~IHttpDataConvertor() = default;
  // The request body. The header table is the one the request is sent with, so
  // headers added here (a signature, a content type) go out with this body.
  virtual std::vector<uint8_t> ConvertSendNetDataToBytes(const std::shared_ptr<HttpSendPackage>& sendPackage,
                                                         std::map<std::string, std::string>& header) = 0;
  // Fills the send package's receive package (none for a package without one) from
  // the reply; the answer is what the success callback receives. Header names are
  // in lower case.
  virtual std::shared_ptr<HttpRevPackage> FillRevNetData(const std::shared_ptr<HttpRevPackage>& revPackage,
                                                         const std::string& response,
                                                         const std::map<std::string, std::string>& responseHeader) = 0;
};

}  // namespace TAVRO
