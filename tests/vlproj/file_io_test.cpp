// The file seam opens, creates exclusively, reads again and publishes only complete files, with system texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "vlproj/file_io.hpp"
#include "support/platform.hpp"
#include "system_codes.hpp"

namespace {

namespace fs = std::filesystem;

// Each test gets a folder named after itself under the temporary folder, emptied before the test
// and removed after it.
class FileIo : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("file_io_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// Exclusive creation succeeds once and then fails with the exists text; a file opened for reading
// can be read to its end and rewound to be read again.
TEST_F(FileIo, CreatesOnlyNewFilesAndReadsThemTwice) {
    auto created = vlproj::create_new_file(path("a"));
    ASSERT_TRUE(std::holds_alternative<vlproj::File>(created));
    auto& out = std::get<vlproj::File>(created);
    // nullopt means success for write_all, close and rewind.
    EXPECT_EQ(out.write_all("hello", 5), std::nullopt);
    EXPECT_EQ(out.close(), std::nullopt);
    EXPECT_FALSE(out.is_open());

    auto again = vlproj::create_new_file(path("a"));
    ASSERT_TRUE(std::holds_alternative<std::string>(again));
    EXPECT_EQ(std::get<std::string>(again), support::os_error_text(system_codes::exists));

    auto opened = vlproj::open_for_reading(path("a"));
    ASSERT_TRUE(std::holds_alternative<vlproj::File>(opened));
    auto& in = std::get<vlproj::File>(opened);
    char buffer[16];
    // Two rounds: the second one shows that rewind went back to the start.
    for (int round = 0; round < 2; ++round) {
        auto count = in.read(buffer, sizeof buffer);
        ASSERT_EQ(std::get<std::size_t>(count), 5u);
        EXPECT_EQ(std::string(buffer, 5), "hello");
        // A count of zero marks the end of the file.
        EXPECT_EQ(std::get<std::size_t>(in.read(buffer, sizeof buffer)), 0u);
        EXPECT_EQ(in.rewind(), std::nullopt);
    }
}

// Moving leaves the source closed, so only one object holds the file.
TEST_F(FileIo, MovedFromFileIsEmpty) {
    auto created = vlproj::create_new_file(path("m"));
    vlproj::File first = std::move(std::get<vlproj::File>(created));
    vlproj::File second = std::move(first);
    EXPECT_FALSE(first.is_open());
    EXPECT_TRUE(second.is_open());
}

// Failures carry the platform's text for the error code, as os_error_text gives it.
TEST_F(FileIo, ReportsSystemTexts) {
    EXPECT_FALSE(vlproj::path_metadata_readable(path("missing")));
    EXPECT_TRUE(vlproj::path_metadata_readable(dir_.string()));
    EXPECT_EQ(std::get<std::string>(vlproj::open_for_reading(path("missing"))),
              support::os_error_text(system_codes::not_found));
    EXPECT_EQ(std::get<std::string>(vlproj::open_for_reading(dir_.string())),
              support::os_error_text(system_codes::is_folder));
    EXPECT_EQ(vlproj::remove_file(path("missing")), support::os_error_text(system_codes::not_found));
}

// create_pending_file takes the folder, the final name and an open file; the data is not seen
// under the final name until publish succeeds.
TEST_F(FileIo, PendingFileAppearsOnlyWhenPublished) {
    auto like = std::get<vlproj::File>(vlproj::create_new_file(path("input")));
    {
        auto created = vlproj::create_pending_file(dir_.string(), path("copy"), like);
        ASSERT_TRUE(std::holds_alternative<vlproj::PendingFile>(created)) << std::get<std::string>(created);
        auto& pending = std::get<vlproj::PendingFile>(created);
        EXPECT_EQ(pending.file().write_all("data", 4), std::nullopt);
        EXPECT_FALSE(fs::exists(path("copy")));
        EXPECT_EQ(pending.file().sync(), std::nullopt);
        EXPECT_EQ(pending.publish(), std::nullopt);
    }
    std::ifstream in(path("copy"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "data");
    // Two entries, the input and the copy, so the pending file left nothing else behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// publish refuses an existing name with the exists text, and a pending file dropped without
// publishing leaves no entry.
TEST_F(FileIo, PublishingNeverReplacesAndDroppingLeavesNothing) {
    auto like = std::get<vlproj::File>(vlproj::create_new_file(path("input")));
    std::ofstream(path("copy")) << "mine";
    {
        auto created = vlproj::create_pending_file(dir_.string(), path("copy"), like);
        auto& pending = std::get<vlproj::PendingFile>(created);
        EXPECT_EQ(pending.file().write_all("data", 4), std::nullopt);
        EXPECT_EQ(pending.publish(), support::os_error_text(system_codes::exists));
    }
    {
        auto dropped = vlproj::create_pending_file(dir_.string(), path("other"), like);
        EXPECT_EQ(std::get<vlproj::PendingFile>(dropped).file().write_all("data", 4), std::nullopt);
    }
    std::ifstream in(path("copy"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
    // Only the input and the earlier copy remain: neither pending file stayed, and other was never
    // made.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

}  // namespace
