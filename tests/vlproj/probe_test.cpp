// The probe finds the version of the first Project start tag or the exact
// failure text, whole or fed in pieces split anywhere; the marker test and the
// rewrite act on raw bytes only.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <variant>

#include "vlproj/probe.hpp"

namespace {

using Result = std::variant<std::uint32_t, std::string>;

// Each error prefix is short and distinct, so a failure text shows which of the four kinds fired;
// the expected texts below put ": " and the reader's detail after every prefix except NO VERSION,
// which stands alone.
vlproj::Messages test_messages() {
    vlproj::Messages m;
    m.errors.xml_parsing = "XML BROKEN";
    m.errors.failed_parse_xml_attrs = "ATTRS BROKEN";
    m.errors.failed_unescape_attr = "UNESCAPE BROKEN";
    m.errors.version_not_found = "NO VERSION";
    return m;
}

// Built once and shared, so every probe and every detect_project_version call in this file sees
// the same prefixes.
const vlproj::Messages messages = test_messages();

// The two helpers let a case table list either alternative of Result; the parameter type picks it,
// so text("44") holds a string and never the number 44.
Result version(std::uint32_t v) { return v; }
Result text(std::string t) { return t; }

// For example, project("Version=\"44\"") gives the XML declaration, a newline, then <Project
// Version="44"><Tracks/></Project>, so the tag under test is the first Project start tag.
std::string project(std::string_view attributes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project " + std::string(attributes) +
           "><Tracks/></Project>";
}

// The answer for `document`: whole, fed in two pieces split at every byte,
// and fed a byte at a time must all be `expected`.
void expect_answer(std::string_view document, const Result& expected) {
    EXPECT_EQ(vlproj::detect_project_version(document, messages), expected) << document;
    // Split runs up to and including the size, so both the empty first piece and the empty second
    // piece are tried; a 5-byte document gets 6 splits.
    for (std::size_t split = 0; split <= document.size(); ++split) {
        vlproj::ProjectVersionProbe probe(messages);
        // feed takes only the new bytes, unlike read below, which takes all text so far. If the
        // first piece already answers, because the tag or an error lies wholly inside it, the
        // second feed is skipped and that early answer must already be the expected one.
        auto answer = probe.feed(document.substr(0, split), false);
        if (!answer) answer = probe.feed(document.substr(split), true);
        EXPECT_EQ(answer, std::optional(expected)) << document << " split at " << split;
    }
    // The loop stops at the first answer. Only when every byte has gone by without one does an
    // empty final feed tell the probe the input has ended, which is the only way NO VERSION or an
    // unclosed-token error can come out.
    vlproj::ProjectVersionProbe probe(messages);
    std::optional<Result> answer;
    for (std::size_t i = 0; i < document.size() && !answer; ++i)
        answer = probe.feed(document.substr(i, 1), false);
    if (!answer) answer = probe.feed({}, true);
    EXPECT_EQ(answer, std::optional(expected)) << document << " a byte at a time";
}

TEST(DetectProjectVersion, FollowsTheDocumentToTheFirstProjectStartTag) {
    // The first Project start tag decides: an empty-element <Project .../> is passed over, but a
    // start tag without Version ends the search with NO VERSION even if a later one has it. The
    // name must match exactly, so project and v:Project don't count. Text in comments and CDATA is
    // not a tag. A prefixed x:Version is not Version. An XML fault met before the tag wins over
    // the tag.
    const std::pair<std::string, Result> cases[] = {
        {project("Version=\"44\""), version(44)},
        {"\xEF\xBB\xBF" + project("Version=\"44\""), version(44)},
        {"<Project Version=\"44\"/><Project Version=\"43\">", version(43)},
        {"<Root><Project Name=\"a\"></Project><Project Version=\"44\"></Project></Root>",
         text("NO VERSION")},
        {"", text("NO VERSION")},
        {"\xEF\xBB\xBF", text("NO VERSION")},
        {"<Root><Other Version=\"44\"/></Root>", text("NO VERSION")},
        {"<project Version=\"44\"></project>", text("NO VERSION")},
        {"<v:Project Version=\"44\"></v:Project>", text("NO VERSION")},
        {"<!-- <Project Version=\"45\"> --><![CDATA[<Project Version=\"46\">]]>"
         "<Project Version=\"44\">",
         version(44)},
        {"<Project x:Version=\"45\" Version=\"44\">", version(44)},
        {"<Root></Other><Project Version=\"44\">",
         text("XML BROKEN: ill-formed document: expected `</Root>`, but `</Other>` was found")},
        {"<!DOCTYPE><Project Version=\"44\">",
         text("XML BROKEN: ill-formed document: `<!DOCTYPE>` declaration does not contain a name "
              "of a document type")},
        {"<Root><Project Version=\"44\"", text("XML BROKEN: syntax error: tag not closed: `>` not "
                                               "found before end of input")},
        // Nothing after the first Project start tag is read.
        {"<Project Version=\"44\"></Bad><x a=b><!x", version(44)},
        {"<Project Version=\"44\"><Project Version=x>", version(44)},
        // Names and markup that the probe reads without keeping their content.
        {"<Projec/><Projectx Version=\"45\"/><Project/><Project Version=\"44\">", version(44)},
        {"<Project/ Version=\"45\"><Project Version=\"44\">", version(44)},
        {"<Project\tVersion=\"44\">", version(44)},
        {"<Root><Roo></Roo><R></R></Root \n><Project Version=\"44\">", version(44)},
        {"<Root></Roo><Project Version=\"44\">",
         text("XML BROKEN: ill-formed document: expected `</Root>`, but `</Roo>` was found")},
        {"<Root></Rooter ><Project Version=\"44\">",
         text("XML BROKEN: ill-formed document: expected `</Root>`, but `</Rooter>` was found")},
        {"<Root></Root x><Project Version=\"44\">",
         text("XML BROKEN: ill-formed document: expected `</Root>`, but `</Root x>` was found")},
        {"<a/></a><Project Version=\"44\">",
         text("XML BROKEN: ill-formed document: close tag `</a>` does not match any open tag")},
        {"<?xml?><?xml?" "?><!DOCTYPE d [<!ENTITY e '>'>]><Root a='>' b=\"'\"><Project Version=\"44\">",
         version(44)},
        {"<!DOCTYPE \n\t><Project Version=\"44\">",
         text("XML BROKEN: ill-formed document: `<!DOCTYPE>` declaration does not contain a name "
              "of a document type")},
        {"<!-- -- -><Project Version=\"44\">",
         text("XML BROKEN: syntax error: comment not closed: `-->` not found before end of input")},
        {"<![CDATA[ ]] ]><Project Version=\"44\">",
         text("XML BROKEN: syntax error: CDATA not closed: `]]>` not found before end of input")},
        {"<?pi ?<Project Version=\"44\">",
         text("XML BROKEN: syntax error: processing instruction or xml declaration not closed: "
              "`?>` not found before end of input")},
    };
    // Passing through expect_answer means every case is also checked split at each byte and fed a
    // byte at a time.
    for (const auto& [document, expected] : cases) expect_answer(document, expected);
}

TEST(DetectProjectVersion, ReadsTheVersionValueAsAnUnsigned32BitNumber) {
    // The value must be decimal digits with at most one leading '+'. Leading zeros don't count
    // against the range, so the 20-byte "00000000004294967295" still fits, while 4294967296 is one
    // past the largest uint32_t. Character references are unescaped before parsing. Space inside
    // the value, a sign of '-', a fraction, an empty value or overflow gives NO VERSION, not an
    // error text.
    const std::pair<std::string_view, Result> cases[] = {
        {"Version=\"43\"", version(43)},
        {"Version=\"0\"", version(0)},
        {"Version=\"045\"", version(45)},
        {"Version=\"+44\"", version(44)},
        {"Version=\"0044\"", version(44)},
        {"Version=\"&#52;4\"", version(44)},
        {"Version=\"&#x34;&#x34;\"", version(44)},
        {"Version='44'", version(44)},
        {"Version = \"44\"", version(44)},
        {"Version=\"4294967295\"", version(4294967295u)},
        {"Version=\"00000000004294967295\"", version(4294967295u)},
        {"Version=\" 44\"", text("NO VERSION")},
        {"Version=\"44 \"", text("NO VERSION")},
        {"Version=\"44.0\"", text("NO VERSION")},
        {"Version=\"-44\"", text("NO VERSION")},
        {"Version=\"\"", text("NO VERSION")},
        {"Version=\"+\"", text("NO VERSION")},
        {"Version=\"++44\"", text("NO VERSION")},
        {"Version=\"4x\"", text("NO VERSION")},
        {"Version=\"4294967296\"", text("NO VERSION")},
        {"Version=\"99999999999999999999\"", text("NO VERSION")},
        {"version=\"44\"", text("NO VERSION")},
        {"", text("NO VERSION")},
    };
    // Each attribute string becomes the attributes of the Project tag in a complete document.
    for (const auto& [attributes, expected] : cases) expect_answer(project(attributes), expected);
}

TEST(DetectProjectVersion, FailsOnAnyFaultInTheProjectTag) {
    // ATTRS positions count from the first byte after '<'. In "Project Version=\"44\"
    // Version=\"44\"" the first Version starts at 8 and the second at 21. UNESCAPE ranges count
    // within the value, so in "&foo;44" the name foo spans 1..4.
    const std::pair<std::string_view, Result> cases[] = {
        {"<Project Version=\"44\" Version=\"44\">",
         text("ATTRS BROKEN: position 21: duplicated attribute, previous declaration at position 8")},
        {"<Project Version=44>",
         text("ATTRS BROKEN: position 16: attribute value must be enclosed in `\"` or `'`")},
        {"<Project Version=\"44\" Other>",
         text("ATTRS BROKEN: position 26: attribute key must be directly followed by `=` or space")},
        {"<Project Version=\"&foo;44\">",
         text("UNESCAPE BROKEN: at 1..4: unrecognized entity `foo`")},
        {"<Project Version=\"4&4\">",
         text("UNESCAPE BROKEN: Error while escaping character at range 1..3: Cannot find ';' "
              "after '&'")},
        {"<Project Version=\"&#0;\">",
         text("UNESCAPE BROKEN: invalid character reference: 0x0 character is not permitted in XML")},
        {"<Project Version=\"&#52;4&bad\">",
         text("UNESCAPE BROKEN: Error while escaping character at range 6..10: Cannot find ';' "
              "after '&'")},
        {"<Project k'ey=\"v'>",
         text("ATTRS BROKEN: position 16: missing closing quote `\"` in attribute value")},
        // A fault in any attribute comes before the Version value's own.
        {"<Project Version=\"&bad;\" Other>",
         text("ATTRS BROKEN: position 29: attribute key must be directly followed by `=` or space")},
        // Only the first Version value is unescaped.
        {"<Project Name=\"&bad;\" Version=\"44\">", version(44)},
        {"<Project Version=\"44\" x:Version=\"&bad;\">", version(44)},
    };
    // Each of these documents starts at the Project tag, so the fault is the first thing met.
    for (const auto& [document, expected] : cases) expect_answer(document, expected);
}

TEST(DetectProjectVersion, FindsTheTagBehindAMillionOpenElements) {
    // A million unclosed elements check that open-element depth has no fixed limit on the way to
    // the tag.
    constexpr std::size_t depth = 1'000'000;
    std::string document;
    // Three bytes per "<a>" plus room for the Project tag that is appended.
    document.reserve(depth * 3 + 32);
    for (std::size_t i = 0; i < depth; ++i) document += "<a>";
    EXPECT_EQ(vlproj::detect_project_version(document + "<Project Version=\"44\">", messages),
              version(44));
    // A wrong end tag at that depth is reported against the innermost open element, a.
    EXPECT_EQ(vlproj::detect_project_version(document + "</b><Project Version=\"44\">", messages),
              text("XML BROKEN: ill-formed document: expected `</a>`, but `</b>` was found"));
}

TEST(ProjectVersionProbe, AnswersAsSoonAsTheProjectTagIsComplete) {
    const std::string document = "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><Root a='>'>"
                                 "<Project Version=\"44\" Name='x'>rest</Project></Root>";
    // find lands on the quote closing Name='x'; adding 2 passes that quote and the '>', so tag_end
    // is just past the '>' that ends the Project tag.
    const auto tag_end = document.find("'>rest") + 2;
    vlproj::ProjectVersionProbe probe(messages);
    // Every shorter prefix gives no answer, including the ones where Root's quoted '>' has been
    // seen but the Project tag has not closed. read gets the whole text so far each time.
    for (std::size_t have = 0; have < tag_end; ++have)
        ASSERT_FALSE(probe.read(std::string_view(document).substr(0, have), false)) << have;
    // The caller's text may move as it grows.
    const std::string copy = document.substr(0, tag_end);
    // The probe must answer from a buffer at a new address that holds the same bytes.
    EXPECT_EQ(probe.read(copy, false), std::optional(version(44)));
    // Once the probe has answered, a later read, even a final one with more text, gives the same
    // answer.
    EXPECT_EQ(probe.read(document, true), std::optional(version(44)));
}

TEST(ProjectVersionProbe, DecidesAtTheEndOfAFinalInput) {
    vlproj::ProjectVersionProbe cut_short(messages);
    // A cut tag that is not final is still pending; the same bytes marked final turn into the
    // unclosed-tag error.
    EXPECT_FALSE(cut_short.read("<Root><Proj", false));
    EXPECT_EQ(cut_short.read("<Root><Proj", true),
              std::optional(text("XML BROKEN: syntax error: tag not closed: `>` not found before "
                                 "end of input")));
    vlproj::ProjectVersionProbe without_project(messages);
    EXPECT_FALSE(without_project.read("<Root>text", false));
    // The second read passes a longer text; reaching its final end with no Project tag gives NO
    // VERSION.
    EXPECT_EQ(without_project.read("<Root>text</Root>", true), std::optional(text("NO VERSION")));
}

TEST(Mask2Marker, MatchesTheExactBytesAnywhere) {
    // The marker is 15 bytes and is matched as raw bytes, whatever XML construct surrounds it.
    const std::string marker = "KX.TRVN KXMask2";
    EXPECT_TRUE(vlproj::contains_mask2_marker(marker));
    // 100000 copies of the marker's first byte come before it, so a match attempt that fails must
    // not skip past where the real match begins.
    EXPECT_TRUE(vlproj::contains_mask2_marker(std::string(100'000, 'K') + marker));
    EXPECT_TRUE(vlproj::contains_mask2_marker("<!-- " + marker + " -->"));
    EXPECT_TRUE(vlproj::contains_mask2_marker("<E Effect=\"" + marker + "\"/>"));
    EXPECT_TRUE(vlproj::contains_mask2_marker("<![CDATA[" + marker + "]]>"));
    EXPECT_FALSE(vlproj::contains_mask2_marker(""));
    // The first 14 bytes, one short of the marker, must not match.
    EXPECT_FALSE(vlproj::contains_mask2_marker(marker.substr(0, 14)));
    EXPECT_FALSE(vlproj::contains_mask2_marker("KX.TRVN\nKXMask2"));
    // Neither a newline nor a character reference stands in for the space, because nothing is
    // unescaped.
    EXPECT_FALSE(vlproj::contains_mask2_marker("KX.TRVN&#32;KXMask2"));
    // Each letter has its case flipped one at a time; '.' and ' ' have no case and are skipped
    // with continue.
    for (std::size_t i = 0; i < marker.size(); ++i) {
        auto changed = marker;
        const char c = changed[i];
        if (c >= 'A' && c <= 'Z') changed[i] = static_cast<char>(c - 'A' + 'a');
        else if (c >= 'a' && c <= 'z') changed[i] = static_cast<char>(c - 'a' + 'A');
        else continue;
        // Wrapping the changed marker in an element shows the match is case-sensitive even inside
        // markup.
        EXPECT_FALSE(vlproj::contains_mask2_marker("<P>" + changed + "</P>")) << changed;
    }
}

TEST(DowngradeVersionText, ChangesEveryExactOccurrenceAndNothingElse) {
    // Only the exact bytes Version="44" change, and only the second '4' turns into '3', so the
    // length stays the same. SubVersion="44" ends with those bytes and changes too; "444", single
    // quotes, spaces around '=', 044 and &#52;4 stay as they are. Comments and CDATA are rewritten
    // like any other text, and a cut Version="4 at the end is left alone.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"<Project Version=\"45\"/>", "<Project Version=\"45\"/>"},
        {"<Project Version=\"44\"><T Version=\"44\"/><!-- Version=\"44\" --></Project>",
         "<Project Version=\"43\"><T Version=\"43\"/><!-- Version=\"43\" --></Project>"},
        {"Version=\"44\"Version=\"44\"", "Version=\"43\"Version=\"43\""},
        {"<A Version=\"444\" SubVersion=\"44\"/>", "<A Version=\"444\" SubVersion=\"43\"/>"},
        {"<P Version='44' Version = \"44\" Version=\"044\" Version=\"&#52;4\"/>",
         "<P Version='44' Version = \"44\" Version=\"044\" Version=\"&#52;4\"/>"},
        {"<![CDATA[Version=\"44\"]]>Version=\"4", "<![CDATA[Version=\"43\"]]>Version=\"4"},
    };
    // The copying form and the in-place form must give the same text.
    for (const auto& [document, expected] : cases) {
        EXPECT_EQ(vlproj::downgrade_version_text(document), expected) << document;
        std::string in_place(document);
        vlproj::downgrade_version_text_in_place(in_place);
        EXPECT_EQ(in_place, expected) << document;
    }
}

TEST(DowngradeVersionText, AgreesWithAPlainSearchOnMixedText) {
    // The pieces make near-matches, back-to-back matches, a NUL byte and non-ASCII bytes, so
    // random joins create cases a hand-written table would miss.
    const std::string_view pieces[] = {"Version=\"44\"", "Version=\"4", "Version", "44\"", "=\"", "x",
                                       std::string_view("\0", 1), "\xC3\xA9"};
    // A fixed seed makes the same 200000-piece document on every run.
    std::mt19937 random(7);
    std::string document;
    for (int i = 0; i < 200'000; ++i) document += pieces[random() % std::size(pieces)];

    std::string expected = document;
    // This reference search looks for the pattern. Since no proper suffix of Version="44" equals a
    // prefix of it, resuming 12 bytes on, just past the closing quote, misses no match.
    for (auto at = expected.find("Version=\"44\""); at != std::string::npos;
         at = expected.find("Version=\"44\"", at + 12))
        expected[at + 10] = '3';
    EXPECT_EQ(vlproj::downgrade_version_text(document), expected);
    vlproj::downgrade_version_text_in_place(document);
    EXPECT_EQ(document, expected);
}

// Feeds `head`, then `count` copies of `filler` in pieces of about 32 KiB,
// then `tail`, and checks that the probe never holds more than a piece and a
// filler's worth of text while it reads.
Result feed_streamed(std::string_view head, std::string_view filler, std::size_t count,
                     std::string_view tail) {
    // Fillers collect until the piece reaches 32 KiB. Before the last filler was added the piece
    // was still under that, so each fed piece is at most piece_size plus one filler, head
    // included.
    constexpr std::size_t piece_size = 32 * 1024;
    vlproj::ProjectVersionProbe probe(messages);
    // The head travels in the first piece with the first fillers.
    std::string piece(head);
    std::size_t most_held = 0;
    for (std::size_t i = 0; i < count; ++i) {
        piece += filler;
        if (piece.size() < piece_size) continue;
        // The Project tag can only be in the tail, so no non-final feed may answer.
        EXPECT_FALSE(probe.feed(piece, false).has_value());
        // retained() is read after each feed, and its largest value is held to the bound checked
        // below.
        most_held = std::max(most_held, probe.retained());
        piece.clear();
    }
    piece += tail;
    // The tail is joined to whatever fillers were left under 32 KiB and fed as the final piece.
    const auto result = probe.feed(piece, true);
    EXPECT_LE(most_held, piece_size + filler.size());
    EXPECT_TRUE(result.has_value());
    // A missing answer returns a text that matches no case, so the caller's comparison fails too.
    return result ? *result : text("no answer");
}

TEST(ProjectVersionProbe, HoldsOnlyTheUnfinishedEventOfAStreamedDocument) {
    // 64 MiB of elements and comments before the Project tag, or instead of it.
    const std::string_view filler = "<Item Name=\"a&amp;b\">x</Item><!-- c --><Empty/>\n";
    // The filler is 48 bytes, so count is 67108864 / 48 = 1398101 copies.
    const std::size_t count = (64u << 20) / filler.size();
    // Root is open through all the filler. The probe must still know it is open, both to report
    // </Other> against </Root> and to reach NO VERSION when Root closes without a Project tag.
    const std::pair<std::string_view, Result> cases[] = {
        {"<Project Version=\"44\"></Project></Root>", version(44)},
        {"</Root>", text("NO VERSION")},
        {"</Other>",
         text("XML BROKEN: ill-formed document: expected `</Root>`, but `</Other>` was found")},
    };
    for (const auto& [tail, expected] : cases)
        EXPECT_EQ(feed_streamed("\xEF\xBB\xBF<?xml version=\"1.0\"?><Root>", filler, count, tail),
                  expected)
            << tail;
}

TEST(ProjectVersionProbe, LetsGoOfOneHugeTokenAsItStreamsBy) {
    // 16 MiB of one token before the Project tag, or in place of it.
    const std::string letters(64, 'a');
    const std::string spaces(64, ' ');
    const std::string zeros(64, '\0');
    const std::string leading_zeros(64, '0');
    constexpr std::string_view project = "<Project Version=\"44\">";
    // tail is a std::string because most tails are built by concatenation; head and filler refer
    // to literals or to the strings above, which outlive the loop.
    struct Case {
        std::string_view head;
        std::string_view filler;
        std::string tail;
        Result expected;
    };
    // Each head opens one token that the filler lengthens: text, an attribute value or name, a
    // comment, CDATA, a processing instruction, a declaration, a DOCTYPE subset, the Project tag's
    // own Name value, or the Version value itself. The retained bound means the probe must not
    // hold the whole token. The 16 MiB of leading zeros still read as 44, and the last three cases
    // fail only at the final end.
    const Case cases[] = {
        {"", zeros, "", text("NO VERSION")},
        {"<Root>", letters, std::string(project), version(44)},
        {"<Root Name=\"", letters, "\">" + std::string(project), version(44)},
        {"<Root ", letters, "='1'>" + std::string(project), version(44)},
        {"<!--", letters, "-->" + std::string(project), version(44)},
        {"<![CDATA[", letters, "]]>" + std::string(project), version(44)},
        {"<?pi ", letters, "?>" + std::string(project), version(44)},
        {"<?xml ", letters, "?>" + std::string(project), version(44)},
        {"<!DOCTYPE d [", letters, "]>" + std::string(project), version(44)},
        {"<Project Name=\"", letters, "\" Version=\"44\">", version(44)},
        {"<Project Version=\"", leading_zeros, "44\">", version(44)},
        {"<!--", letters, "",
         text("XML BROKEN: syntax error: comment not closed: `-->` not found before end of input")},
        {"<Root a='", letters, "",
         text("XML BROKEN: syntax error: tag not closed: `>` not found before end of input")},
        {"<!DOCTYPE", spaces, ">",
         text("XML BROKEN: ill-formed document: `<!DOCTYPE>` declaration does not contain a name "
              "of a document type")},
    };
    for (const auto& [head, filler, tail, expected] : cases)
        EXPECT_EQ(feed_streamed(head, filler, (16u << 20) / filler.size(), tail), expected) << head;
}

}  // namespace
