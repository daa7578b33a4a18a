// The XML pull reader yields the right events, names, attributes and unescaped
// values, reports each fault with its exact text, and gives the same events
// when the document arrives in pieces, also when it lets go of content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlproj/xml_reader.hpp"

namespace {

using vlproj::xml::AttributeScanner;
using vlproj::xml::EventKind;
using vlproj::xml::Reader;

// Renders an event as its kind plus its name and raw content, so whole event sequences compare as
// strings. Errors take their text from the reader, and the final return covers a kind value
// outside the listed ones.
std::string describe(const vlproj::xml::Event& event, const Reader& reader) {
    switch (event.kind) {
        case EventKind::declaration: return "decl[" + std::string(event.content) + "]";
        case EventKind::processing_instruction: return "pi[" + std::string(event.content) + "]";
        case EventKind::comment: return "comment[" + std::string(event.content) + "]";
        case EventKind::doctype: return "doctype[" + std::string(event.content) + "]";
        case EventKind::text: return "text[" + std::string(event.content) + "]";
        case EventKind::cdata: return "cdata[" + std::string(event.content) + "]";
        case EventKind::start:
            return "start " + std::string(event.name) + "[" + std::string(event.content) + "]";
        case EventKind::end: return "end " + std::string(event.name);
        case EventKind::empty:
            return "empty " + std::string(event.name) + "[" + std::string(event.content) + "]";
        case EventKind::end_of_input: return "eof";
        case EventKind::need_more_input: return "more";
        case EventKind::error: return "error: " + reader.error();
    }
    return "?";
}

// Every event up to and including end of input or the first error.
std::vector<std::string> events_of(std::string_view document) {
    // The one-argument constructor gives the whole document as final input, so need_more_input
    // should not appear here.
    Reader reader(document);
    std::vector<std::string> out;
    for (;;) {
        const auto event = reader.next();
        out.push_back(describe(event, reader));
        if (event.kind == EventKind::end_of_input || event.kind == EventKind::error) return out;
    }
}

// The same, with the document handed over one byte more at a time.
std::vector<std::string> events_of_growing(std::string_view document) {
    // The reader starts with an empty prefix that is not final. Each request for more grows the
    // prefix by one byte and passes it whole to extend. final turns true once the prefix reaches
    // the full size; for an empty document that happens on the first request.
    Reader reader(document.substr(0, 0), false);
    std::vector<std::string> out;
    std::size_t have = 0;
    bool final = false;
    for (;;) {
        const auto event = reader.next();
        // A request for more after the final input has been given would loop forever, so it is
        // reported as a failure.
        if (event.kind == EventKind::need_more_input) {
            if (final) {
                ADD_FAILURE() << "asked for more at the end of a final input";
                return out;
            }
            if (have < document.size()) ++have;
            final = have == document.size();
            reader.extend(document.substr(0, have), final);
            continue;
        }
        out.push_back(describe(event, reader));
        if (event.kind == EventKind::end_of_input || event.kind == EventKind::error) return out;
    }
}

// Covers a byte order mark, a declaration, a DOCTYPE with an internal subset, a processing
// instruction, a comment with "--" inside, a prefixed start tag with '>' inside a quoted value,
// escaped text, CDATA holding a Project tag, two empty tags, an end tag with whitespace and text
// after the root.
const std::string every_event =
    "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE doc [ <!ENTITY e 'x'> ]>"
    "<?xml-style href='a'?><!-- a -- b -->"
    "<a:Doc Key='v>1' Other=\"&amp;\">t&lt;<![CDATA[<Project Version=\"1\">]]>"
    "<Empty/><Empty x=\"1\" /></a:Doc\t >tail";

TEST(XmlReader, YieldsEachEventWithItsNameAndContent) {
    // Content is the raw bytes between the delimiters. A start tag's content holds its name and
    // attributes without '<' and '>', and an empty tag's content drops only the '/' and keeps the
    // space before it. Text stays escaped, and the byte order mark yields no event.
    const std::vector<std::string> expected = {
        "decl[xml version=\"1.0\"]",
        "text[\n]",
        "doctype[doc [ <!ENTITY e 'x'> ]]",
        "pi[xml-style href='a']",
        "comment[ a -- b ]",
        "start a:Doc[a:Doc Key='v>1' Other=\"&amp;\"]",
        "text[t&lt;]",
        "cdata[<Project Version=\"1\">]",
        "empty Empty[Empty]",
        "empty Empty[Empty x=\"1\" ]",
        "end a:Doc",
        "text[tail]",
        "eof",
    };
    EXPECT_EQ(events_of(every_event), expected);
}

// Most entries stop inside a construct, often where its kind is not yet clear (<!- or <![CDA), so
// the reader must ask for more instead of deciding early.
const std::string growing_documents[] = {
    every_event, "", "\xEF\xBB", "<a>", "<a></b>", "<!-- x", "<!DOCTYPE>", "<![CDATA[x]]",
    "<!-", "<![CDA", "<!DOCTYP", "<!DOCTYPE", "<?pi?", "text only", "<a b='>'", "<!DOCTYPE a [<!-- > -->]>",
};

TEST(XmlReader, GivesTheSameEventsWhenTheInputGrows) {
    for (const auto& document : growing_documents)
        EXPECT_EQ(events_of_growing(document), events_of(document)) << document;
}

// The events of a reader that keeps only the content of tags named `kept`,
// fed `document` one byte more at a time in a buffer of its own that loses
// whatever the reader has consumed; checks that it holds only what it must.
std::vector<std::string> events_of_lean(std::string_view document, std::string_view kept) {
    // An empty document is final from the start, so its first next gives end of input without
    // asking for more. The callback gathers the content of tags named kept into tag_text.
    Reader reader({}, document.empty());
    std::string tag_text;
    reader.keep_content_only_of(kept, [&tag_text](std::string_view text) { tag_text += text; });
    std::string held;
    std::size_t fed = 0;
    std::vector<std::string> out;
    for (;;) {
        const auto event = reader.next();
        if (event.kind == EventKind::need_more_input) {
            if (fed == document.size()) {
                ADD_FAILURE() << "asked for more at the end of a final input";
                return out;
            }
            // Before each new byte, exactly the bytes the reader has consumed are dropped from
            // both the reader and held. held thus keeps only unconsumed text, and a reader that
            // keeps too much would show up through retained content going missing.
            const auto done = reader.consumed();
            reader.discard(done);
            held.erase(0, done);
            held += document[fed++];
            reader.extend(held, fed == document.size());
            continue;
        }
        auto shown = event;
        if (event.kind == EventKind::start || event.kind == EventKind::empty) {
            // In this mode start and empty events carry no content; the kept tag's content arrives
            // only through the callback.
            EXPECT_TRUE(event.content.empty()) << document;
            // Removing a trailing '/' from an empty tag's text lets it match the normal reader's
            // content, which omits that '/'.
            if (event.kind == EventKind::empty && tag_text.ends_with('/')) tag_text.pop_back();
            shown.content = tag_text;
        }
        out.push_back(describe(shown, reader));
        // Cleared after every event so one tag's text never joins the next tag's.
        tag_text.clear();
        if (event.kind == EventKind::end_of_input || event.kind == EventKind::error) return out;
    }
}

// events_of with the content of every event but the tags named `kept` left out.
std::vector<std::string> events_without_content(std::string_view document, std::string_view kept) {
    // The reference: a normal reader whose content is blanked except for start and empty tags
    // named kept.
    Reader reader(document);
    std::vector<std::string> out;
    for (;;) {
        auto event = reader.next();
        const bool tag = event.kind == EventKind::start || event.kind == EventKind::empty;
        if (!tag || event.name != kept) event.content = {};
        out.push_back(describe(event, reader));
        if (event.kind == EventKind::end_of_input || event.kind == EventKind::error) return out;
    }
}

TEST(XmlReader, GivesTheSameNamesAndFaultsWhenItLetsGoOfContent) {
    std::vector<std::string> documents(std::begin(growing_documents), std::end(growing_documents));
    // The added documents try end tags that almost match (prefix, longer name, whitespace, an
    // attribute), unmatched end tags, quotes inside names, empty names, declaration variants,
    // DOCTYPE whitespace, "--->" and "]]]]>" endings, and quotes nested in values. Names and
    // faults must come out the same while content is dropped.
    documents.insert(documents.end(), {
        "<Root><Roo></Roo></Root>", "<Root></Ro>", "<Root></Root\t\n>", "<Root></Root x>",
        "<Root></Rooty>", "</a>", "<a/></a>", "<a:Doc/><a:Docs x='1'><a:Do></a:Do></a:Docs>",
        "<a:Doc/ >", "<a:Doc\n/>", "<a\"b>c\" d>", "<x'/'/></x'/'/>", "<>", "<></>",
        "<?xml?>", "<?xml?" "?>", "<?xml\t?>", "<?xmlx?>", "<?xm?>", "<?x?>",
        "<!DOCTYPE \n\t>", "<!DOCTYPE\n x>", "<!-- a --->", "<![CDATA[]]]]>",
        "<a b='\"'>", "<a b=\"'>\">", "<a:Doc b='>' c=\">\"/>",
    });
    for (const auto& document : documents)
        EXPECT_EQ(events_of_lean(document, "a:Doc"), events_without_content(document, "a:Doc"))
            << document;
}

TEST(XmlReader, SkipsOnlyALeadingByteOrderMark) {
    // A byte order mark is skipped only at the very start; after text it is part of the text.
    EXPECT_EQ(events_of("\xEF\xBB\xBF<a/>"), (std::vector<std::string>{"empty a[a]", "eof"}));
    EXPECT_EQ(events_of("x\xEF\xBB\xBF"), (std::vector<std::string>{"text[x\xEF\xBB\xBF]", "eof"}));
}

TEST(XmlReader, MatchesEndTagsByExactBytes) {
    // Whitespace between the name and '>' of an end tag is allowed, but the name is compared byte
    // for byte, so case and prefix matter and a space after "</" is part of the name.
    EXPECT_EQ(events_of("<a><b></b \r\n></a>").back(), "eof");
    EXPECT_EQ(events_of("<x:a></x:a>").back(), "eof");
    EXPECT_EQ(events_of("<a></A>").back(),
              "error: ill-formed document: expected `</a>`, but `</A>` was found");
    EXPECT_EQ(events_of("<x:a></a>").back(),
              "error: ill-formed document: expected `</x:a>`, but `</a>` was found");
    EXPECT_EQ(events_of("<a></ a>").back(),
              "error: ill-formed document: expected `</a>`, but `</ a>` was found");
}

TEST(XmlReader, ReportsEachFaultWithItsText) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"<", "syntax error: tag not closed: `>` not found before end of input"},
        {"<a b='>'", "syntax error: tag not closed: `>` not found before end of input"},
        {"<a></a", "syntax error: tag not closed: `>` not found before end of input"},
        {"<!-->", "syntax error: comment not closed: `-->` not found before end of input"},
        {"<!-", "syntax error: unknown or missed symbol in markup"},
        {"<![CDATA", "syntax error: unknown or missed symbol in markup"},
        {"<!DOCTYP", "syntax error: unknown or missed symbol in markup"},
        {"<![CDATA[x]]", "syntax error: CDATA not closed: `]]>` not found before end of input"},
        {"<!DOCTYPE a [<!ENTITY e 'x'>",
         "syntax error: DOCTYPE not closed: `>` not found before end of input"},
        {"<?xml version='1.0'?",
         "syntax error: processing instruction or xml declaration not closed: `?>` not found "
         "before end of input"},
        {"<!ELEMENT a>", "syntax error: unknown or missed symbol in markup"},
        {"<!", "syntax error: unknown or missed symbol in markup"},
        {"<!DOCTYPE \n>",
         "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document "
         "type"},
        {"<Root></Other>", "ill-formed document: expected `</Root>`, but `</Other>` was found"},
        {"<a/></a>", "ill-formed document: close tag `</a>` does not match any open tag"},
    };
    // Each document is read until its first error, and reaching end of input without one fails the
    // case.
    for (const auto& [document, text] : cases) {
        Reader reader(document);
        auto event = reader.next();
        while (event.kind != EventKind::error && event.kind != EventKind::end_of_input)
            event = reader.next();
        ASSERT_EQ(event.kind, EventKind::error) << document;
        EXPECT_EQ(reader.error(), text) << document;
        // Once an error is reported, every later next reports it again.
        EXPECT_EQ(reader.next().kind, EventKind::error) << "an error ends the reading";
    }
}

TEST(XmlReader, NestsWithoutLimit) {
    constexpr std::size_t depth = 1'000'000;
    std::string document;
    for (std::size_t i = 0; i < depth; ++i) document += "<a>";
    document += "<b/>";
    for (std::size_t i = 0; i < depth; ++i) document += "</a>";
    Reader reader(document);
    std::size_t events = 0;
    for (auto event = reader.next(); event.kind != EventKind::end_of_input; event = reader.next()) {
        ASSERT_NE(event.kind, EventKind::error) << reader.error();
        ++events;
    }
    // A million start events, one empty event and a million end events make 2 * depth + 1.
    EXPECT_EQ(events, 2 * depth + 1);

    // One extra end tag after the root is closed has no open tag to match.
    document += "</a>";
    EXPECT_EQ(events_of(document).back(),
              "error: ill-formed document: close tag `</a>` does not match any open tag");
}

// "position:name=value" for each attribute, then "error: ..." if reading
// failed; the tag fed in two pieces split at `split`.
std::vector<std::string> scan_attributes(std::string_view tag, std::size_t split) {
    // Each attribute starts an entry "position:name=". Value pieces, which can arrive in several
    // parts across feeds, are appended to the last entry; value_end needs no action here.
    struct Collect : AttributeScanner::Handler {
        std::vector<std::string> out;
        void attribute(std::string_view name, std::size_t position) override {
            out.push_back(std::to_string(position) + ":" + std::string(name) + "=");
        }
        void value(std::string_view piece) override { out.back() += piece; }
        void value_end() override {}
    } collect;
    AttributeScanner scanner(collect);
    // Split 0 feeds an empty first piece and then the whole tag, so each call makes exactly two
    // feeds and a finish.
    scanner.feed(tag.substr(0, split));
    scanner.feed(tag.substr(split));
    scanner.finish();
    if (!scanner.error().empty()) collect.out.push_back("error: " + scanner.error());
    return collect.out;
}

// The same, checked to be the same at every split.
std::vector<std::string> attributes_of(std::string_view tag) {
    // Split 0 is the reference that every other split must match exactly, errors included.
    const auto whole = scan_attributes(tag, 0);
    for (std::size_t split = 1; split <= tag.size(); ++split)
        EXPECT_EQ(scan_attributes(tag, split), whole) << tag << " split at " << split;
    return whole;
}

TEST(XmlAttributes, ReadsNamesValuesAndPositions) {
    using list = std::vector<std::string>;
    EXPECT_EQ(attributes_of("Project"), list{});
    EXPECT_EQ(attributes_of("Project  "), list{});
    // Positions count from the tag's first byte: a at 2, b at 8, x:a at 16 and c at 22. c follows
    // the closing quote with no space between, and an empty value shows as "x:a=".
    EXPECT_EQ(attributes_of("P a=\"1\" b = '2'\tx:a=\"\"c='\"'"),
              (list{"2:a=1", "8:b=2", "16:x:a=", "22:c=\""}));
    // Values stay raw here: the '>' and &amp; pass through without unescaping.
    EXPECT_EQ(attributes_of("P a=\"x > &amp; y\""), (list{"2:a=x > &amp; y"}));
}

TEST(XmlAttributes, ReportsEachFaultWithItsPosition) {
    // Where the tag runs out, the position is its length: "Project Version" and "Project
    // k'ey=\"v'" fail at 15 and 16, their ends. A bad value is reported where it begins, as with
    // the '4' at 16 in "Project Version=44".
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Project Version=\"44\" Version=\"44\"",
         "position 21: duplicated attribute, previous declaration at position 8"},
        {"Project Version=44", "position 16: attribute value must be enclosed in `\"` or `'`"},
        {"Project Version", "position 15: attribute key must be directly followed by `=` or space"},
        {"Project Version Other=\"1\"",
         "position 16: attribute key must be directly followed by `=` or space"},
        {"Project Version = ", "position 18: `=` must be followed by an attribute value"},
        {"Project k'ey=\"v'", "position 16: missing closing quote `\"` in attribute value"},
        {"Project a=\"1\" b='2", "position 18: missing closing quote `'` in attribute value"},
    };
    for (const auto& [tag, text] : cases)
        EXPECT_EQ(attributes_of(tag).back(), "error: " + std::string(text)) << tag;
}

TEST(XmlReader, ReachesAMissingQuoteOnlyThroughAnOddTag) {
    // The apostrophe in the name hides the '>' from the tag scan, not from the
    // attribute reading.
    Reader reader("<P k'ey=\"v'>");
    const auto event = reader.next();
    ASSERT_EQ(event.kind, EventKind::start);
    // The tag content "P k'ey=\"v'" is 10 bytes, so the missing quote is reported at 10, its end.
    EXPECT_EQ(attributes_of(event.content).back(),
              "error: position 10: missing closing quote `\"` in attribute value");
}

// The unescaped text or "error: ...", the same whole and fed a byte at a time.
std::string unescaped(std::string_view raw) {
    // The one-shot unescape is the reference. The streaming Unescaper is fed a byte at a time and
    // must give the same text, or from finish the same error text.
    const auto whole = vlproj::xml::unescape(raw);
    std::string text;
    vlproj::xml::Unescaper unescaper([&text](std::string_view piece) { text += piece; });
    for (const char c : raw) unescaper.feed(std::string_view(&c, 1));
    const auto error = unescaper.finish();
    if (const auto* fault = std::get_if<vlproj::xml::UnescapeError>(&whole)) {
        EXPECT_EQ(error ? error->text : "no error", fault->text) << raw;
        return "error: " + fault->text;
    }
    EXPECT_FALSE(error) << raw;
    EXPECT_EQ(text, std::get<std::string>(whole)) << raw;
    return std::get<std::string>(whole);
}

TEST(XmlUnescape, ReplacesEntitiesAndReferences) {
    // Decimal and hexadecimal references, leading zeros, the five predefined entities and hex
    // digits of either case are replaced. Unescaping happens once, so &amp;lt; leaves &lt;, and a
    // ';' with no '&' stays as it is.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"44", "44"},
        {"&#52;4", "44"},
        {"&#x34;&#x0034;", "44"},
        {"&lt;&gt;&amp;&apos;&quot;", "<>&'\""},
        {"a&amp;lt;b", "a&lt;b"},
        {"&#xE9;&#8364;&#x1F3B5;&#x10FFFF;", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5\xF4\x8F\xBF\xBF"},
        {"&#xaBc;", "\xE0\xAA\xBC"},
        {"no;amp", "no;amp"},
    };
    for (const auto& [raw, text] : cases) EXPECT_EQ(unescaped(raw), text) << raw;
}

TEST(XmlUnescape, ReportsEachFaultWithItsText) {
    // An unknown entity reports the range of its name, empty in "ab&;" at 3..3. A '&' with no
    // usable ';' reports from that '&' to the end of the text, 6..11 in the 11-byte "&amp;x&y&z;".
    // Signs, an uppercase X, bad digits, values past 32 bits, zero, surrogates and values past the
    // largest code point each have their own text.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"&foo;44", "at 1..4: unrecognized entity `foo`"},
        {"ab&;", "at 3..3: unrecognized entity ``"},
        {"4&4", "Error while escaping character at range 1..3: Cannot find ';' after '&'"},
        {"&amp;x&y&z;", "Error while escaping character at range 6..11: Cannot find ';' after '&'"},
        {"&#+52;", "invalid character reference: unexpected number sign"},
        {"&#x-34;", "invalid character reference: unexpected number sign"},
        {"&#;", "invalid character reference: cannot parse integer from empty string"},
        {"&#x;", "invalid character reference: cannot parse integer from empty string"},
        {"&#X34;", "invalid character reference: invalid digit found in string"},
        {"&#3a;", "invalid character reference: invalid digit found in string"},
        {"&#x3g;", "invalid character reference: invalid digit found in string"},
        {"&#4294967296;", "invalid character reference: number too large to fit in target type"},
        {"&#x100000000;", "invalid character reference: number too large to fit in target type"},
        {"&#0;", "invalid character reference: 0x0 character is not permitted in XML"},
        {"&#x000;", "invalid character reference: 0x0 character is not permitted in XML"},
        {"&#xD800;", "invalid character reference: `55296` is not a valid codepoint"},
        {"&#x110000;", "invalid character reference: `1114112` is not a valid codepoint"},
        {"&#4294967295;", "invalid character reference: `4294967295` is not a valid codepoint"},
    };
    for (const auto& [raw, text] : cases) EXPECT_EQ(unescaped(raw), "error: " + std::string(text)) << raw;
}

}  // namespace
