#pragma once
// Reading the project version out of a document, the marker test and the rewrite.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "vlproj/messages.hpp"

namespace vlproj {

// The Version of the first `Project` start tag, or a finished failure text
// built from the catalogue: xml_parsing, failed_parse_xml_attrs,
// failed_unescape_attr (each + ": " + the reader's text) or version_not_found.
std::variant<std::uint32_t, std::string> detect_project_version(std::string_view document,
                                                                const Messages& messages);

// True when the 15 bytes "KX.TRVN KXMask2" occur anywhere in `document`.
bool contains_mask2_marker(std::string_view document);

// `document` with every Version="44" turned into Version="43".
std::string downgrade_version_text(std::string_view document);

}  // namespace vlproj
