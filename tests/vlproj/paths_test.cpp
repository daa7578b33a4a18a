// Path rules find the extension, stem and folder and join the copy's name in Windows and POSIX style alike.
#include <gtest/gtest.h>

#include "vlproj/paths.hpp"
#include "support/utf8.hpp"

namespace {

using vlproj::PathStyle;
constexpr auto none = std::nullopt;

// One path with its expected extension, stem and folder, each `none` where the function finds no
// such part.
struct Case {
    std::string_view path;
    std::optional<std::string_view> extension;
    std::optional<std::string_view> stem;
    std::optional<std::string_view> folder;
};

// Runs the three functions on each path in the given style and reports the path on any mismatch.
void check(PathStyle style, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(vlproj::extension(c.path, style), c.extension) << c.path;
        EXPECT_EQ(vlproj::stem(c.path, style), c.stem) << c.path;
        EXPECT_EQ(vlproj::folder_part(c.path, style), c.folder) << c.path;
    }
}

TEST(Paths, WindowsStyleComponents) {
    // In Windows style, both slashes separate. A drive's root keeps its backslash, while a
    // drive-relative name keeps just `C:`. Trailing separators and `.` components are passed over,
    // and a leading dot starts no extension. A bare root or drive has no parts at all.
    check(PathStyle::windows, {
        {"C:\\work\\a.vlproj", "vlproj", "a", "C:\\work"},
        {"C:/work/a.vlproj", "vlproj", "a", "C:/work"},
        {"C:\\a.vlproj", "vlproj", "a", "C:\\"},
        {"C:a.vlproj", "vlproj", "a", "C:"},
        {"a.vlproj", "vlproj", "a", ""},
        {"dir/sub\\a.b.vlproj", "vlproj", "a.b", "dir/sub"},
        {"x\\.vlproj", none, ".vlproj", "x"},
        {"x\\a.vlproj.bak", "bak", "a.vlproj", "x"},
        {"x\\a.VLPROJ", "VLPROJ", "a", "x"},
        {"x\\noext", none, "noext", "x"},
        {"x\\..", none, none, "x"},
        {"x\\a.vlproj\\", "vlproj", "a", "x"},
        {"x\\\\.\\a.vlproj", "vlproj", "a", "x"},
        {"C:\\", none, none, none},
        {"C:", none, none, none},
        {"\\", none, none, none},
    });
}

TEST(Paths, PosixStyleComponents) {
    // In POSIX style only the forward slash separates, so backslashes and drive letters belong to
    // the stem. A lone `/` folder is kept, a leading `.` stays while inner `.` components are
    // dropped, and `..` has no stem but an empty folder.
    check(PathStyle::posix, {
        {"/work/a.vlproj", "vlproj", "a", "/work"},
        {"/a.vlproj", "vlproj", "a", "/"},
        {"a.vlproj", "vlproj", "a", ""},
        {"./a.vlproj", "vlproj", "a", "."},
        {"dir//./a.b.vlproj", "vlproj", "a.b", "dir"},
        {"dir/.vlproj", none, ".vlproj", "dir"},
        {"dir/a.vlproj/", "vlproj", "a", "dir"},
        {"dir\\a.vlproj", "vlproj", "dir\\a", ""},
        {"C:a.vlproj", "vlproj", "C:a", ""},
        {"..", none, none, ""},
        {"/", none, none, none},
        {"", none, none, none},
    });
}

TEST(Paths, JoinsTheCopysName) {
    // Windows style adds a backslash unless the folder already ends in a separator or is a bare
    // drive, so `C:` gives a drive-relative name. POSIX style treats `C:` as an ordinary folder
    // and adds a slash. An empty folder gives the name alone.
    const std::tuple<PathStyle, std::string_view, std::string_view> cases[] = {
        {PathStyle::windows, "C:/work", "C:/work\\a_fixed.vlproj"},
        {PathStyle::windows, "C:\\", "C:\\a_fixed.vlproj"},
        {PathStyle::windows, "C:", "C:a_fixed.vlproj"},
        {PathStyle::windows, "", "a_fixed.vlproj"},
        {PathStyle::windows, "x/", "x/a_fixed.vlproj"},
        {PathStyle::posix, "/work", "/work/a_fixed.vlproj"},
        {PathStyle::posix, "/", "/a_fixed.vlproj"},
        {PathStyle::posix, "", "a_fixed.vlproj"},
        {PathStyle::posix, "C:", "C:/a_fixed.vlproj"},
    };
    for (const auto& [style, folder, expected] : cases)
        EXPECT_EQ(vlproj::join_path(folder, "a_fixed.vlproj", style), expected) << folder;
}

TEST(Paths, StemAndPathTexts) {
    // stem_text passes valid UTF-8 through and gives none for invalid bytes or an absent stem.
    // path_text always gives a text, putting one three-byte sequence in place of each invalid
    // byte, so the cut-short two-byte sequence on the last line becomes two of them.
    EXPECT_EQ(vlproj::stem_text("Grüße"), "Grüße");
    EXPECT_EQ(vlproj::stem_text("bad\xff"), none);
    EXPECT_EQ(vlproj::stem_text(none), none);
    EXPECT_EQ(vlproj::path_text("/w\xff/a_fixed.vlproj"), "/w\xef\xbf\xbd/a_fixed.vlproj");
    EXPECT_EQ(vlproj::path_text("/work/a_fixed.vlproj"), "/work/a_fixed.vlproj");
    EXPECT_EQ(vlproj::path_text("/w\xe2\x82/a"), "/w\xef\xbf\xbd\xef\xbf\xbd/a");
}

TEST(Paths, EscapedPathBytesComeBackUnchanged) {
    using namespace std::string_literals;
    // Valid UTF-8 passes unchanged. Each byte outside valid UTF-8 becomes a NUL followed by two
    // bytes, and unescape_path_bytes turns those three bytes back into the original one.
    const std::pair<std::string, std::string> cases[] = {
        {"/tmp/Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac.vlproj", "/tmp/Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac.vlproj"},
        {"/tmp/n\xff.vlproj", "/tmp/n\0\xc3\xbf.vlproj"s},
        {"\x80\xc3", "\0\xc2\x80\0\xc3\x83"s},
        {"d\xe2\x82/\xc3\xa9", "d\0\xc3\xa2\0\xc2\x82/\xc3\xa9"s},
        {"", ""},
    };
    for (const auto& [path, escaped] : cases) {
        EXPECT_EQ(support::escape_path_bytes(path), escaped) << path;
        EXPECT_EQ(support::unescape_path_bytes(escaped), path) << path;
    }
    // A NUL that escapes nothing, and a cut-short escape, stay as they are.
    for (const std::string& text : {"a\0b"s, "a\0\xc3"s, "\0\xc4\x80"s, "\0"s})
        EXPECT_EQ(support::unescape_path_bytes(text), text);
}

}  // namespace
