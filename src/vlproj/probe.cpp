/*
 * Reads the Version attribute of the first Project start tag with the streaming xml::Reader, and
 * searches raw bytes for the mask marker and for Version="44" to rewrite. ProjectVersionProbe runs
 * the reader in lean mode, so only Project tags' text reaches a TagReading. There an
 * AttributeScanner sends the first Version value through an Unescaper into a VersionNumber. read()
 * takes ever longer prefixes of one text, while feed() takes successive pieces and copies into
 * held_ only what the reader has not consumed. The first answer is stored in result_ and returned
 * by every later call of either.
 */
#include "vlproj/probe.hpp"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vlproj {
namespace {

constexpr std::string_view project_tag = "Project";
constexpr std::string_view version_attribute = "Version";
constexpr std::string_view mask2_marker = "KX.TRVN KXMask2";
// The pattern includes both quotes, so Version="441" or Version = "44" is left alone; both
// rewrites rely on the two texts having the same length.
constexpr std::string_view version_44 = "Version=\"44\"";
constexpr std::string_view version_43 = "Version=\"43\"";

// Offset of the first `needle` (two bytes or more) in `haystack` at or after
// `from`, or npos.
std::size_t find_bytes(std::string_view haystack, std::string_view needle, std::size_t from) {
    // Also keeps the size subtractions below from wrapping.
    if (from > haystack.size() || haystack.size() - from < needle.size()) return std::string_view::npos;
#if defined(__SSE2__)
    // Sixteen places at a time, looking for the needle's first and last
    // bytes at their distance; only where both are in place are the bytes
    // between compared. Text without the needle goes by at memory speed.
    const std::size_t last = needle.size() - 1;
    const __m128i first_bytes = _mm_set1_epi8(needle.front());
    const __m128i last_bytes = _mm_set1_epi8(needle.back());
    const char* data = haystack.data();
    std::size_t at = from;
    // The tails load reads bytes at+last through at+last+15, so the loop stops while both loads
    // still lie inside the text; the remaining start positions go to std::string_view::find.
    for (; at + last + 16 <= haystack.size(); at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + last));
        auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(heads, first_bytes), _mm_cmpeq_epi8(tails, last_bytes))));
        // Bit k of candidates marks start at+k, and clearing the lowest set bit each round tries
        // starts in ascending order, so the first hit is the earliest. memcmp checks bytes 1 to
        // last-1, which is none for a two-byte needle.
        for (; candidates != 0; candidates &= candidates - 1) {
            const auto offset = at + static_cast<std::size_t>(std::countr_zero(candidates));
            if (std::memcmp(data + offset + 1, needle.data() + 1, last - 1) == 0) return offset;
        }
    }
    return haystack.find(needle, at);
#else
    return haystack.find(needle, from);
#endif
}

std::string with_detail(const std::string& text, std::string_view detail) {
    return text + ": " + std::string(detail);
}

// An optional "+" and one or more decimal digits, at most 4294967295, read
// as the text streams by.
class VersionNumber {
public:
    void feed(std::string_view text) {
        for (const char c : text) {
            // length_ counts every byte over all feeds, so "+" is skipped only as the very first
            // byte; a later "+" makes the number invalid, and a lone "+" leaves no digits.
            if (length_++ == 0 && c == '+') continue;
            const auto digit = static_cast<std::uint32_t>(c - '0');
            // For a non-digit the unsigned subtraction wraps, but the range test has already
            // rejected it. The bound means value_*10+digit <= UINT32_MAX: with value_ 429496729,
            // digit 5 passes and gives 4294967295, while digit 6 fails. Once invalid, the number
            // stays invalid.
            if (c < '0' || c > '9' || value_ > (UINT32_MAX - digit) / 10) valid_ = false;
            else value_ = value_ * 10 + digit;
            ++digits_;
        }
    }
    std::optional<std::uint32_t> value() const {
        if (!valid_ || digits_ == 0) return std::nullopt;
        return value_;
    }

private:
    std::size_t length_ = 0;
    std::size_t digits_ = 0;
    bool valid_ = true;
    std::uint32_t value_ = 0;
};

}  // namespace

// Every attribute of the tag is read, since a fault after Version fails the
// tag as well; only the first Version value is unescaped and read.
class ProjectVersionProbe::TagReading : xml::AttributeScanner::Handler {
public:
    void feed(std::string_view text) { attributes_.feed(text); }

    // finish() is called here so that an attribute cut off by the tag's end still counts. The
    // checks run in this order: attribute syntax, a missing Version, a failed unescape, then the
    // number. A Version that is empty or not decimal, such as "4a", ends as version_not_found.
    std::variant<std::uint32_t, std::string> result(const Messages& messages) {
        const auto& errors = messages.errors;
        attributes_.finish();
        if (!attributes_.error().empty()) return with_detail(errors.failed_parse_xml_attrs, attributes_.error());
        if (!seen_version_) return errors.version_not_found;
        if (unescape_error_) return format_unescape_error(messages, *unescape_error_);
        if (const auto version = number_.value()) return *version;
        return errors.version_not_found;
    }

private:
    void attribute(std::string_view name, std::size_t) override {
        // seen_version_ latches, so any later Version attribute is ignored here.
        in_version_ = !seen_version_ && name == version_attribute;
        seen_version_ = seen_version_ || in_version_;
    }
    void value(std::string_view piece) override {
        if (in_version_) unescaper_.feed(piece);
    }
    void value_end() override {
        if (in_version_) unescape_error_ = unescaper_.finish();
        in_version_ = false;
    }

    xml::AttributeScanner attributes_{*this};
    bool seen_version_ = false;
    bool in_version_ = false;
    VersionNumber number_;
    xml::Unescaper unescaper_{[this](std::string_view text) { number_.feed(text); }};
    std::optional<xml::UnescapeError> unescape_error_;
};

std::string format_unescape_error(const Messages& messages, const xml::UnescapeError& error) {
    return with_detail(messages.errors.failed_unescape_attr, error.text);
}

ProjectVersionProbe::ProjectVersionProbe(const Messages& messages)
    : messages_(messages), tag_(std::make_unique<TagReading>()) {
    // Only the Project tags' text is read, as it streams by; everything else
    // goes once it is scanned.
    reader_.keep_content_only_of(project_tag, [this](std::string_view text) { tag_->feed(text); });
}

ProjectVersionProbe::~ProjectVersionProbe() = default;

std::optional<std::variant<std::uint32_t, std::string>> ProjectVersionProbe::read(
    std::string_view document, bool final_input) {
    if (result_) return result_;
    reader_.extend(document, final_input);
    for (;;) {
        const auto event = reader_.next();
        switch (event.kind) {
            case xml::EventKind::need_more_input:
                return std::nullopt;
            case xml::EventKind::error:
                return result_ = with_detail(messages_.errors.xml_parsing, reader_.error());
            case xml::EventKind::end_of_input:
                return result_ = messages_.errors.version_not_found;
            case xml::EventKind::start:
                // The reader hands the tag's whole text to tag_ before it returns the start event,
                // so the attributes are complete at this point.
                if (event.name == project_tag) return result_ = tag_->result(messages_);
                break;
            case xml::EventKind::empty:
                // The empty tag's text has already gone to tag_; a fresh TagReading keeps it from
                // mixing into the next Project start tag.
                if (event.name == project_tag) tag_ = std::make_unique<TagReading>();
                break;
            default:
                break;
        }
    }
}

std::optional<std::variant<std::uint32_t, std::string>> ProjectVersionProbe::feed(
    std::string_view piece, bool final_input) {
    if (result_) return result_;
    // Most pieces are read where they lie; only what the reader still needs
    // of them is copied.
    const bool from_piece = held_.empty();
    if (!from_piece) held_.append(piece);
    auto result = read(from_piece ? piece : std::string_view(held_), final_input);
    if (result) {
        // Swapping with an empty string frees held_'s memory, not just its contents.
        std::string().swap(held_);
        return result;
    }
    const auto done = reader_.consumed();
    reader_.discard(done);
    // The unconsumed end is copied out of the caller's piece, so the reader's view no longer
    // refers to that piece once this call returns.
    if (from_piece) held_.assign(piece.substr(done));
    else held_.erase(0, done);
    reader_.extend(held_, final_input);
    return result;
}

std::variant<std::uint32_t, std::string> detect_project_version(std::string_view document,
                                                                const Messages& messages) {
    // With final_input true the reader never answers need_more_input, so read yields a value to
    // dereference.
    return *ProjectVersionProbe(messages).read(document, true);
}

bool contains_mask2_marker(std::string_view document) {
    return find_bytes(document, mask2_marker, 0) != std::string_view::npos;
}

std::string downgrade_version_text(std::string_view document) {
    std::string out;
    out.reserve(document.size());
    std::size_t copied = 0;
    // Each search resumes after the last replaced occurrence, so occurrences never overlap; the
    // output has the input's length because both texts are twelve bytes long.
    for (auto at = find_bytes(document, version_44, 0); at != std::string_view::npos;
         at = find_bytes(document, version_44, copied)) {
        out.append(document, copied, at - copied);
        out += version_43;
        copied = at + version_44.size();
    }
    out.append(document, copied, document.size() - copied);
    return out;
}

void downgrade_version_text_in_place(std::string& document) {
    constexpr auto digit = version_44.size() - 2;  // the second 4
    // Only one byte differs between the two texts, so one byte per occurrence is overwritten.
    for (auto at = find_bytes(document, version_44, 0); at != std::string_view::npos;
         at = find_bytes(document, version_44, at + version_44.size()))
        document[at + digit] = version_43[digit];
}

}  // namespace vlproj
