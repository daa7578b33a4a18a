#pragma once
// Reading the project version out of a document, the marker test and the rewrite.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vlproj/messages.hpp"
#include "vlproj/xml_reader.hpp"

namespace vlproj {

// The Version of the first `Project` start tag, or a finished failure text
// built from the catalogue: xml_parsing, failed_parse_xml_attrs,
// failed_unescape_attr (each + ": " + the reader's text) or version_not_found.
std::variant<std::uint32_t, std::string> detect_project_version(std::string_view document,
                                                                const Messages& messages);

// Reads a document that may arrive in pieces just far enough to find the
// version: read() returns nothing while the first `Project` start tag is not
// complete yet, then the same result as detect_project_version, and that
// result again on any later call.
class ProjectVersionProbe {
public:
    explicit ProjectVersionProbe(const Messages& messages);
    ~ProjectVersionProbe();
    ProjectVersionProbe(const ProjectVersionProbe&) = delete;
    ProjectVersionProbe& operator=(const ProjectVersionProbe&) = delete;

    // `document` is the text so far (each call a longer prefix of the same
    // text); `final_input` says that nothing follows.
    std::optional<std::variant<std::uint32_t, std::string>> read(std::string_view document,
                                                                 bool final_input);

    // The same, fed the text piece by piece (each call the bytes after the
    // last). Content goes as soon as it is scanned; what stays is the names
    // of the open elements and of the Project tag's attributes, a name or
    // entity reference being read, and an end tag's bytes from where they
    // leave the expected name (its trailing white space too), all of which
    // an answer may need.
    std::optional<std::variant<std::uint32_t, std::string>> feed(std::string_view piece,
                                                                 bool final_input);

    // How many bytes of the text feed() holds on to.
    std::size_t retained() const { return held_.size(); }

private:
    // What a Project tag's text has shown so far.
    class TagReading;

    const Messages& messages_;
    std::unique_ptr<TagReading> tag_;
    std::string held_;  // feed()'s unfinished text
    xml::Reader reader_{{}, false};
    std::optional<std::variant<std::uint32_t, std::string>> result_;
};

// failed_unescape_attr + ": " + the error's text.
std::string format_unescape_error(const Messages& messages, const xml::UnescapeError& error);

// True when the 15 bytes "KX.TRVN KXMask2" occur anywhere in `document`.
bool contains_mask2_marker(std::string_view document);

// `document` with every Version="44" turned into Version="43".
std::string downgrade_version_text(std::string_view document);

// The same change made in the caller's own text: no second copy of the
// document in memory, and no fresh pages to fault in.
void downgrade_version_text_in_place(std::string& document);

}  // namespace vlproj
