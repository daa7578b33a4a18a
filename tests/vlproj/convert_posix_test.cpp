// On POSIX file systems: names that are not UTF-8, links, a real full disk and files of other tools.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>

#include "convert_fixture.hpp"

namespace {

using namespace convert_fixture;

TEST_F(Convert, ReadsFilesOfOtherTools) {
    const std::string document = large_project();
    fixture::write_file(dir_ / "plain", document);
    const std::string plain = dir_ / "plain";
    ASSERT_TRUE(fixture::run("gzip -N -c " + plain + " > " + (dir_ / "g.vlproj")));
    ASSERT_TRUE(fixture::run("pigz -c " + plain + " > " + (dir_ / "p.vlproj")));
    for (const char* name : {"g", "p"}) {
        const std::string input = dir_ / (std::string(name) + ".vlproj");
        const auto result = vlproj::process_vlproj_file(messages, input);
        ASSERT_EQ(result.status, ProcessStatus::fixed) << name << ": " << result.message;
        EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(result.output_path)), downgraded(document));
    }
}

TEST_F(Convert, NamesTheCopyProjectWhenTheStemIsNotUtf8) {
    const auto result = convert("bad\xff.vlproj", fixture::gzip(project("44")));
    EXPECT_EQ(result.output_path, dir_ / "project_fixed.vlproj");
    EXPECT_TRUE(fs::exists(dir_ / "project_fixed.vlproj"));
}

TEST_F(Convert, ShowsAnInvalidFolderNameWithReplacementCharacters) {
    const std::string folder = dir_ / "f\xff";
    fs::create_directory(folder);
    fixture::write_file(folder + "/a.vlproj", fixture::gzip(project("44")));
    const auto result = vlproj::process_vlproj_file(messages, folder + "/a.vlproj");
    EXPECT_EQ(result.output_path, (dir_ / "f\xef\xbf\xbd") + "/a_fixed.vlproj");
    EXPECT_EQ(result.written_path, folder + "/a_fixed.vlproj");
    EXPECT_TRUE(fs::exists(folder + "/a_fixed.vlproj"));
}

TEST_F(Convert, ReportsACreateFailure) {
    // A dangling link: the name reads as free, yet exclusive creation refuses it.
    fs::create_symlink(dir_ / "nowhere", dir_ / "a_fixed.vlproj");
    const auto result = convert("a.vlproj", fixture::gzip(project("44")));
    EXPECT_EQ(result.message, "failed_create_output: " + support::os_error_text(system_codes::exists));
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

TEST_F(Convert, RemovesItsCopyOnARealFullDisk) {
    const std::string mount_point = dir_ / "tiny";
    fs::create_directory(mount_point);
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << support::os_error_text(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{mount_point};
    const std::string input = mount_point + "/big.vlproj";
    // Random digits compress poorly, so the copy cannot fit beside its input.
    std::string body;
    unsigned state = 1;
    while (body.size() < 85000) {
        state = state * 1103515245 + 12345;
        body += std::to_string(state) + " ";
    }
    const std::string bytes = fixture::gzip(project("44", body));
    fixture::write_file(input, bytes);
    ASSERT_EQ(fixture::read_file(input), bytes) << "the input must fit, its copy must not";
    const auto result = vlproj::process_vlproj_file(messages, input);
    const bool gone = !fs::exists(mount_point + "/big_fixed.vlproj");
    EXPECT_EQ(result.status, ProcessStatus::error);
    EXPECT_TRUE(result.message == "failed_write_compressed: " + support::os_error_text(system_codes::disk_full) ||
                result.message == "failed_finalize_compression: " + support::os_error_text(system_codes::disk_full))
        << result.message;
    EXPECT_TRUE(gone);
}

}  // namespace
