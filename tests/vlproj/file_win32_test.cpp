// The Windows file layer keeps the seam's promises on real files of drive C:.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "vlproj/file_io.hpp"
#include "support/platform.hpp"
#include "support/win32_text.hpp"

namespace fs = std::filesystem;

namespace {

// Reads in 64-byte pieces until a zero count. Any error result becomes the text "read failed", so
// a comparison with the expected contents fails visibly instead of throwing.
std::string read_all(vlproj::File& file) {
    std::string text;
    char buffer[64];
    for (;;) {
        auto count = file.read(buffer, sizeof buffer);
        if (!std::holds_alternative<std::size_t>(count)) return "read failed";
        if (std::get<std::size_t>(count) == 0) return text;
        text.append(buffer, std::get<std::size_t>(count));
    }
}

// Binary mode keeps the bytes unchanged on Windows; the temporary stream flushes and closes at the
// end of the statement.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Binary mode returns the bytes unchanged; a file that cannot be opened gives an empty string.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh folder on drive C: for one test, removed afterwards.
class WindowsFiles : public ::testing::Test {
protected:
    // The folder is named after the current test so tests never share files. remove_all first
    // clears anything an earlier run left behind.
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(L"C:\\rollquill-tests") / test->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The vlproj functions take UTF-8 strings, while fs::path on Windows holds UTF-16, so every
    // path is converted before it is passed in.
    std::string utf8(const fs::path& path) const { return support::wide_to_utf8(path.wstring()); }

    fs::path dir_;
};

TEST(Win32Text, Utf8ToWideTakesOnlyValidUtf8) {
    EXPECT_EQ(support::utf8_to_wide(""), L"");
    EXPECT_EQ(support::utf8_to_wide("C:\\work/a.vlproj"), L"C:\\work/a.vlproj");
    EXPECT_EQ(support::utf8_to_wide("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5"),
              L"Gr\u00FC\u00DFe \U0001F3B5");
    // Each entry is malformed UTF-8 and must give a false result; streaming `bad` shows which
    // entry failed.
    for (const char* bad : {"\x80", "\xC0\x80", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xF5\x80\x80\x80", "a\xC3", "\xE2\x82"}) {
        EXPECT_FALSE(support::utf8_to_wide(bad)) << bad;
    }
}

TEST(Win32Text, WideToUtf8ShowsUnpairedSurrogatesAsReplacement) {
    EXPECT_EQ(support::wide_to_utf8(L"a\U0001F3B5\u00FC"), "a\xF0\x9F\x8E\xB5\xC3\xBC");
    // The array holds a high surrogate followed by a plain character, a lone low surrogate, and a
    // high surrogate at the very end. Each must become the three-byte replacement sequence, while
    // x and y pass through unchanged.
    const wchar_t lone[] = {L'x', 0xD800, L'y', 0xDC00, 0xDBFF, 0};
    EXPECT_EQ(support::wide_to_utf8(lone), "x\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Win32Platform, ErrorTextIsTheSystemMessageWithItsCode) {
    const std::string text = support::os_error_text(ERROR_ACCESS_DENIED);
    const std::string suffix = " (os error 5)";
    // ASSERT rather than EXPECT: with a text no longer than the suffix, the substr calls below
    // would be meaningless.
    ASSERT_GT(text.size(), suffix.size());
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
    const std::string message = text.substr(0, text.size() - suffix.size());
    EXPECT_NE(message, "Unknown error");
    // The last non-blank character must be the last one, so the system message keeps no trailing
    // line break or space before the suffix.
    EXPECT_EQ(message.find_last_not_of(" \t\r\n"), message.size() - 1);
}

TEST(Win32Platform, ExecutableFolderHoldsThisTestProgram) {
    const auto dir = support::executable_dir();
    // The streamed std::get<std::string> runs only when the assertion fails, and then the variant
    // holds the error text.
    ASSERT_TRUE(std::holds_alternative<fs::path>(dir)) << std::get<std::string>(dir);
    EXPECT_TRUE(fs::exists(std::get<fs::path>(dir) / "vlproj_tests.exe"));
}

TEST_F(WindowsFiles, MetadataSeesFilesAndFoldersAndNothingElse) {
    write_text(dir_ / "a.vlproj", "x");
    fs::create_directory(dir_ / "x.vlproj");
    EXPECT_TRUE(vlproj::path_metadata_readable(utf8(dir_ / "a.vlproj")));
    EXPECT_TRUE(vlproj::path_metadata_readable(utf8(dir_ / "x.vlproj")));
    EXPECT_FALSE(vlproj::path_metadata_readable(utf8(dir_ / "missing.vlproj")));
    EXPECT_FALSE(vlproj::path_metadata_readable(utf8(dir_ / "missing" / "a.vlproj")));
    // The name contains the same bytes the Utf8ToWide test lists as invalid, so the path cannot be
    // converted and the check must report false.
    EXPECT_FALSE(vlproj::path_metadata_readable(utf8(dir_) + "\\\xED\xA0\x80.vlproj"));
}

TEST_F(WindowsFiles, FolderIsRefusedWithAccessDenied) {
    fs::create_directory(dir_ / "x.vlproj");
    // A folder opened for reading must fail, and with exactly the system's access-denied text, not
    // some other message.
    auto opened = vlproj::open_for_reading(utf8(dir_ / "x.vlproj"));
    ASSERT_TRUE(std::holds_alternative<std::string>(opened));
    EXPECT_EQ(std::get<std::string>(opened), support::os_error_text(ERROR_ACCESS_DENIED));
}

TEST_F(WindowsFiles, OpenInputMayBeRenamedAndDeletedByOthers) {
    write_text(dir_ / "a.vlproj", "kept");
    auto opened = vlproj::open_for_reading(utf8(dir_ / "a.vlproj"));
    ASSERT_TRUE(std::holds_alternative<vlproj::File>(opened));
    // Rename and delete must succeed while the handle is still open, and the read afterwards must
    // still return the original bytes through that handle.
    EXPECT_TRUE(::MoveFileW((dir_ / "a.vlproj").c_str(), (dir_ / "b.vlproj").c_str()));
    EXPECT_TRUE(::DeleteFileW((dir_ / "b.vlproj").c_str()));
    EXPECT_EQ(read_all(std::get<vlproj::File>(opened)), "kept");
}

TEST_F(WindowsFiles, CreateNeverReplacesAndNamesAreUtf16) {
    write_text(dir_ / "a_fixed.vlproj", "old");
    // An existing name must be refused with the file-exists text, and the slurp below checks that
    // the old contents are untouched.
    auto taken = vlproj::create_new_file(utf8(dir_ / "a_fixed.vlproj"));
    ASSERT_TRUE(std::holds_alternative<std::string>(taken));
    EXPECT_EQ(std::get<std::string>(taken), support::os_error_text(ERROR_FILE_EXISTS));
    EXPECT_EQ(slurp(dir_ / "a_fixed.vlproj"), "old");

    const std::string name = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5_fixed.vlproj";
    // The name is given as UTF-8 with a '/' separator. Reading it back through the wide literal
    // shows it was stored as the matching UTF-16 name.
    auto created = vlproj::create_new_file(utf8(dir_) + "/" + name);
    ASSERT_TRUE(std::holds_alternative<vlproj::File>(created)) << std::get<std::string>(created);
    auto& file = std::get<vlproj::File>(created);
    // write_all and close give an empty result on success, so EXPECT_FALSE means no error came
    // back.
    EXPECT_FALSE(file.write_all("new", 3));
    EXPECT_FALSE(file.close());
    EXPECT_EQ(slurp(dir_ / L"Gr\u00FC\u00DFe \U0001F3B5_fixed.vlproj"), "new");
}

TEST_F(WindowsFiles, PendingFileIsAHiddenSiblingUntilPublishedVisible) {
    write_text(dir_ / "a.vlproj", "input");
    auto like = vlproj::open_for_reading(utf8(dir_ / "a.vlproj"));
    // Besides the folder and the final path, it takes the opened input file; std::get assumes that
    // open succeeded.
    auto created = vlproj::create_pending_file(utf8(dir_), utf8(dir_ / "a_fixed.vlproj"), std::get<vlproj::File>(like));
    ASSERT_TRUE(std::holds_alternative<vlproj::PendingFile>(created)) << std::get<std::string>(created);
    auto& pending = std::get<vlproj::PendingFile>(created);
    const auto hidden = support::utf8_to_wide(pending.hidden_path());
    ASSERT_TRUE(hidden);
    // Before publishing, the temporary sibling must carry the hidden attribute.
    EXPECT_TRUE(::GetFileAttributesW(hidden->c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(pending.file().write_all("copy", 4));
    // The order is write, sync, publish. Afterwards the final path holds the bytes and is not
    // hidden, and the hidden name no longer exists.
    EXPECT_FALSE(pending.file().sync());
    EXPECT_FALSE(pending.publish());
    EXPECT_EQ(slurp(dir_ / "a_fixed.vlproj"), "copy");
    EXPECT_FALSE(::GetFileAttributesW((dir_ / "a_fixed.vlproj").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(::GetFileAttributesW(hidden->c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
