#pragma once
// The one place that turns numbers and flags into text, so that log lines,
// keys and files read the same everywhere.
#include <cstdint>
#include <string>

namespace Engine::Format {

std::string Int(long long value);
std::string UInt(unsigned long long value);
// Single precision, shortest form as "%.7g" gives it (0.1 -> "0.1").
std::string Float(float value);
// Double precision as "%.15g".
std::string Double(double value);
// "True" / "False".
std::string Bool(bool value);
// Upper-case hexadecimal, zero-padded to at least digits ("0A").
std::string Hex(unsigned long long value, int digits = 1);
// Fixed decimals, as "F2" or "0.00" would ("1.50").
std::string Fixed(double value, int decimals);

// Strict decimal integer: optional surrounding white space and sign, digits only.
bool TryParseInt(const std::string& text, long long& out);
bool TryParseInt(const std::string& text, int& out);
bool TryParseDouble(const std::string& text, double& out);

}  // namespace Engine::Format
