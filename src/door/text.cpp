/*
 * Cuts, pads, converts and filters text; the functions share no state and return new values. The
 * cutting functions check a position before using it, so one outside the text gives an empty or
 * padded result instead of an exception. Text becomes an integer in two steps: NumericValue scans
 * out the characters that form a number, and RoundEven rounds the result and holds it within 32
 * bits.
 */
#include "door/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace tw {

std::string TrimLeft(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

std::string PadRight(std::string_view s, size_t width) {
  std::string r(s.substr(0, width));
  r.resize(width, ' ');
  return r;
}

std::string Spaces(int n) { return n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string(); }

std::string Left(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

std::string Right(std::string_view s, size_t n) { return std::string(n >= s.size() ? s : s.substr(s.size() - n)); }

std::string Mid(std::string_view s, size_t pos1, size_t n) {
  // Position 0 would wrap in pos1 - 1, and substr throws on a start past the end. Mid("ABCD", 2,
  // 2) is "BC".
  if (pos1 < 1 || pos1 > s.size()) return {};
  return std::string(s.substr(pos1 - 1, n));
}

std::string Field(std::string_view bytes, size_t offset, size_t width, char pad) {
  std::string f(offset < bytes.size() ? bytes.substr(offset, width) : std::string_view());
  f.resize(width, pad);
  return f;
}

double NumericValue(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string num;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
  // Stays false for a lone sign or point, which then reads as 0.
  bool digits = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) num += s[i++], digits = true;
  if (i < s.size() && s[i] == '.') {
    num += s[i++];
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) num += s[i++], digits = true;
  }
  if (!digits) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    // The exponent is gathered apart and joined only once it has a digit, so "12E+" reads as 12. D
    // is written as e, which strtod knows: "1.5D2" is 150.
    std::string exp = "e";
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
    bool ed = false;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) exp += s[j++], ed = true;
    if (ed) num += exp;
  }
  return std::strtod(num.c_str(), nullptr);
}

int32_t RoundEven(double v) {
  double r = std::nearbyint(v);  // the default rounding mode rounds ties to even
  // Bounded before the cast, since converting a double outside the integer's range is undefined;
  // "1E999" arrives here as infinity and becomes INT32_MAX.
  if (r > 2147483647.0) return INT32_MAX;
  if (r < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

int16_t Int16Saturated(int64_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

int32_t Int32Saturated(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t IntValue(std::string_view s) { return RoundEven(NumericValue(s)); }

std::string Num(int64_t v) { return std::to_string(v); }

std::string NumBlanked(int64_t v) { return (v >= 0 ? " " : "") + std::to_string(v) + " "; }

bool IsDigits(std::string_view s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool HasControls(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

std::string WithoutControls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // The cast keeps bytes from 0x80 up where char is signed; as negative values they would fall
  // below 0x20 and be dropped.
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  return out;
}

}  // namespace tw
