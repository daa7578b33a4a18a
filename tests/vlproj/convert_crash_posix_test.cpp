// A conversion killed at any moment leaves nothing under the copy's name, on the root file system and on FUSE file systems without anonymous files, and a retry converts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "convert_fixture.hpp"

namespace {

using namespace convert_fixture;

constexpr const char* child_variable = "ROLLQUILL_CONVERT_CHILD";

// Started again as a child of these tests, this program converts the file
// named in its environment and ends before any test runs.
[[maybe_unused]] const bool started_as_child = [] {
    const char* input = std::getenv(child_variable);
    if (!input) return false;
    const auto result = vlproj::process_vlproj_file(key_messages(), input);
    std::_Exit(result.status == ProcessStatus::fixed ? 0 : 1);
}();

// A project of some tens of megabytes, so that a conversion takes a while.
std::string make_long_project() {
    std::string body;
    unsigned state = 7;
    char line[96];
    while (body.size() < 24000000) {
        state = state * 1103515245 + 12345;
        body.append(line, std::snprintf(line, sizeof line, "<Clip Id=\"%u\" Version=\"44\" Gain=\"-%u.%u\"/>\n",
                                        state >> 8, state % 61, state % 997));
    }
    return project("44", body);
}

const std::string& long_project() {
    static const std::string document = make_long_project();
    return document;
}

pid_t start_conversion(const std::string& input) {
    const std::string variable = std::string(child_variable) + "=" + input;
    char* const argv[] = {const_cast<char*>("vlproj_tests"), nullptr};
    char* const envp[] = {const_cast<char*>(variable.c_str()), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve("/proc/self/exe", argv, envp);
        std::_Exit(127);
    }
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// Kills conversions of `input` with SIGKILL at several moments of one
// conversion's run; after each, the folder holds the input and at most a
// hidden sibling left by the kill (`hidden_left` allows it), and no entry
// of the copy's name unless that conversion had already finished.
void expect_kills_leave_nothing(const fs::path& folder, const std::string& input, bool hidden_left) {
    const std::string copy = (folder / "big_fixed.vlproj").string();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(wait_for(start_conversion(input)), 0) << "a whole conversion in a child";
    const auto whole = std::chrono::steady_clock::now() - start;
    const std::string expected = downgraded(long_project());
    ASSERT_EQ(fixture::zlib_gunzip(fixture::read_file(copy)), expected);
    fs::remove(copy);

    int killed = 0;
    for (const double moment : {0.1, 0.25, 0.4, 0.55, 0.7}) {
        const pid_t child = start_conversion(input);
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(whole * moment));
        ::kill(child, SIGKILL);
        const int status = wait_for(child);
        if (WIFEXITED(status)) {
            // It finished first: then its copy is whole.
            EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(copy)), expected) << moment;
            fs::remove(copy);
            continue;
        }
        ++killed;
        // Killed once the copy was published (while the folder is flushed,
        // say): then it is whole. Never a part of it under its name.
        if (fs::exists(fs::symlink_status(copy))) {
            EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(copy)), expected) << "killed at " << moment;
            fs::remove(copy);
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (entry.path() == input) continue;
            EXPECT_TRUE(hidden_left && name.starts_with(".rollquill-")) << name << ", killed at " << moment;
            fs::remove(entry.path());
        }
    }
    EXPECT_GT(killed, 0) << "every conversion finished before its kill";
    const auto retry = vlproj::process_vlproj_file(messages, input);
    ASSERT_EQ(retry.status, ProcessStatus::fixed) << retry.message;
    EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(copy)), expected);
}

TEST_F(Convert, KilledConversionLeavesNoCopyAndARetryConverts) {
    const std::string input = dir_ / "big.vlproj";
    fixture::write_file(input, fixture::gzip(long_project()));
    expect_kills_leave_nothing(dir_.path(), input, false);
}

// A FUSE file system without anonymous files, for one test: exFAT on a
// loop device (no hard links, no atomic rename that refuses a taken name)
// or a bindfs view of a folder (hard links, but no such rename either).
class FuseDrive {
public:
    FuseDrive(std::string_view kind, const fs::path& work) : mount_point_(work / "drive") {
        fs::create_directory(mount_point_);
        if (kind == "bindfs") {
            const fs::path folder = work / "bound";
            fs::create_directory(folder);
            if (!fixture::run("bindfs '" + folder.string() + "' '" + mount_point_.string() + "' > /dev/null 2>&1")) {
                problem_ = "bindfs failed (package bindfs, needs root and /dev/fuse)";
                return;
            }
            mounted_ = true;
            return;
        }
        const fs::path image = work / "drive.img";
        if (!fixture::run("truncate -s 160M '" + image.string() + "' && mkfs.exfat '" + image.string() +
                          "' > /dev/null 2>&1")) {
            problem_ = "mkfs.exfat failed (package exfatprogs)";
            return;
        }
        FILE* losetup = ::popen(("losetup -f --show '" + image.string() + "' 2>/dev/null").c_str(), "r");
        char device[128] = {};
        if (losetup && std::fgets(device, sizeof device, losetup)) loop_ = device;
        if (losetup) ::pclose(losetup);
        while (!loop_.empty() && loop_.back() == '\n') loop_.pop_back();
        if (loop_.empty()) {
            problem_ = "no loop device";
            return;
        }
        if (!fixture::run("mount.exfat-fuse '" + loop_ + "' '" + mount_point_.string() + "' > /dev/null 2>&1")) {
            problem_ = "mount.exfat-fuse failed (package exfat-fuse, needs root and /dev/fuse)";
            return;
        }
        mounted_ = true;
    }
    ~FuseDrive() {
        if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
        if (!loop_.empty()) fixture::run("losetup -d '" + loop_ + "'");
    }
    FuseDrive(const FuseDrive&) = delete;
    FuseDrive& operator=(const FuseDrive&) = delete;

    // Empty when mounted, else why not.
    const std::string& problem() const { return problem_; }
    const fs::path& path() const { return mount_point_; }

private:
    fs::path mount_point_;
    std::string loop_;
    std::string problem_;
    bool mounted_ = false;
};

class ConvertOnFuse : public Convert, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConvertOnFuse, PublishesWithoutReplacingAndLeavesAtMostAHiddenFileWhenKilled) {
    const FuseDrive drive(GetParam(), dir_.path());
    if (!drive.problem().empty()) GTEST_SKIP() << "cannot mount " << GetParam() << " here: " << drive.problem();
    const fs::path& folder = drive.path();
    const std::string input = (folder / "big.vlproj").string(), copy = (folder / "big_fixed.vlproj").string();
    const std::string document = large_project();
    fixture::write_file(input, fixture::gzip(document));

    auto result = vlproj::process_vlproj_file(messages, input);
    ASSERT_EQ(result.status, ProcessStatus::fixed) << result.message;
    EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(copy)), downgraded(document));
    EXPECT_EQ(entries(folder), 2u);
    fs::remove(copy);

    // A name taken during the conversion stays as it is, and so does a write failure's folder.
    result = vlproj::process_vlproj_file(messages, input, failing_after(no_limit, [&] {
        fixture::write_file(copy, "mine");
    }));
    EXPECT_EQ(result.message, "failed_create_output: " + support::os_error_text(system_codes::exists));
    EXPECT_EQ(fixture::read_file(copy), "mine");
    EXPECT_EQ(entries(folder), 2u);
    fs::remove(copy);
    result = vlproj::process_vlproj_file(messages, input, failing_after(100000));
    EXPECT_EQ(result.message, "failed_write_compressed: " + support::os_error_text(system_codes::disk_full));
    EXPECT_EQ(entries(folder), 1u);

    fixture::write_file(input, fixture::gzip(long_project()));
    expect_kills_leave_nothing(folder, input, true);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ConvertOnFuse, ::testing::Values("exfat", "bindfs"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
