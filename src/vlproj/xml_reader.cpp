/*
 * Pulls XML events one at a time from input that may grow, or lose its consumed front, between
 * calls. It also scans attribute text and entity references fed in pieces. next() resumes the
 * construct in scan_ or dispatches on the byte at pos_, and scan state such as resume_, depth_,
 * quote_ and decided_ survives a need_more_input answer, so nothing is rescanned. consumed() says
 * how many leading bytes may go, discard() drops them and shifts every stored offset, and extend()
 * hands over the new view. In lean mode event contents are empty and only the kept tag's text
 * reaches on_tag_text_.
 */
#include "vlproj/xml_reader.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vlproj::xml {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view comment_open = "--";
constexpr std::string_view cdata_open = "[CDATA[";
constexpr std::string_view doctype_open = "DOCTYPE";

constexpr const char* tag_unclosed =
    "syntax error: tag not closed: `>` not found before end of input";
constexpr const char* comment_unclosed =
    "syntax error: comment not closed: `-->` not found before end of input";
constexpr const char* cdata_unclosed =
    "syntax error: CDATA not closed: `]]>` not found before end of input";
constexpr const char* doctype_unclosed =
    "syntax error: DOCTYPE not closed: `>` not found before end of input";
constexpr const char* pi_unclosed =
    "syntax error: processing instruction or xml declaration not closed: `?>` not found "
    "before end of input";
constexpr const char* unknown_markup = "syntax error: unknown or missed symbol in markup";
constexpr std::string_view key_without_equals = "attribute key must be directly followed by `=` or space";
constexpr const char* doctype_without_name =
    "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim_end(std::string_view s) {
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view trim_start(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    return s;
}

// Offset of the first byte at or after `from` that is one of the one to
// three bytes of `set`, or the text's size. Long runs of other bytes (a
// huge attribute value or DOCTYPE) go by sixteen at a time.
std::size_t find_any(std::string_view text, std::size_t from, std::string_view set) {
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(set[0]);
    // A set shorter than three bytes repeats its last byte, so "<>" is compared against '<', '>'
    // and '>' and no other byte can match.
    const __m128i b = _mm_set1_epi8(set[std::min<std::size_t>(1, set.size() - 1)]);
    const __m128i c = _mm_set1_epi8(set[std::min<std::size_t>(2, set.size() - 1)]);
    for (; from + 16 <= text.size(); from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, a), _mm_cmpeq_epi8(block, b)), _mm_cmpeq_epi8(block, c))));
        // The lowest set bit is the first matching byte of the block; bytes after the last full
        // block are checked one by one below.
        if (hits != 0) return from + static_cast<std::size_t>(std::countr_zero(hits));
    }
#endif
    for (; from < text.size(); ++from)
        if (set.find(text[from]) != std::string_view::npos) return from;
    return text.size();
}

std::string_view leading_name(std::string_view tag) {
    const auto end = std::find_if(tag.begin(), tag.end(), is_space);
    return tag.substr(0, static_cast<std::size_t>(end - tag.begin()));
}

}  // namespace

Reader::Reader(std::string_view input, bool final_input) : in_(input), final_(final_input) {}

// The new view must start at the same byte as the current one, since every stored offset counts
// from it; after discard() that is the first kept byte.
void Reader::extend(std::string_view input, bool final_input) {
    in_ = input;
    final_ = final_input;
}

void Reader::keep_content_only_of(std::string_view tag,
                                  std::function<void(std::string_view)> on_tag_text) {
    lean_ = true;
    on_tag_text_ = std::move(on_tag_text);
    kept_tag_ = tag;
    // The trailing "/" lets one string serve both "<Project ..." and an empty "<Project/>", whose
    // name runs into the slash.
    kept_tag_ += '/';
}

std::size_t Reader::consumed() const {
    // Nothing may go before the byte order mark is settled. Outside a construct everything before
    // pos_ is done; inside one, keep_ says where retention starts.
    if (!started_) return 0;
    return scan_ == Scan::none ? pos_ : keep_;
}

void Reader::discard(std::size_t count) {
    // Dropped bytes of the current construct past body_ are counted in dropped_, and the last one
    // is kept in last_dropped_. An end tag's name is rebuilt from that count, and an empty tag's
    // '/' may be among those bytes.
    if (scan_ != Scan::none && count > body_) {
        dropped_ += count - body_;
        last_dropped_ = in_[count - 1];
    }
    in_.remove_prefix(count);
    // Offsets inside the dropped part clamp to zero, the new start; name_scan_ is skipped while it
    // holds its npos sentinel.
    const auto shift = [count](std::size_t& at) { at = at > count ? at - count : 0; };
    shift(pos_);
    shift(keep_);
    shift(body_);
    shift(resume_);
    shift(passed_);
    if (name_scan_ != std::string_view::npos) shift(name_scan_);
}

Event Reader::next() {
    // A failure is sticky, so every later call reports the error again without reading.
    if (!error_.empty()) return {EventKind::error, {}, {}};
    if (!started_) {
        // Up to two bytes that could still grow into the byte order mark are held, with nothing
        // released, until more input or the end decides.
        if (!final_ && in_.size() < byte_order_mark.size() && byte_order_mark.starts_with(in_))
            return need_more(0);
        if (in_.starts_with(byte_order_mark)) pos_ = byte_order_mark.size();
        started_ = true;
    }
    switch (scan_) {
        case Scan::none: break;
        case Scan::text: return scan_text();
        case Scan::delimited: return scan_delimited();
        case Scan::doctype: return scan_doctype();
        case Scan::end_tag: return scan_end_tag();
        case Scan::start_tag: return scan_start_tag();
    }
    if (pos_ == in_.size()) return final_ ? Event{} : need_more(pos_);
    return in_[pos_] == '<' ? read_markup() : begin(Scan::text, EventKind::text, pos_);
}

Event Reader::need_more(std::size_t keep_from) {
    // Without lean mode the whole construct from pos_ stays, so its content can be returned as one
    // view; lean mode lets each scan choose how little to keep.
    keep_ = lean_ ? keep_from : pos_;
    return {EventKind::need_more_input, {}, {}};
}

Event Reader::fail(std::string text) {
    error_ = std::move(text);
    return {EventKind::error, {}, {}};
}

Event Reader::finish(Event event, std::size_t next_pos) {
    pos_ = next_pos;
    scan_ = Scan::none;
    return event;
}

Event Reader::begin(Scan scan, EventKind kind, std::size_t body) {
    scan_ = scan;
    kind_ = kind;
    body_ = body;
    dropped_ = 0;
    resume_ = body;
    last_dropped_ = 0;
    depth_ = 0;
    quote_ = 0;
    // Comments and CDATA have nothing to decide; only a processing instruction must still be told
    // apart from the XML declaration.
    decided_ = scan == Scan::delimited && kind != EventKind::processing_instruction;
    diverged_ = false;
    name_scan_ = body;
    name_owned_ = false;
    keep_whole_ = false;
    passed_ = body;
    name_.clear();
    return next();
}

Event Reader::read_markup() {
    if (pos_ + 1 == in_.size()) return final_ ? fail(tag_unclosed) : need_more(pos_);
    switch (in_[pos_ + 1]) {
        case '!': return read_bang();
        case '?': return begin(Scan::delimited, EventKind::processing_instruction, pos_ + 2);
        case '/': return begin(Scan::end_tag, EventKind::end, pos_ + 2);
        default: return begin(Scan::start_tag, EventKind::start, pos_ + 1);
    }
}

Event Reader::read_bang() {
    const auto rest = in_.substr(pos_ + 2);
    if (rest.starts_with(comment_open))
        return begin(Scan::delimited, EventKind::comment, pos_ + 2 + comment_open.size());
    if (rest.starts_with(cdata_open))
        return begin(Scan::delimited, EventKind::cdata, pos_ + 2 + cdata_open.size());
    if (rest.starts_with(doctype_open))
        return begin(Scan::doctype, EventKind::doctype, pos_ + 2 + doctype_open.size());
    // The input may stop inside one of the openers; at its real end, a cut
    // opener is no opener.
    const bool cut_short = comment_open.starts_with(rest) || cdata_open.starts_with(rest) ||
                           doctype_open.starts_with(rest);
    // An empty rest is a prefix of every opener, so "<!" at the end of partial input also waits,
    // while "<!-" at the final end fails as unknown markup.
    if (cut_short && !final_) return need_more(pos_);
    return fail(unknown_markup);
}

Event Reader::scan_text() {
    const auto lt = in_.find('<', resume_);
    const auto end = lt == std::string_view::npos ? in_.size() : lt;
    if (lt == std::string_view::npos && !final_) {
        resume_ = in_.size();
        // In lean mode the whole run can go at once, since its content is never returned.
        return need_more(in_.size());
    }
    return finish({EventKind::text, lean_ ? std::string_view{} : in_.substr(body_, end - body_), {}}, end);
}

Event Reader::scan_delimited() {
    std::string_view terminator = "?>";
    const char* unclosed = pi_unclosed;
    if (kind_ == EventKind::comment) {
        terminator = "-->";
        unclosed = comment_unclosed;
    } else if (kind_ == EventKind::cdata) {
        terminator = "]]>";
        unclosed = cdata_unclosed;
    }
    const auto at = in_.find(terminator, resume_);
    if (!decided_) {
        // A processing instruction is the XML declaration when its content
        // starts with "xml" and white space or its end; once four bytes of
        // content are sure, the rest can go.
        std::string_view head;
        if (at != std::string_view::npos) head = in_.substr(body_, at - body_);
        else if (in_.size() >= body_ + 5) head = in_.substr(body_, 4);
        if (at != std::string_view::npos || !head.empty()) {
            decided_ = true;
            if (head.starts_with("xml") && (head.size() == 3 || is_space(head[3])))
                kind_ = EventKind::declaration;
        }
    }
    if (at == std::string_view::npos) {
        if (final_) return fail(unclosed);
        // The terminator may straddle the end of what we have.
        const auto keep = terminator.size() - 1;
        // The last terminator.size()-1 bytes are searched again next time. With "-->" two bytes
        // stay, so "--" now and ">" later still match, and resume_ never goes before body_.
        resume_ = std::max(body_, in_.size() >= keep ? in_.size() - keep : 0);
        // An undecided processing instruction keeps its content from body_, since its first bytes
        // are still needed for the decision.
        return need_more(decided_ ? resume_ : body_);
    }
    return finish({kind_, lean_ ? std::string_view{} : in_.substr(body_, at - body_), {}},
                  at + terminator.size());
}

Event Reader::scan_doctype() {
    // Markup declarations inside the internal subset hold '>' of their own.
    for (auto i = resume_; i < in_.size(); ++i) {
        // Once the name is there, only brackets matter.
        if (decided_ && (i = find_any(in_, i, "<>")) == in_.size()) break;
        const char c = in_[i];
        if (c == '>' && depth_ == 0) {
            // A '>' before any non-space byte, as in "<!DOCTYPE>", means the declaration has no
            // name.
            if (!decided_) return fail(doctype_without_name);
            const auto content = lean_ ? std::string_view{} : trim_start(in_.substr(body_, i - body_));
            return finish({EventKind::doctype, content, {}}, i + 1);
        }
        // Example: in "<!DOCTYPE r [<!ELEMENT r ANY>]>" the inner '<' raises depth_ to 1 and its
        // '>' brings it back to 0, so only the last '>' ends the declaration.
        if (c == '<') ++depth_;
        else if (c == '>') --depth_;
        if (!is_space(c)) decided_ = true;  // the DOCTYPE has a name
    }
    if (final_) return fail(doctype_unclosed);
    resume_ = in_.size();
    // Lean mode drops the scanned bytes, and depth_ and decided_ carry over to the next call.
    return need_more(in_.size());
}

std::string_view Reader::expected_end_name() const {
    return open_.empty() ? std::string_view{} : std::string_view(open_.back().name);
}

void Reader::open_element(std::string_view name) {
    // Consecutive nestings of the same name share one entry with a count: <a><a><b> gives a with
    // 2, then b with 1.
    if (!open_.empty() && open_.back().name == name) ++open_.back().count;
    else open_.push_back({std::string(name), 1});
}

Event Reader::scan_end_tag() {
    const auto gt = in_.find('>', resume_);
    const auto expected = expected_end_name();
    auto keep_from = body_;
    if (lean_ && !diverged_) {
        // While the name so far is the expected one, its bytes can go: the
        // name is known without them.
        const auto rest = expected.substr(std::min(dropped_, expected.size()));
        const auto held = in_.substr(body_, (gt == std::string_view::npos ? in_.size() : gt) - body_);
        std::size_t same = 0;
        while (same < held.size() && same < rest.size() && held[same] == rest[same]) ++same;
        // Once nothing is open, or the bytes go past the matching prefix, diverged_ stays set and
        // everything from body_ is kept, trailing white space included.
        diverged_ = open_.empty() || same < held.size();
        keep_from = body_ + same;
    }
    if (gt == std::string_view::npos) {
        if (final_) return fail(tag_unclosed);
        resume_ = in_.size();
        return need_more(keep_from);
    }
    std::string_view name = in_.substr(body_, gt - body_);
    if (dropped_ != 0) {
        // Example: expecting "Project", "</Pro" keeps nothing past body_, so discard() counts 3 in
        // dropped_. Then "ject>" matches the rest, and the name becomes "Pro" + "ject".
        name_.assign(expected.substr(0, dropped_));
        name_ += name;
        name = name_;
    }
    // White space before '>' is allowed in an end tag and is not part of the name.
    name = trim_end(name);
    if (open_.empty())
        return fail("ill-formed document: close tag `</" + std::string(name) +
                    ">` does not match any open tag");
    if (name != expected)
        return fail("ill-formed document: expected `</" + std::string(expected) + ">`, but `</" +
                    std::string(name) + ">` was found");
    if (--open_.back().count == 0) open_.pop_back();
    return finish({EventKind::end, name, name}, gt + 1);
}

// Decides, in lean mode only, whether the start tag is the kept one, reading the name from
// name_scan_ up to white space or upto. ends_tag says that upto is the tag's '>'. Returns true
// when the name runs right up to that '>', so it may end in an empty tag's '/'.
bool Reader::scan_start_tag_name(std::size_t upto, bool ends_tag) {
    if (!lean_ || name_scan_ == std::string_view::npos) return false;
    auto end = name_scan_;
    while (end < upto && !is_space(in_[end])) ++end;
    const bool to_tag_end = end == upto && ends_tag;
    const bool ended = end < upto || ends_tag;
    if (name_owned_) {
        name_.append(in_.substr(name_scan_, end - name_scan_));
    } else {
        // kept_tag_ ends in the "/" of an empty-element tag's name.
        const std::string_view kept(kept_tag_);
        const auto so_far = in_.substr(body_, end - body_);
        // Example: "<Project a='1'>" ends its name at a space as "Project" and "<Project/>"
        // reaches '>' as "Project/", so both are kept; "<Projects>" ends as another name and is
        // held in name_.
        if ((ended && so_far == kept.substr(0, kept.size() - 1)) || (to_tag_end && so_far == kept)) {
            keep_whole_ = true;
        } else if (ended || !kept.starts_with(so_far)) {
            // Not the kept tag: hold the name alone, so its bytes can go.
            name_owned_ = true;
            name_.assign(so_far);
        }
    }
    // While the name is still a prefix of the kept tag when input stops, nothing is decided and
    // the next call continues from end; the bytes from body_ stay retained meanwhile.
    name_scan_ = ended ? std::string_view::npos : end;
    return to_tag_end;
}

Event Reader::scan_start_tag() {
    // A '>' inside a quoted attribute value does not end the tag.
    auto i = resume_;
    while (i < in_.size()) {
        if (quote_ != 0) {
            const auto close = in_.find(quote_, i);
            if (close == std::string_view::npos) break;
            quote_ = 0;
            i = close + 1;
            continue;
        }
        if ((i = find_any(in_, i, "\"'>")) == in_.size()) break;
        const char c = in_[i];
        if (c == '"' || c == '\'') {
            quote_ = c;
        } else if (c == '>') {
            const bool name_to_end = scan_start_tag_name(i, true);
            // When the slash was already dropped by discard() and '>' is first in view,
            // last_dropped_ tells whether the tag was empty.
            const bool empty = i > body_ ? in_[i - 1] == '/' : dropped_ != 0 && last_dropped_ == '/';
            std::string_view content;
            if (!lean_) {
                content = in_.substr(body_, i - body_);
                if (empty) content.remove_suffix(1);
            } else if (keep_whole_) {
                // Only bytes not yet passed on go out, because passed_ marks how far on_tag_text_
                // has been fed. The text starts at the tag's name and includes an empty tag's '/'.
                on_tag_text_(in_.substr(passed_, i - passed_));
            }
            std::string_view name = name_;
            if (lean_ && keep_whole_) name = std::string_view(kept_tag_).substr(0, kept_tag_.size() - 1);
            else if (!name_owned_) name = leading_name(content);
            else if (empty && name_to_end) name.remove_suffix(1);
            if (!empty) {
                open_element(name);
                // The event's name comes from the open-element stack, because the next scan clears
                // name_ and input bytes may be discarded.
                name = open_.back().name;
            }
            return finish({empty ? EventKind::empty : EventKind::start, content, name}, i + 1);
        }
        ++i;
    }
    if (final_) return fail(tag_unclosed);
    resume_ = in_.size();
    scan_start_tag_name(in_.size(), false);
    if (keep_whole_) {
        on_tag_text_(in_.substr(passed_));
        passed_ = in_.size();
    }
    // A held or kept name lets every scanned byte go; an undecided name keeps the tag from its
    // '<'.
    return need_more(name_owned_ || keep_whole_ ? in_.size() : pos_);
}

void AttributeScanner::fail(std::size_t position, std::string_view description) {
    error_ = "position " + std::to_string(position) + ": " + std::string(description);
}

// Returns false when the name was used before in the tag.
bool AttributeScanner::end_name() {
    // seen_ maps each attribute name of the tag to its first position, so a duplicate reports both
    // places.
    if (const auto [it, fresh] = seen_.try_emplace(name_, name_at_); !fresh) {
        fail(name_at_, "duplicated attribute, previous declaration at position " + std::to_string(it->second));
        return false;
    }
    handler_.attribute(name_, name_at_);
    return true;
}

void AttributeScanner::feed(std::string_view piece) {
    // at_ is the offset of piece's first byte in the whole tag text, so error positions count from
    // the tag's name. The loop stops at the first error.
    for (std::size_t i = 0; i < piece.size() && error_.empty();) {
        const char c = piece[i];
        switch (state_) {
            case State::element_name:
                while (i < piece.size() && !is_space(piece[i])) ++i;
                if (i < piece.size()) state_ = State::between;
                break;
            case State::between:
                if (is_space(c)) {
                    ++i;
                } else {
                    state_ = State::name;
                    name_at_ = at_ + i;
                    name_.clear();
                }
                break;
            case State::name: {
                const auto start = i;
                while (i < piece.size() && piece[i] != '=' && !is_space(piece[i])) ++i;
                name_.append(piece.substr(start, i - start));
                // The name may span pieces and ends at '=' or white space, which stays unread for
                // before_equals. On a duplicate the state stays name, but the error ends the loop.
                if (i < piece.size() && end_name()) state_ = State::before_equals;
                break;
            }
            case State::before_equals:
                // Each byte is consumed here: white space is skipped, '=' moves on and anything
                // else fails.
                if (c != '=' && !is_space(c)) fail(at_ + i, key_without_equals);
                if (c == '=') state_ = State::after_equals;
                ++i;
                break;
            case State::after_equals:
                if (c == '"' || c == '\'') {
                    quote_ = c;
                    state_ = State::value;
                } else if (!is_space(c)) {
                    fail(at_ + i, "attribute value must be enclosed in `\"` or `'`");
                }
                ++i;
                break;
            case State::value: {
                // Value bytes go to the handler piece by piece without being joined; value_end()
                // follows the closing quote, which must match the opening one.
                const auto close = piece.find(quote_, i);
                const auto end = close == std::string_view::npos ? piece.size() : close;
                if (end > i) handler_.value(piece.substr(i, end - i));
                i = end;
                if (close != std::string_view::npos) {
                    handler_.value_end();
                    state_ = State::between;
                    ++i;
                }
                break;
            }
        }
    }
    at_ += piece.size();
}

void AttributeScanner::finish() {
    if (!error_.empty()) return;
    // At the tag's end only these states are incomplete: a bare name, a name without '=', or '='
    // without a value.
    switch (state_) {
        case State::element_name:
        case State::between:
            return;
        case State::name:
            // end_name() runs first so that a repeated bare name is reported as a duplicate.
            if (end_name()) fail(at_, key_without_equals);
            return;
        case State::before_equals:
            return fail(at_, key_without_equals);
        case State::after_equals:
            return fail(at_, "`=` must be followed by an attribute value");
        case State::value:
            return fail(at_, std::string("missing closing quote `") + quote_ + "` in attribute value");
    }
}

namespace {

// Encodes a code point as one to four UTF-8 bytes, so U+00E9 gives 0xC3 0xA9; char_reference keeps
// values at or below 0x10FFFF and outside the surrogates.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int digit_value(char c, unsigned base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    // Letters count 10 to 35 and are refused at or above the base, so 'f' is 15 in base 16 but
    // none in base 10.
    return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
}

// The code point of a reference's text after "&#" (up to the ";"), or the
// reason it is none.
std::variant<std::uint32_t, std::string> char_reference(std::string_view number) {
    unsigned base = 10;
    // Only a lowercase "x" selects hexadecimal: "X41" is read as decimal and fails on the 'X'.
    if (number.starts_with('x')) {
        base = 16;
        number.remove_prefix(1);
    }
    if (number.starts_with('+') || number.starts_with('-')) return "unexpected number sign";
    if (number.empty()) return "cannot parse integer from empty string";
    std::uint32_t value = 0;
    for (const char c : number) {
        const int d = digit_value(c, base);
        if (d < 0) return "invalid digit found in string";
        // This is the bound value*base+d <= UINT32_MAX, so a long digit string fails instead of
        // wrapping.
        if (value > (UINT32_MAX - static_cast<std::uint32_t>(d)) / base)
            return "number too large to fit in target type";
        value = value * base + static_cast<std::uint32_t>(d);
    }
    if (value == 0) return "0x0 character is not permitted in XML";
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        // Built up in place: GCC 12 misreads "`" + std::string as an overlapping copy.
        std::string text = "`";
        text += std::to_string(value);
        text += "` is not a valid codepoint";
        return text;
    }
    return value;
}

std::string_view named_entity(std::string_view name) {
    if (name == "lt") return "<";
    if (name == "gt") return ">";
    if (name == "amp") return "&";
    if (name == "apos") return "'";
    if (name == "quot") return "\"";
    return {};
}

std::string range(std::size_t from, std::size_t to) {
    return std::to_string(from) + ".." + std::to_string(to);
}

}  // namespace

void Unescaper::feed(std::string_view piece) {
    // at_ is the offset of piece's first byte within the whole value, so error positions span
    // pieces. Feeding stops at the first error or at an unterminated reference.
    for (std::size_t i = 0; i < piece.size() && !error_ && !unterminated_;) {
        if (!in_reference_) {
            const auto amp = piece.find('&', i);
            const auto end = amp == std::string_view::npos ? piece.size() : amp;
            if (end > i) out_(piece.substr(i, end - i));
            if (amp == std::string_view::npos) break;
            in_reference_ = true;
            ampersand_ = at_ + amp;
            reference_.clear();
            i = amp + 1;
            continue;
        }
        const auto stop = piece.find_first_of("&;", i);
        const auto end = stop == std::string_view::npos ? piece.size() : stop;
        // A reference's name may span pieces and is gathered in reference_ until its ';'.
        reference_.append(piece.substr(i, end - i));
        if (stop == std::string_view::npos) break;
        if (piece[stop] == '&') {
            // A second '&' before any ';' leaves the first reference unterminated, and finish()
            // then reports it.
            unterminated_ = true;
            break;
        }
        resolve(at_ + stop);
        in_reference_ = false;
        i = stop + 1;
    }
    at_ += piece.size();
}

void Unescaper::resolve(std::size_t semicolon) {
    const std::string_view name = reference_;
    // Example: "&#x41;" resolves to "A" and "&amp;" to "&". For "&foo;" at the value's start the
    // range is 1..4, running from the byte after '&' to the ';'.
    if (name.starts_with('#')) {
        const auto cp = char_reference(name.substr(1));
        if (const auto* reason = std::get_if<std::string>(&cp)) {
            error_ = UnescapeError{"invalid character reference: " + *reason};
            return;
        }
        std::string text;
        append_utf8(text, std::get<std::uint32_t>(cp));
        out_(text);
    } else if (const auto text = named_entity(name); !text.empty()) {
        out_(text);
    } else {
        error_ = UnescapeError{"at " + range(ampersand_ + 1, semicolon) + ": unrecognized entity `" +
                               std::string(name) + "`"};
    }
}

// Example: value "a&b" has its '&' at 1 and ends at 3, giving range 1..3. An error stored by
// resolve is returned unchanged.
std::optional<UnescapeError> Unescaper::finish() {
    // The range of an "&" without its ";" runs to the value's end.
    if (!error_ && (in_reference_ || unterminated_))
        error_ = UnescapeError{"Error while escaping character at range " + range(ampersand_, at_) +
                               ": Cannot find ';' after '&'"};
    return error_;
}

std::variant<std::string, UnescapeError> unescape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    Unescaper unescaper([&out](std::string_view text) { out += text; });
    unescaper.feed(raw);
    if (auto error = unescaper.finish()) return std::move(*error);
    return out;
}

}  // namespace vlproj::xml
