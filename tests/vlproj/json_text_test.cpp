// JSON strings carry every text back unchanged, with the replies' fixed escaping.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vlproj/json_text.hpp"

namespace {

// append_json_string appends to `out`, so each case starts from an empty string; the result
// includes the surrounding quotes.
std::string json(std::string_view text) {
    std::string out;
    vlproj::append_json_string(out, text);
    return out;
}

TEST(JsonText, EscapesExactlyTheFixedSet) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string_view("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f/", "\"\x7f/\""},
        {"C:\\work\\a_fixed.vlproj", R"("C:\\work\\a_fixed.vlproj")"},
        {"Grüße 🎵", "\"Grüße 🎵\""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(json(text), expected) << text;
}

TEST(JsonText, ReadsBackTheSameText) {
    std::string all;
    // Every byte from 1 to 127, plus some bytes above 0x7f, must come back unchanged through a
    // standard JSON parser.
    for (int c = 1; c < 128; ++c) all.push_back(static_cast<char>(c));
    all += "\xc3\xa9\xe2\x82\xac";
    EXPECT_EQ(nlohmann::json::parse(json(all)).get<std::string>(), all);
}

}  // namespace
