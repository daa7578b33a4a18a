// The marker test and the rewrite give the same answers for a text cut into pieces at any offsets as for the whole text.
#include <gtest/gtest.h>

#include "vlproj/probe.hpp"
#include "vlproj/stream_scan.hpp"

namespace {

// The samples mix matches with near-matches: KXMask without the 2, lowercase KXmask2, a cut
// Version="4, back-to-back matches and an empty text. Cuts then land inside partial matches of
// both patterns.
const std::string samples[] = {
    "<P Version=\"44\">KX.TRVN KXMask2</P>",
    "Version=\"44\"Version=\"44\"",
    "Version=\"4Version=\"44\" Version=\"444\" Version=\"43\" SubVersion=\"44\"",
    "KX.TRVN KXMask KX.TRVN KXMask2",
    "KX.TRVN KXmask2 Version='44' Version = \"44\"",
    "Version=\"44",
    "",
};

// Feeds `text` cut at `a` and `b` (a <= b).
std::vector<std::string> pieces(const std::string& text, std::size_t a, std::size_t b) {
    // When a is 0 or a equals b, the first or middle piece is empty, so empty feeds are tried too.
    return {text.substr(0, a), text.substr(a, b - a), text.substr(b)};
}

// Every pair of cuts with a <= b is tried, and the whole-text marker test is the reference.
TEST(StreamScan, MarkerFoundAcrossAnySplit) {
    for (const std::string& text : samples) {
        for (std::size_t a = 0; a <= text.size(); ++a) {
            for (std::size_t b = a; b <= text.size(); ++b) {
                vlproj::MarkerScanner scanner;
                for (const auto& piece : pieces(text, a, b)) scanner.feed(piece);
                ASSERT_EQ(scanner.found(), vlproj::contains_mask2_marker(text))
                    << text << " cut at " << a << "," << b;
            }
        }
    }
}

// The rewriter hands its output to the callback, which builds out; the copying downgrade of the
// whole text is the reference.
TEST(StreamScan, RewriteAcrossAnySplit) {
    for (const std::string& text : samples) {
        for (std::size_t a = 0; a <= text.size(); ++a) {
            for (std::size_t b = a; b <= text.size(); ++b) {
                std::string out;
                vlproj::VersionRewriter rewriter([&](std::string_view bytes) { out.append(bytes); });
                for (auto piece : pieces(text, a, b)) rewriter.feed(piece.data(), piece.size());
                // finish is called before comparing. The sample ending in Version="44 shows that
                // bytes of a match still open at the end must come out unchanged.
                rewriter.finish();
                ASSERT_EQ(out, vlproj::downgrade_version_text(text)) << text << " cut at " << a << "," << b;
            }
        }
    }
}

TEST(StreamScan, RewriteByteByByte) {
    // This sample has a cut match directly followed by a full one, so byte-by-byte feeding must
    // restart the match inside what it was holding.
    const std::string text = samples[2];
    std::string out;
    vlproj::VersionRewriter rewriter([&](std::string_view bytes) { out.append(bytes); });
    for (char c : text) rewriter.feed(&c, 1);
    rewriter.finish();
    EXPECT_EQ(out, vlproj::downgrade_version_text(text));
}

}  // namespace
