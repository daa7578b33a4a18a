// On POSIX file systems: names that are not UTF-8, links, FIFOs and devices, permission bits, a real full disk and files of other tools.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

#include "convert_fixture.hpp"

namespace {

using namespace convert_fixture;

// A tmpfs of its own for one test, unmounted again.
class Tmpfs {
public:
    // Makes the folder first and then mounts on it; a failed mount leaves mounted_ false and keeps
    // the system's text in problem_, so a test can skip with the reason instead of failing.
    Tmpfs(std::string path, const char* options) : path_(std::move(path)) {
        fs::create_directory(path_);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options) == 0) mounted_ = true;
        else problem_ = support::os_error_text(errno);
    }
    // Unmounts only a mount this object made; the folder itself is not removed here.
    ~Tmpfs() {
        if (mounted_) ::umount(path_.c_str());
    }
    // Not copyable, so no second destructor can unmount the same mount point.
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& problem() const { return problem_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string problem_;
    bool mounted_ = false;
};

// One text compressed by two outside programs must convert to the same downgraded copy; gzip -N
// stores the file's name and time in the header, so the reader has to pass over optional header
// fields.
TEST_F(Convert, ReadsFilesOfOtherTools) {
    const std::string document = large_project();
    fixture::write_file(dir_ / "plain", document);
    const std::string plain = dir_ / "plain";
    // The shell redirection makes each tool write its output straight into the project file.
    ASSERT_TRUE(fixture::run("gzip -N -c " + plain + " > " + (dir_ / "g.vlproj")));
    ASSERT_TRUE(fixture::run("pigz -c " + plain + " > " + (dir_ / "p.vlproj")));
    for (const char* name : {"g", "p"}) {
        const std::string input = dir_ / (std::string(name) + ".vlproj");
        const auto result = vlproj::process_vlproj_file(messages, input);
        ASSERT_EQ(result.status, ProcessStatus::fixed) << name << ": " << result.message;
        EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(result.output_path)), downgraded(document));
    }
}

// A stem that is not valid UTF-8 cannot be shown in the reply, so the copy takes the name
// project_fixed.vlproj in the same folder, and that file is really made.
TEST_F(Convert, NamesTheCopyProjectWhenTheStemIsNotUtf8) {
    const auto result = convert("bad\xff.vlproj", fixture::gzip(project("44")));
    EXPECT_EQ(result.output_path, dir_ / "project_fixed.vlproj");
    EXPECT_TRUE(fs::exists(dir_ / "project_fixed.vlproj"));
}

// The invalid byte is replaced only in the shown output_path; written_path keeps the raw bytes, so
// the copy lands in the real folder.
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
    // The link's target still does not exist, so creating the copy did not follow the link.
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

// A FIFO, a bound socket and a link to a character device must each be refused as not a regular
// file without waiting for data; each conversion runs on its own thread, so a hang becomes a
// failure after 30 seconds instead of stopping the run.
TEST_F(Convert, RefusesFifosSocketsAndDevicesAtOnce) {
    const std::string fifo = dir_ / "fifo.vlproj", socket_path = dir_ / "socket.vlproj";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed-size array, and the path must fit with its terminating NUL.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("/dev/zero", dir_ / "device.vlproj");
    for (const char* name : {"fifo.vlproj", "socket.vlproj", "device.vlproj"}) {
        // The lambda captures name by reference, which stays valid because get() is called in the
        // same pass of the loop.
        auto reply = std::async(std::launch::async, [&] { return vlproj::process_vlproj_file(messages, dir_ / name); });
        if (reply.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << name << " blocks the conversion";
            // Let a reader that waits in open() go.
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_EQ(reply.get().message, std::string("failed_open_file: ") + vlproj::not_regular_file_text) << name;
    }
    ::close(listener);
    // Only the three special entries remain, so no copy was made beside any of them.
    EXPECT_EQ(entries(dir_.path()), 3u);
}

// The copy takes the input's permission bits masked by the umask; the umask is set to 022 so the
// expected mode is known, e.g. 0640 & ~022 is 0640, and the old umask is put back at the end.
TEST_F(Convert, CopyHasTheInputsPermissionBitsUnderTheUmask) {
    const mode_t previous = ::umask(022);
    for (const mode_t mode : {0600, 0640, 0000, 0755}) {
        // Only root reads an input that grants nothing.
        if (mode == 0 && ::geteuid() != 0) continue;
        const std::string input = dir_ / "p.vlproj";
        fixture::write_file(input, fixture::gzip(project("44")));
        ::chmod(input.c_str(), mode);
        const auto result = vlproj::process_vlproj_file(messages, input);
        ASSERT_EQ(result.status, ProcessStatus::fixed) << result.message;
        struct stat info {};
        ASSERT_EQ(::stat(result.output_path.c_str(), &info), 0);
        // Only the low twelve bits are compared, because st_mode also carries the file type.
        EXPECT_EQ(info.st_mode & 07777, mode & ~mode_t{022}) << std::oct << mode;
        fs::remove(result.output_path);
        fs::remove(input);
    }
    ::umask(previous);
}

TEST_F(Convert, AnUnmakeableCopyIsAnsweredAfterTheChecks) {
    // A small tmpfs that is remounted read-only below, so the good input's copy cannot be created
    // and fails with EROFS.
    const Tmpfs tmpfs(dir_ / "readonly", "size=1m");
    if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.problem();
    const std::string& mount_point = tmpfs.path();
    const std::string good = fixture::gzip(project("44"));
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // Faults found while reading must answer before the read-only folder matters: only the sound
    // project that still needs fixing reaches the create step.
    const Case cases[] = {
        {"good", good, "failed_create_output: " + support::os_error_text(EROFS)},
        {"cut", good.substr(0, good.size() - 2), decompress_failure("unexpected end of file")},
        {"old", fixture::gzip(project("43")), "already_fixed"},
    };
    // The inputs are written while the mount is still writable.
    for (const Case& c : cases) fixture::write_file(mount_point + "/" + c.name + ".vlproj", c.bytes);
    // Read-only from here: not even an unnamed file can be made in it.
    ASSERT_EQ(::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << support::os_error_text(errno);
    for (const Case& c : cases)
        EXPECT_EQ(vlproj::process_vlproj_file(messages, mount_point + "/" + c.name + ".vlproj").message, c.message)
            << c.name;
    // The three inputs remain and no copy was made.
    EXPECT_EQ(entries(mount_point), 3u);
}

TEST_F(Convert, RemovesItsCopyOnARealFullDisk) {
    // 64 KiB of space: enough for the input, but not for the input together with its copy.
    const Tmpfs tmpfs(dir_ / "tiny", "size=64k");
    if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.problem();
    const std::string& mount_point = tmpfs.path();
    const std::string input = mount_point + "/big.vlproj";
    // Random digits compress poorly, so the copy cannot fit beside its input.
    std::string body;
    // A fixed seed makes the body the same on every run; each step multiplies and adds with
    // unsigned wrap-around and appends the number, until the body reaches 85000 characters.
    unsigned state = 1;
    while (body.size() < 85000) {
        state = state * 1103515245 + 12345;
        body += std::to_string(state) + " ";
    }
    const std::string bytes = fixture::gzip(project("44", body));
    fixture::write_file(input, bytes);
    // Reading the same bytes back shows the input was stored whole, so any later out-of-space
    // error comes from the copy.
    ASSERT_EQ(fixture::read_file(input), bytes) << "the input must fit, its copy must not";
    const auto result = vlproj::process_vlproj_file(messages, input);
    const bool gone = !fs::exists(mount_point + "/big_fixed.vlproj");
    EXPECT_EQ(result.status, ProcessStatus::error);
    // Depending on where the space runs out, either a compressed write or the final flush meets
    // the full disk; both answers are accepted.
    EXPECT_TRUE(result.message == "failed_write_compressed: " + support::os_error_text(system_codes::disk_full) ||
                result.message == "failed_finalize_compression: " + support::os_error_text(system_codes::disk_full))
        << result.message;
    EXPECT_TRUE(gone);
}

}  // namespace
