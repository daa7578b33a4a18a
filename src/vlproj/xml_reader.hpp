#pragma once
// A small XML pull reader over a document held in memory: one event at a time,
// names as raw bytes, end tags checked, attributes and unescaping on request.
// The document may still be growing (decoded chunk by chunk): the reader then
// says when it needs more bytes instead of failing at the end of what it has,
// and it can let go of what it has scanned, so that no event, however long,
// has to be held whole.

#include <cstddef>
#include <functional>
#include <optional>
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
    // of an empty-element tag left out), which AttributeScanner reads.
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

    // From now on the reader lets go of content as it scans it, so that a
    // huge event costs no memory: consumed() may then pass the beginning of
    // an unfinished event, and events carry an empty content. The text of
    // each start or empty-element tag named `tag` (from its name to the ">",
    // an empty-element tag's "/" included) goes to `on_tag_text` in pieces as
    // it is scanned, before the tag's event. Names and error texts are what
    // they would be otherwise; a name whose bytes were let go is a view into
    // the reader's own memory, valid until next().
    void keep_content_only_of(std::string_view tag, std::function<void(std::string_view)> on_tag_text);

    // How many leading bytes of the input no later event needs: everything
    // before the event that is read next or still pending (in the lean mode
    // above, before the first byte that pending event still needs).
    std::size_t consumed() const;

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
    // The event being scanned, once its opening markup is known.
    enum class Scan : unsigned char { none, text, delimited, doctype, end_tag, start_tag };

    Event read_markup();
    Event read_bang();
    Event begin(Scan scan, EventKind kind, std::size_t body);
    Event scan_text();
    Event scan_delimited();
    Event scan_doctype();
    Event scan_end_tag();
    Event scan_start_tag();
    bool scan_start_tag_name(std::size_t upto, bool ends_tag);
    std::string_view expected_end_name() const;
    void open_element(std::string_view name);
    Event need_more(std::size_t keep_from);
    Event fail(std::string text);
    Event finish(Event event, std::size_t next_pos);

    std::string_view in_;
    bool final_;
    bool started_ = false;  // the byte-order mark has been looked at
    bool lean_ = false;
    std::string kept_tag_;
    std::function<void(std::string_view)> on_tag_text_;
    std::size_t pos_ = 0;   // where the next event begins
    std::size_t keep_ = 0;  // while an event is pending: the first byte it needs

    // The pending event. Offsets are into in_ and move with discard(); the
    // content bytes before body_ that were let go are counted in dropped_.
    Scan scan_ = Scan::none;
    EventKind kind_ = EventKind::text;
    std::size_t body_ = 0;
    std::size_t dropped_ = 0;
    std::size_t resume_ = 0;  // where the scan goes on
    char last_dropped_ = 0;   // the last content byte let go
    std::size_t depth_ = 0;   // a DOCTYPE's open '<' inside its subset
    char quote_ = 0;          // a start tag's open quote
    bool decided_ = false;    // a DOCTYPE has a name; a PI's kind is known
    bool diverged_ = false;   // an end tag's name left the expected one
    // A start tag's name: scanned up to name_scan_ (npos once it has
    // ended); held in name_ once its bytes are let go.
    std::size_t name_scan_ = 0;
    bool name_owned_ = false;
    bool keep_whole_ = false;  // the tag is kept_tag_
    std::size_t passed_ = 0;   // its text before this went to on_tag_text_
    std::string name_;

    // The open elements, outermost first; a run of equal names nested in
    // one another is one entry.
    struct Open {
        std::string name;
        std::size_t count;
    };
    std::vector<Open> open_;
    std::string error_;
};

// Reads the attributes of a start or empty-element tag whose text (from the
// name on, as in Event::content) may arrive in pieces: in order and verified,
// each value handed on as it streams by. Only the names are held, to find a
// name used twice.
class AttributeScanner {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        // An attribute's name, and where it begins in the tag's text.
        virtual void attribute(std::string_view name, std::size_t position) = 0;
        // The raw bytes of its value, as written between the quotes, in pieces.
        virtual void value(std::string_view piece) = 0;
        // Its closing quote.
        virtual void value_end() = 0;
    };

    explicit AttributeScanner(Handler& handler) : handler_(handler) {}

    // Reads the tag's next bytes; after a fault, nothing more.
    void feed(std::string_view piece);
    // The tag ends after what was fed.
    void finish();
    // The first fault's text ("position N: ..."), or empty.
    const std::string& error() const { return error_; }

private:
    enum class State : unsigned char { element_name, between, name, before_equals, after_equals, value };

    bool end_name();
    void fail(std::size_t position, std::string_view description);

    Handler& handler_;
    State state_ = State::element_name;
    std::size_t at_ = 0;  // the position of the next byte fed
    std::size_t name_at_ = 0;
    char quote_ = 0;
    std::string name_;
    std::unordered_map<std::string, std::size_t> seen_;  // name -> position
    std::string error_;
};

struct UnescapeError {
    std::string text;
};

// Unescapes an attribute value fed in pieces: the five entities and character
// references replaced, each reference read whole before it is judged. The
// text goes to `out` in pieces.
class Unescaper {
public:
    using Out = std::function<void(std::string_view)>;

    explicit Unescaper(Out out) : out_(std::move(out)) {}

    // Reads the value's next bytes; after a fault, nothing more.
    void feed(std::string_view piece);
    // The value ends after what was fed: the first fault, if any.
    std::optional<UnescapeError> finish();

private:
    void resolve(std::size_t semicolon);

    Out out_;
    std::size_t at_ = 0;          // the offset of the next byte fed
    bool in_reference_ = false;   // after an "&"
    bool unterminated_ = false;   // an "&" came before the ";"
    std::size_t ampersand_ = 0;   // where the open reference began
    std::string reference_;       // its bytes after the "&" so far
    std::optional<UnescapeError> error_;
};

// `raw` with the five entities and character references replaced, or the error.
std::variant<std::string, UnescapeError> unescape(std::string_view raw);

}  // namespace vlproj::xml
