#pragma once
// Letter case of CP437 text. Packet text is CP437 bytes; the old program
// folded it with the Windows ANSI tables, which mangles the accented
// letters, so the reader uses one fixed CP437 table everywhere: ASCII
// letters and the accented pairs the code page has in both cases.

#include <string>
#include <string_view>

namespace tarvelo::reading {

unsigned char cp437Upper(unsigned char c);
unsigned char cp437Lower(unsigned char c);
std::string cp437UpperString(std::string_view s);
// The same into a buffer the caller reuses (no allocation once it is big enough).
void cp437UpperInto(std::string_view s, std::string& out);

// Byte order after folding to lower case: punctuation that lies between
// the two ASCII letter ranges ('_', '[') sorts before the letters, as the
// old case-insensitive comparison had it. <0, 0, >0.
int compareNoCase(std::string_view a, std::string_view b);
bool equalNoCase(std::string_view a, std::string_view b);

} // namespace tarvelo::reading
