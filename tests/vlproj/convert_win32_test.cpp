// On Windows: drive paths keep their own separators in the copy's path, names reach the
// file system as UTF-16, and an input that another program holds open still converts.
#include <gtest/gtest.h>
#include <windows.h>

#include "convert_fixture.hpp"

namespace {

using namespace convert_fixture;

// Creates the given files at fixed places of drive C: and removes them again,
// together with any folder it had to make for them.
class FixedPlaces {
public:
    // A folder is recorded only when it was missing, so the destructor removes only folders this
    // object made; any file already at one of the places is removed first.
    explicit FixedPlaces(std::initializer_list<fs::path> files) : files_(files) {
        for (const auto& file : files_) {
            if (!fs::exists(file.parent_path())) {
                fs::create_directories(file.parent_path());
                made_.push_back(file.parent_path());
            }
            fs::remove(file);
        }
    }
    // Errors are ignored so clean-up cannot throw from a destructor; files go before folders,
    // because a folder must be empty to be removed.
    ~FixedPlaces() {
        std::error_code ignored;
        for (const auto& file : files_) fs::remove(file, ignored);
        for (const auto& folder : made_) fs::remove(folder, ignored);
    }

private:
    std::vector<fs::path> files_;
    std::vector<fs::path> made_;
};

// The copy's path keeps the input's text as given and joins the new name with a backslash, e.g.
// C:/work/a.vlproj gives C:/work\a_fixed.vlproj.
TEST(ConvertOnDrives, CopyPathKeepsTheInputsSeparators) {
    const std::tuple<std::string, fs::path, std::string> cases[] = {
        {"C:/work/a.vlproj", L"C:\\work\\a.vlproj", "C:/work\\a_fixed.vlproj"},
        {"C:\\a.vlproj", L"C:\\a.vlproj", "C:\\a_fixed.vlproj"},
    };
    for (const auto& [input, input_file, output] : cases) {
        const fs::path output_file = input_file.parent_path() / L"a_fixed.vlproj";
        const FixedPlaces places{input_file, output_file};
        const std::string document = project("44");
        fixture::write_file(input_file, fixture::gzip(document));
        const Snapshot before = snapshot(input);

        const auto result = vlproj::process_vlproj_file(messages, input);
        ASSERT_EQ(result.status, ProcessStatus::fixed) << input << ": " << result.message;
        EXPECT_EQ(result.output_path, output);
        EXPECT_EQ(result.message, "fixed: " + output);
        EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(output_file)), downgraded(document));
        expect_unchanged(input, before);

        // Each backslash is doubled for the JSON text; the search resumes two places after the
        // inserted one, so C:\a becomes C:\\a and no backslash is doubled twice.
        std::string escaped = output;
        for (auto at = escaped.find('\\'); at != escaped.npos; at = escaped.find('\\', at + 2))
            escaped.insert(at, 1, '\\');
        EXPECT_EQ(vlproj::write_process_result(result),
                  R"({"status":"fixed","message":"fixed: )" + escaped + R"(","output_path":")" + escaped + R"("})");
    }
}

// The path of `name` in `folder` as UTF-8 text.
std::string utf8_path(const fs::path& folder, std::string_view name) {
    // u8string returns char8_t text in C++20, so it is copied byte by byte into a std::string.
    const auto text = folder.u8string();
    return std::string(text.begin(), text.end()) + "\\" + std::string(name);
}

TEST_F(Convert, UnicodeNamesReachTheFileSystemAsUtf16) {
    // The same name as UTF-8 bytes here and as wide text on the next line.
    const std::string stem = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5";
    fixture::write_file(dir_.path() / L"Gr\u00FC\u00DFe \U0001F3B5.vlproj", fixture::gzip(project("44")));
    const auto result = vlproj::process_vlproj_file(messages, utf8_path(dir_.path(), stem + ".vlproj"));
    ASSERT_EQ(result.status, ProcessStatus::fixed) << result.message;
    EXPECT_EQ(result.output_path, utf8_path(dir_.path(), stem + "_fixed.vlproj"));
    EXPECT_TRUE(fs::exists(dir_.path() / L"Gr\u00FC\u00DFe \U0001F3B5_fixed.vlproj"));
}

TEST_F(Convert, PathTextThatIsNotUtf8NamesNoFile) {
    // Not read loosely: the bad byte does not stand for U+FFFD, nor for anything else.
    fixture::write_file(dir_.path() / L"b\uFFFD.vlproj", fixture::gzip(project("44")));
    // Three invalid byte sequences each name no file, even though a file with U+FFFD in its name
    // exists.
    for (const char* name : {"b\xFF.vlproj", "b\xED\xA0\x80.vlproj", "b\xEF\xBF.vlproj"}) {
        EXPECT_EQ(vlproj::process_vlproj_file(messages, utf8_path(dir_.path(), name)).message, "file_not_exists");
    }
    // Only that file exists, so no copy was made.
    EXPECT_EQ(entries(dir_.path()), 1u);
}

TEST_F(Convert, InputHeldOpenForWritingByAnotherProgramStillConverts) {
    // As an editor might hold it: writing, and letting others only read.
    const std::string input = dir_ / "held.vlproj";
    const std::string document = project("44");
    fixture::write_file(input, fixture::gzip(document));
    // This handle writes and shares only reading, so the conversion's open succeeds only if it
    // asks for read access alone and lets others write.
    const HANDLE other = ::CreateFileW((dir_.path() / L"held.vlproj").c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const auto result = vlproj::process_vlproj_file(messages, input);
    ::CloseHandle(other);
    ASSERT_EQ(result.status, ProcessStatus::fixed) << result.message;
    EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(dir_ / "held_fixed.vlproj")), downgraded(document));
    // The input still decodes to the original, so the conversion did not write to it.
    EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(input)), document);
}

TEST_F(Convert, InputOpenedWithoutSharingIsAnOpenFailure) {
    const std::string input = dir_ / "locked.vlproj";
    fixture::write_file(input, fixture::gzip(project("44")));
    // A share mode of 0 makes every other open fail, so the conversion answers with a sharing
    // violation and creates nothing.
    const HANDLE other = ::CreateFileW((dir_.path() / L"locked.vlproj").c_str(), GENERIC_READ, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const auto result = vlproj::process_vlproj_file(messages, input);
    ::CloseHandle(other);
    EXPECT_EQ(result.message, "failed_open_file: " + support::os_error_text(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(entries(dir_.path()), 1u);
}

}  // namespace
