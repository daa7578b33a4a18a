// The UTF-8 check, the XML reader, the version probe, the marker test and the
// rewrite on any text: a document that arrives in pieces, cut anywhere, gives
// the same verdict, events, version, marker answer and rewritten text as the
// whole document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "vlproj/probe.hpp"
#include "vlproj/stream_scan.hpp"
#include "support/utf8.hpp"
#include "vlproj/xml_reader.hpp"

namespace {

namespace xml = vlproj::xml;
using Probe = std::variant<std::uint32_t, std::string>;

// One reader event as owned strings, so the streamed and whole runs can be compared with the
// defaulted equality, field by field.
struct Recorded {
    xml::EventKind kind;
    std::string content, name;
    bool operator==(const Recorded&) const = default;
};

// Piece sizes that follow from the text itself, so the seeds stay plain documents.
std::vector<std::size_t> cuts_of(std::string_view text) {
    // Hashes every byte into the seed, so a given text always yields the same cuts and a saved
    // crash replays with the same pieces.
    std::uint32_t hash = 2166136261u;
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < text.size();) {
        // Each step advances the generator, and bits 16 and up pick the next piece length.
        hash = hash * 1103515245u + 12345u;
        // (hash >> 16) % 97 lies in 0..96, so each piece is 1 to 97 bytes long.
        at += 1 + (hash >> 16) % 97;
        // The last cut is clamped to the text's size, so the final piece may be shorter, and an
        // empty text gets no cuts at all.
        cuts.push_back(std::min(at, text.size()));
    }
    return cuts;
}

// Collects each attribute's raw value as the scanner hands it over.
class Values : public xml::AttributeScanner::Handler {
public:
    void attribute(std::string_view, std::size_t) override { values.emplace_back(); }
    void value(std::string_view piece) override { values.back() += piece; }
    void value_end() override {}
    std::vector<std::string> values;
};

// Reads a tag's attributes and values as the probe would, whole and a byte
// at a time: both give the same values and fault; an unescaped value of
// valid UTF-8 stays valid UTF-8.
void read_tag(std::string_view tag) {
    Values whole, bytewise;
    xml::AttributeScanner whole_scanner(whole), bytewise_scanner(bytewise);
    whole_scanner.feed(tag);
    whole_scanner.finish();
    // Hands the scanner one byte per call, the finest cut there is.
    for (char c : tag) bytewise_scanner.feed(std::string_view(&c, 1));
    bytewise_scanner.finish();
    fuzz::check(whole_scanner.error() == bytewise_scanner.error(), "a tag's fault does not depend on its cuts",
                whole_scanner.error());
    fuzz::check(whole.values == bytewise.values, "a tag's values do not depend on its cuts");
    for (const std::string& raw : whole.values) {
        const auto value = xml::unescape(raw);
        // The UTF-8 property is checked only when the raw value was already valid and unescaping
        // gave text rather than a fault.
        if (const auto* text = std::get_if<std::string>(&value); text && support::is_valid_utf8(raw))
            fuzz::check(support::is_valid_utf8(*text), "unescaping keeps UTF-8 valid", *text);
    }
}

// Reads the whole text as final input, and also runs each start or empty tag's content through
// read_tag.
std::vector<Recorded> whole_events(std::string_view text, std::string& error) {
    std::vector<Recorded> events;
    xml::Reader reader(text, true);
    for (;;) {
        const auto event = reader.next();
        fuzz::check(event.kind != xml::EventKind::need_more_input, "a final input needs nothing more");
        if (event.kind == xml::EventKind::start || event.kind == xml::EventKind::empty) read_tag(event.content);
        // Stored as owned strings, so later discards cannot change what was recorded.
        events.push_back({event.kind, std::string(event.content), std::string(event.name)});
        if (event.kind == xml::EventKind::end_of_input || event.kind == xml::EventKind::error) break;
    }
    error = reader.error();
    return events;
}

// The same text handed over at the cuts, each event's bytes dropped once read.
std::vector<Recorded> streamed_events(std::string_view text, const std::vector<std::size_t>& cuts,
                                      std::string& error) {
    std::vector<Recorded> events;
    // dropped counts the bytes already discarded from the reader, given counts the bytes handed
    // over so far, and next_cut indexes the cut set.
    std::size_t dropped = 0, given = 0, next_cut = 0;
    // Starts with no bytes; the input is final at once only for an empty text, which then never
    // asks for more.
    xml::Reader reader({}, text.empty());
    for (;;) {
        const auto event = reader.next();
        if (event.kind == xml::EventKind::need_more_input) {
            // A request for more after the whole text was given is a broken property.
            fuzz::check(given < text.size(), "a final input needs nothing more");
            given = cuts[next_cut++];
            // The reader gets the window from the first byte it still holds up to given, marked
            // final once given reaches the end. For example, with 10 bytes and cuts {4, 10}, the
            // first request gives the window [0, 4).
            reader.extend(text.substr(dropped, given - dropped), given == text.size());
            continue;
        }
        events.push_back({event.kind, std::string(event.content), std::string(event.name)});
        if (event.kind == xml::EventKind::end_of_input || event.kind == xml::EventKind::error) break;
        // After each event, the bytes it consumed are dropped and the remaining window is handed
        // back, so the reader never keeps more than the unread tail.
        const std::size_t done = reader.consumed();
        reader.discard(done);
        dropped += done;
        reader.extend(text.substr(dropped, given - dropped), given == text.size());
    }
    error = reader.error();
    return events;
}

// Feeds each piece as non-final and returns the first answer. If none arrives, the final empty
// feed must give one, because its result is dereferenced.
Probe probe_by_pieces(std::string_view text, const std::vector<std::size_t>& cuts) {
    vlproj::ProjectVersionProbe probe(fuzz::catalogue());
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        if (auto result = probe.feed(text.substr(from, cut - from), false)) return *result;
        from = cut;
    }
    return *probe.feed({}, true);
}

// read takes the whole prefix each time, from empty up to the full text. Once a prefix settles the
// answer, the final read of the full text must give that same answer.
Probe probe_by_prefixes(std::string_view text) {
    vlproj::ProjectVersionProbe probe(fuzz::catalogue());
    for (std::size_t n = 0; n <= text.size(); ++n)
        if (auto result = probe.read(text.substr(0, n), false)) {
            fuzz::check(probe.read(text, true) == result, "the probe's answer stays");
            return *result;
        }
    return *probe.read(text, true);
}

// Calls feed(offset, size) for each piece between the cuts, in order.
template <class Feed>
void for_each_piece(const std::vector<std::size_t>& cuts, Feed feed) {
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        feed(from, cut - from);
        from = cut;
    }
}

bool marker_by_pieces(std::string_view text, const std::vector<std::size_t>& cuts) {
    vlproj::MarkerScanner scanner;
    for_each_piece(cuts, [&](std::size_t at, std::size_t n) { scanner.feed(text.substr(at, n)); });
    return scanner.found();
}

// The rewriter's output arrives through the callback in order and is joined into out, with finish
// flushing whatever it still holds.
std::string rewrite_by_pieces(std::string text, const std::vector<std::size_t>& cuts) {
    std::string out;
    vlproj::VersionRewriter rewriter([&](std::string_view bytes) { out.append(bytes); });
    for_each_piece(cuts, [&](std::size_t at, std::size_t n) { rewriter.feed(text.data() + at, n); });
    rewriter.finish();
    return out;
}

bool utf8_by_pieces(std::string_view text, const std::vector<std::size_t>& cuts) {
    support::Utf8Validator validator;
    for_each_piece(cuts, [&](std::size_t at, std::size_t n) { validator.feed(text.substr(at, n)); });
    return validator.finish_valid();
}

// Cuts 1, 2, …, size, so every piece is a single byte; an empty input gets no cuts.
std::vector<std::size_t> every_byte(std::size_t size) {
    std::vector<std::size_t> cuts;
    for (std::size_t n = 1; n <= size; ++n) cuts.push_back(n);
    return cuts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Every text is tried both a byte at a time and in the pieces its hash picks.
    const std::vector<std::vector<std::size_t>> cut_sets = {every_byte(size), cuts_of(text)};

    std::string whole_error;
    const auto events = whole_events(text, whole_error);
    // These whole-text answers are the reference that every cut run must reproduce.
    const Probe version = vlproj::detect_project_version(text, fuzz::catalogue());
    const bool marker = vlproj::contains_mask2_marker(text);
    const std::string rewritten = vlproj::downgrade_version_text(text);

    const bool valid = support::is_valid_utf8(text);
    const std::string lossy = support::lossy_utf8(text);
    // The lossy text is always valid UTF-8, and it equals the input exactly when the input was
    // already valid.
    fuzz::check(support::is_valid_utf8(lossy) && (lossy == text) == valid, "the lossy text is UTF-8");
    fuzz::check(rewritten.size() == text.size(), "the rewrite keeps the length");
    std::string in_place = text;
    vlproj::downgrade_version_text_in_place(in_place);
    fuzz::check(in_place == rewritten, "the rewrite in place");
    fuzz::check(probe_by_prefixes(text) == version, "the probe over growing prefixes");

    for (const auto& cuts : cut_sets) {
        std::string error;
        fuzz::check(streamed_events(text, cuts, error) == events && error == whole_error,
                    "the reader's events in pieces", error);
        fuzz::check(utf8_by_pieces(text, cuts) == valid, "the UTF-8 check in pieces");
        fuzz::check(probe_by_pieces(text, cuts) == version, "the probe fed in pieces");
        fuzz::check(marker_by_pieces(text, cuts) == marker, "the marker test in pieces");
        fuzz::check(rewrite_by_pieces(text, cuts) == rewritten, "the rewrite in pieces");
    }
    // Two pieces cut at every offset, while that stays cheap.
    if (size <= 512) {
        for (std::size_t cut = 0; cut <= size; ++cut) {
            // With cut 0 the first piece is empty, and with cut == size the second is, so empty
            // pieces are covered too.
            const std::vector<std::size_t> cuts = {cut, size};
            fuzz::check(marker_by_pieces(text, cuts) == marker, "the marker test in two pieces");
            fuzz::check(rewrite_by_pieces(text, cuts) == rewritten, "the rewrite in two pieces");
        }
    }
    return 0;
}
