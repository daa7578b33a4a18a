#include "vlproj/xml_reader.hpp"

#include <algorithm>
#include <cstdint>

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

std::string_view leading_name(std::string_view tag) {
    const auto end = std::find_if(tag.begin(), tag.end(), is_space);
    return tag.substr(0, static_cast<std::size_t>(end - tag.begin()));
}

}  // namespace

Reader::Reader(std::string_view input, bool final_input) : in_(input), final_(final_input) {}

void Reader::extend(std::string_view input, bool final_input) {
    in_ = input;
    final_ = final_input;
}

void Reader::discard(std::size_t count) {
    in_.remove_prefix(count);
    pos_ -= count;
    // A pending scan always resumes at or after pos_.
    if (resume_ != 0) resume_ -= count;
}

Event Reader::next() {
    if (!error_.empty()) return {EventKind::error, {}, {}};
    if (!started_) {
        if (!final_ && in_.size() < byte_order_mark.size() && byte_order_mark.starts_with(in_))
            return need_more(0);
        if (in_.starts_with(byte_order_mark)) pos_ = byte_order_mark.size();
        started_ = true;
    }
    if (pos_ == in_.size()) return final_ ? Event{} : need_more(0);
    return in_[pos_] == '<' ? read_markup() : read_text();
}

Event Reader::need_more(std::size_t resume_at) {
    resume_ = resume_at;
    return {EventKind::need_more_input, {}, {}};
}

Event Reader::fail(std::string text) {
    error_ = std::move(text);
    return {EventKind::error, {}, {}};
}

Event Reader::finish(Event event, std::size_t next_pos) {
    pos_ = next_pos;
    resume_ = 0;
    resume_state_ = 0;
    return event;
}

Event Reader::read_text() {
    const auto lt = in_.find('<', std::max(pos_, resume_));
    if (lt == std::string_view::npos) {
        if (!final_) return need_more(in_.size());
        return finish({EventKind::text, in_.substr(pos_), {}}, in_.size());
    }
    return finish({EventKind::text, in_.substr(pos_, lt - pos_), {}}, lt);
}

Event Reader::read_markup() {
    if (pos_ + 1 == in_.size()) return final_ ? fail(tag_unclosed) : need_more(0);
    switch (in_[pos_ + 1]) {
        case '!':
            return read_bang();
        case '?': {
            auto event = read_delimited(EventKind::processing_instruction, pos_ + 2, "?>", pi_unclosed);
            const auto c = event.content;
            if (event.kind == EventKind::processing_instruction && c.starts_with("xml") &&
                (c.size() == 3 || is_space(c[3])))
                event.kind = EventKind::declaration;
            return event;
        }
        case '/':
            return read_end_tag();
        default:
            return read_start_tag();
    }
}

Event Reader::read_bang() {
    const auto rest = in_.substr(pos_ + 2);
    if (rest.starts_with(comment_open))
        return read_delimited(EventKind::comment, pos_ + 4, "-->", comment_unclosed);
    if (rest.starts_with(cdata_open))
        return read_delimited(EventKind::cdata, pos_ + 2 + cdata_open.size(), "]]>", cdata_unclosed);
    if (rest.starts_with(doctype_open)) return read_doctype();
    // The input may stop inside one of the openers; at its real end, a cut
    // opener is no opener.
    const bool cut_short = comment_open.starts_with(rest) || cdata_open.starts_with(rest) ||
                           doctype_open.starts_with(rest);
    if (cut_short && !final_) return need_more(0);
    return fail(unknown_markup);
}

Event Reader::read_delimited(EventKind kind, std::size_t body, std::string_view terminator,
                             const char* unclosed) {
    const auto at = in_.find(terminator, std::max(body, resume_));
    if (at == std::string_view::npos) {
        if (final_) return fail(unclosed);
        // The terminator may straddle the end of what we have.
        const auto keep = terminator.size() - 1;
        return need_more(in_.size() >= body + keep ? in_.size() - keep : body);
    }
    return finish({kind, in_.substr(body, at - body), {}}, at + terminator.size());
}

Event Reader::read_doctype() {
    const auto body = pos_ + 2 + doctype_open.size();
    // Markup declarations inside the internal subset hold '>' of their own.
    auto depth = resume_state_;
    for (auto i = std::max(body, resume_); i < in_.size(); ++i) {
        if (in_[i] == '<') {
            ++depth;
        } else if (in_[i] == '>') {
            if (depth == 0) {
                const auto content = trim_start(in_.substr(body, i - body));
                if (content.empty()) return fail(doctype_without_name);
                return finish({EventKind::doctype, content, {}}, i + 1);
            }
            --depth;
        }
    }
    if (final_) return fail(doctype_unclosed);
    resume_state_ = depth;
    return need_more(in_.size());
}

Event Reader::read_end_tag() {
    const auto body = pos_ + 2;
    const auto gt = in_.find('>', std::max(body, resume_));
    if (gt == std::string_view::npos) return final_ ? fail(tag_unclosed) : need_more(in_.size());
    const auto name = trim_end(in_.substr(body, gt - body));
    if (open_.empty())
        return fail("ill-formed document: close tag `</" + std::string(name) +
                    ">` does not match any open tag");
    const auto& expected = open_.back();
    if (name != expected)
        return fail("ill-formed document: expected `</" + expected + ">`, but `</" +
                    std::string(name) + ">` was found");
    open_.pop_back();
    return finish({EventKind::end, name, name}, gt + 1);
}

Event Reader::read_start_tag() {
    const auto body = pos_ + 1;
    // A '>' inside a quoted attribute value does not end the tag.
    auto quote = static_cast<char>(resume_state_);
    for (auto i = std::max(body, resume_); i < in_.size(); ++i) {
        const char c = in_[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            auto content = in_.substr(body, i - body);
            const bool empty = content.ends_with('/');
            if (empty) content.remove_suffix(1);
            const auto name = leading_name(content);
            if (!empty) open_.emplace_back(name);
            return finish({empty ? EventKind::empty : EventKind::start, content, name}, i + 1);
        }
    }
    if (final_) return fail(tag_unclosed);
    resume_state_ = static_cast<unsigned char>(quote);
    return need_more(in_.size());
}

AttributeReader::AttributeReader(std::string_view tag)
    : tag_(tag), pos_(leading_name(tag).size()) {}

bool AttributeReader::fail(std::size_t position, std::string_view description) {
    error_ = "position " + std::to_string(position) + ": " + std::string(description);
    return false;
}

bool AttributeReader::next(Attribute& out) {
    if (!error_.empty()) return false;
    while (pos_ < tag_.size() && is_space(tag_[pos_])) ++pos_;
    if (pos_ == tag_.size()) return false;

    const auto start = pos_;
    while (pos_ < tag_.size() && tag_[pos_] != '=' && !is_space(tag_[pos_])) ++pos_;
    const auto name = tag_.substr(start, pos_ - start);
    if (const auto [it, fresh] = seen_.try_emplace(name, start); !fresh)
        return fail(start, "duplicated attribute, previous declaration at position " +
                               std::to_string(it->second));

    while (pos_ < tag_.size() && is_space(tag_[pos_])) ++pos_;
    if (pos_ == tag_.size() || tag_[pos_] != '=')
        return fail(pos_, "attribute key must be directly followed by `=` or space");
    ++pos_;
    while (pos_ < tag_.size() && is_space(tag_[pos_])) ++pos_;
    if (pos_ == tag_.size()) return fail(pos_, "`=` must be followed by an attribute value");

    const char quote = tag_[pos_];
    if (quote != '"' && quote != '\'')
        return fail(pos_, "attribute value must be enclosed in `\"` or `'`");
    const auto close = tag_.find(quote, pos_ + 1);
    if (close == std::string_view::npos)
        return fail(tag_.size(), std::string("missing closing quote `") + quote +
                                     "` in attribute value");

    out = {name, tag_.substr(pos_ + 1, close - pos_ - 1), start};
    pos_ = close + 1;
    return true;
}

namespace {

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
    return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
}

// The code point of a reference's text after "&#" (up to the ";"), or the
// reason it is none.
std::variant<std::uint32_t, std::string> char_reference(std::string_view number) {
    unsigned base = 10;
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

std::variant<std::string, UnescapeError> unescape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    std::size_t copied = 0;
    for (auto amp = raw.find('&'); amp != std::string_view::npos; amp = raw.find('&', copied)) {
        const auto semicolon = raw.find_first_of("&;", amp + 1);
        if (semicolon == std::string_view::npos || raw[semicolon] == '&')
            return UnescapeError{"Error while escaping character at range " + range(amp, raw.size()) +
                                 ": Cannot find ';' after '&'"};
        out.append(raw, copied, amp - copied);
        const auto name = raw.substr(amp + 1, semicolon - amp - 1);
        if (name.starts_with('#')) {
            const auto cp = char_reference(name.substr(1));
            if (const auto* reason = std::get_if<std::string>(&cp))
                return UnescapeError{"invalid character reference: " + *reason};
            append_utf8(out, std::get<std::uint32_t>(cp));
        } else if (const auto text = named_entity(name); !text.empty()) {
            out += text;
        } else {
            return UnescapeError{"at " + range(amp + 1, semicolon) + ": unrecognized entity `" +
                                 std::string(name) + "`"};
        }
        copied = semicolon + 1;
    }
    out.append(raw, copied, raw.size() - copied);
    return out;
}

}  // namespace vlproj::xml
