// Small text helpers shared by the kit and the application.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

std::string Trim(std::string_view s);  // blanks removed at both ends
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string Upper(std::string_view s);  // ASCII a-z only
std::string Lower(std::string_view s);
std::string PadRight(std::string_view s, size_t width);  // blank-padded or cut to width
// The text without control bytes (0x00-0x1F and 0x7F): what may be shown to
// a caller or stored when it came from a drop file or another caller, so
// that no name or line can clear, move or retitle anyone's screen.
std::string WithoutControls(std::string_view s);
bool HasControls(std::string_view s);
// Exactly n characters, every one a decimal digit.
bool IsDigits(std::string_view s, size_t n);
std::string Spaces(int n);
// BASIC-style pieces of a text, safe for any position and length.
std::string Left(std::string_view s, size_t n);
std::string Right(std::string_view s, size_t n);
std::string Mid(std::string_view s, size_t pos1, size_t n);  // pos1 counts from 1
// A fixed-width field of a record: width bytes from offset, padded with pad
// where the bytes end early.
std::string Field(std::string_view bytes, size_t offset, size_t width, char pad);

// The numeric value of a text: leading blanks skipped, an optional sign and a
// decimal number (digits, point, exponent) read up to the first character that
// cannot continue it; 0 for none.
double NumericValue(std::string_view s);
// The same, rounded to the nearest integer, ties to even, as stored in an integer field.
int32_t IntValue(std::string_view s);
// Rounds ties to even.
int32_t RoundEven(double v);
// A number as a 16-bit field holds it: past either end of the field's range,
// that end (40000 is 32767), never the number's low 16 bits.
int16_t Int16Saturated(int64_t v);
// The same for a 32-bit field.
int32_t Int32Saturated(int64_t v);

// A number as the door's files and screens write it: "-" or nothing, then the digits.
std::string Num(int64_t v);
// A number with a leading blank when not negative and a trailing blank.
std::string NumBlanked(int64_t v);

}  // namespace tw
