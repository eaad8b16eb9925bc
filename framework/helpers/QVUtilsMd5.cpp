/*
 * Hashes text by handing it to CryptUtils::Md5 as ASCII.
 */
#include "framework/files/CryptUtils.h"
#include "framework/helpers/QVUtils.h"

std::string QVUtils::Md5(const std::string& input) { return CryptUtils::Md5(input, TextEncoding::ASCII); }
