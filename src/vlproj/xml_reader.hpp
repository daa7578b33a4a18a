#pragma once
// A small XML pull reader over a document held in memory: one event at a time,
// names as raw bytes, end tags checked, attributes and unescaping on request.
// The document may still be growing (decoded chunk by chunk): the reader then
// says when it needs more bytes instead of failing at the end of what it has.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vlproj::xml {

enum class EventKind {
    declaration,             // <?xml ...?>
    processing_instruction,  // <?target ...?>
    comment,                 // <!-- ... -->
    doctype,                 // <!DOCTYPE ...>
    text,
    cdata,      // <![CDATA[ ... ]]>
    start,      // <name ...>
    end,        // </name>
    empty,      // <name .../>
    end_of_input,
    need_more_input,  // only while the input is not final
    error,            // Reader::error() holds the text
};

// An event's bytes are views into the reader's input.
struct Event {
    EventKind kind = EventKind::end_of_input;
    // Without the markup around it: the text itself; what stands between
    // "<?" and "?>", "<!--" and "-->", "<![CDATA[" and "]]>"; the DOCTYPE's
    // content after the keyword and the white space that follows it; and for
    // start and empty-element tags the tag's text from the name on (the "/"
    // of an empty-element tag left out), which AttributeReader reads.
    std::string_view content;
    // Start, end and empty-element tags: the raw name (an end tag's name
    // without the white space at its end).
    std::string_view name;
};

class Reader {
public:
    // `input` is the document or, with final_input false, its first bytes.
    explicit Reader(std::string_view input = {}, bool final_input = true);

    // Hands over a longer prefix of the same document: the bytes seen so far
    // unchanged, possibly at another address. Views of earlier events point
    // into the old input.
    void extend(std::string_view input, bool final_input);

    // How many leading bytes of the input no later event needs: everything
    // before the event that is read next or still pending.
    std::size_t consumed() const { return started_ ? pos_ : 0; }

    // Forgets the first `count` bytes of the input (at most consumed()); the
    // next extend() hands over the input without them.
    void discard(std::size_t count);

    // The next event. At the end of a final input: end_of_input, again on
    // every further call. need_more_input when the input is not final and the
    // next event is not complete yet; calling again after extend() goes on
    // where it stopped. error: the reader is done and returns it again.
    Event next();

    const std::string& error() const { return error_; }

private:
    Event read_text();
    Event read_markup();
    Event read_bang();
    Event read_delimited(EventKind kind, std::size_t body, std::string_view terminator,
                         const char* unclosed);
    Event read_doctype();
    Event read_end_tag();
    Event read_start_tag();
    Event need_more(std::size_t resume_at);
    Event fail(std::string text);
    Event finish(Event event, std::size_t next_pos);

    std::string_view in_;
    bool final_;
    bool started_ = false;  // the byte-order mark has been looked at
    std::size_t pos_ = 0;   // where the next event begins
    // A pending event's scan resumes here with this state (an open quote or
    // a DOCTYPE's bracket depth); zero when nothing is pending.
    std::size_t resume_ = 0;
    std::size_t resume_state_ = 0;
    std::vector<std::string> open_;  // the names of the open elements, outermost first
    std::string error_;
};

struct Attribute {
    std::string_view name;
    std::string_view value;  // raw, as written between the quotes
    std::size_t position;    // of the name, counted from the tag's name
};

// The attributes of a start or empty-element tag, read in order and verified.
class AttributeReader {
public:
    explicit AttributeReader(std::string_view tag);  // Event::content of the tag

    // Reads the next attribute into `out` and returns true; returns false at
    // the end of the tag and at an error, after which error() is not empty.
    bool next(Attribute& out);

    const std::string& error() const { return error_; }

private:
    bool fail(std::size_t position, std::string_view description);

    std::string_view tag_;
    std::size_t pos_;
    std::unordered_map<std::string_view, std::size_t> seen_;  // name -> position
    std::string error_;
};

struct UnescapeError {
    std::string text;
};

// `raw` with the five entities and character references replaced, or the error.
std::variant<std::string, UnescapeError> unescape(std::string_view raw);

}  // namespace vlproj::xml
