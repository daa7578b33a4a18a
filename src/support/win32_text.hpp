#pragma once
// UTF-8 texts to and from the UTF-16 strings of the Windows API (Windows only).

#include <optional>
#include <string>
#include <string_view>

namespace support {

// `text` as UTF-16, or none when it is not valid UTF-8 (surrogates encoded
// in UTF-8 included).
std::optional<std::wstring> utf8_to_wide(std::string_view text);

// `text` as UTF-8, every code unit that is not part of valid UTF-16 (an
// unpaired surrogate) written as U+FFFD.
std::string wide_to_utf8(std::wstring_view text);

}  // namespace support
