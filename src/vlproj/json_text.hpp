#pragma once
// Compact JSON writing with the escaping both command replies use.

#include <string>
#include <string_view>

namespace vlproj {

// Appends `text` as a JSON string: quotation mark and backslash escaped,
// \b \t \n \f \r, other controls as \u00xx (lower-case hex), everything else
// as its bytes, the solidus unescaped.
void append_json_string(std::string& out, std::string_view text);

}  // namespace vlproj
