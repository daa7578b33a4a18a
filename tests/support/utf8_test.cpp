// UTF-8 checks agree whether a text comes whole or in pieces split anywhere, and each byte outside valid UTF-8 is replaced on its own.
#include <gtest/gtest.h>

#include "support/utf8.hpp"

namespace {

using namespace std::string_view_literals;

const std::pair<std::string_view, bool> samples[] = {
    {"", true},
    {"plain ascii text that is longer than eight bytes", true},
    {"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x8e\xb5", true},
    {"\xef\xbb\xbf<Project/>", true},
    {"\xc3", false},                  // cut short
    {"abc\xe2\x82", false},           // cut short at the end
    {"\xc0\xaf", false},              // overlong
    {"\xe0\x80\xaf", false},          // overlong
    {"\xed\xa0\x80", false},          // surrogate
    {"\xf4\x90\x80\x80", false},      // above U+10FFFF
    {"\xff\xfe<\0P\0"sv, false},      // UTF-16 with its byte-order mark
    {"\x80", false},
};

TEST(Utf8, WholeAndSplitAgree) {
    for (const auto& [text, valid] : samples) {
        EXPECT_EQ(support::is_valid_utf8(text), valid) << text;
        for (std::size_t a = 0; a <= text.size(); ++a) {
            for (std::size_t b = a; b <= text.size(); ++b) {
                support::Utf8Validator validator;
                validator.feed(text.substr(0, a));
                validator.feed(text.substr(a, b - a));
                validator.feed(text.substr(b));
                EXPECT_EQ(validator.finish_valid(), valid) << text << " split at " << a << "," << b;
            }
        }
    }
}

TEST(Utf8, ReplacesEachByteOutsideValidSequences) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a\xff" "b", "a<ff>b"},
        {"\xe2\x82" "x", "<e2><82>x"},
        {"\xc0\xaf", "<c0><af>"},
        {"ok\xc3\xa9", "ok\xc3\xa9"},
        {"end\xf0\x9f\x8e", "end<f0><9f><8e>"},
        {"\xed\xa0\x80\xe2\x82\xac", "<ed><a0><80>\xe2\x82\xac"},
    };
    const auto mark = [](std::string& out, unsigned char byte) {
        static constexpr char hex[] = "0123456789abcdef";
        out += {'<', hex[byte >> 4], hex[byte & 0xF], '>'};
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(support::replace_invalid_bytes(text, mark), expected) << text;
    EXPECT_EQ(support::lossy_utf8("a\xff\xfe" "b"), "a\xef\xbf\xbd\xef\xbf\xbd" "b");
}

}  // namespace
