// Peak memory and time of one conversion of a hostile project: a document
// that is one huge run of a single token (zero bytes, an attribute value, a
// comment, a name...) in front of the Project tag. Each document is written
// gzip-compressed as it is generated, never held whole, and converted in a
// fresh process that reports its own peak resident memory (VmHWM).
//
//   build/bin/hostile_bench [--size_mb=2048] [--zeros_mb=10240] [--kinds=zeros,comment,...]
//                           [--version=44] [--dir=/tmp]
//
// With --version=43 the reply is "already fixed" after one read of the
// input, whose speed can then be set against the inflate alone.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "peak_rss.hpp"
#include "vlproj/convert.hpp"
#include "vlproj/gzip_reader.hpp"

namespace fs = std::filesystem;

namespace {

// One hostile document shape: a head, then `filler` repeated for the chosen size, then a tail.
struct Kind {
    std::string_view name;
    std::string_view head;
    char filler;  // repeated for the document's size
    std::string_view tail;
};

// The project_attribute tail leaves the Project tag open, so the Version attribute appended later
// lands inside the same tag.
const Kind kinds[] = {
    {"zeros", "", '\0', ""},
    {"attribute_value", "<Root Name=\"", 'a', "\">"},
    {"attribute_name", "<Root ", 'a', "=\"1\">"},
    {"comment", "<!--", 'a', "-->"},
    {"unclosed_comment", "<!--", 'a', ""},
    {"text", "<Root>", 'a', ""},
    {"cdata", "<![CDATA[", 'a', "]]>"},
    {"processing_instruction", "<?pi ", 'a', "?>"},
    {"doctype", "<!DOCTYPE d [", 'a', "]>"},
    {"element_name", "<", 'a', "/>"},
    {"project_attribute", "<Project Name=\"", 'a', "\" "},  // the Version follows in the same tag
};

// For zeros and unclosed_comment nothing follows the filler and tail, so those documents contain
// no Project tag and no Version.
bool ends_with_project(const Kind& kind) { return kind.name != "zeros" && kind.name != "unclosed_comment"; }
bool in_project_tag(const Kind& kind) { return kind.name == "project_attribute"; }

// Covers every reply this benchmark can print, including "already fixed" for --version=43.
vlproj::Messages bench_messages() {
    vlproj::Messages m;
    m.errors.xml_parsing = "xml error";
    m.errors.version_not_found = "version not found";
    m.errors.failed_decompress = "failed to decompress";
    m.success.fixed = "fixed";
    m.success.already_fixed = "already fixed";
    return m;
}

// Writes head, `size` filler bytes and tail (and the Project tag where the
// kind has one) to `path` through deflate level 6.
bool write_document(const fs::path& path, const Kind& kind, std::uint64_t size, std::string_view version) {
    // The unique_ptr closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!out) return false;
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // The filler is fed in 1 MiB slices from one buffer, so memory use does not grow with the
    // size; 2048 MB takes 2048 slices.
    constexpr std::size_t block = 1 << 20;
    std::vector<char> filler(block, kind.filler);
    std::vector<unsigned char> buffer(block);
    bool ok = true;
    // Feeds one piece to deflate and writes out whatever it produces. A full output buffer
    // (avail_out == 0) means more may be pending, so the loop runs again, including under Z_FINISH
    // until the end of the stream fits. Once a write comes up short, `ok` stays false but writing
    // continues.
    auto put = [&](std::string_view bytes, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z.avail_in = static_cast<uInt>(bytes.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            const std::size_t n = buffer.size() - z.avail_out;
            ok = ok && std::fwrite(buffer.data(), 1, n, out.get()) == n;
        } while (z.avail_out == 0);
    };
    put(kind.head, Z_NO_FLUSH);
    for (std::uint64_t left = size; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block));
        put({filler.data(), n}, Z_NO_FLUSH);
        left -= n;
    }
    put(kind.tail, Z_NO_FLUSH);
    // For project_attribute only `Version="…"></Project>` is added, giving for example `<Project
    // Name="aaa…" Version="44"></Project>`. The other kinds get a whole `<Project
    // Version="44"></Project>`.
    const std::string project = (in_project_tag(kind) ? "" : "<Project ") + std::string("Version=\"") +
                                std::string(version) + "\"></Project>";
    // The final call always runs with Z_FINISH, even with an empty view, so every file gets its
    // gzip trailer.
    put(ends_with_project(kind) ? std::string_view(project) : std::string_view{}, Z_FINISH);
    deflateEnd(&z);
    return ok;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Child: one conversion; prints "<peak KiB> <seconds> <reply>".
int convert_once(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = vlproj::process_vlproj_file(bench_messages(), path);
    const double took = seconds_since(start);
    // The reply is cut to at most 50 characters, and the exit status is 0 whatever the outcome;
    // the parent reads the outcome from the text.
    std::printf("%ld %.3f %.50s\n", peak_rss_kb(), took, result.message.c_str());
    return 0;
}

class FileSource : public vlproj::ByteSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    std::variant<std::size_t, std::string> read(char* data, std::size_t size) override {
        // Returns fread's count and never the error alternative; at end of file the count is 0.
        return std::fread(data, 1, size, file_);
    }

private:
    std::FILE* file_;
};

// Child: the same input only decoded, for the speed the conversion can reach.
int inflate_once(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in) return 1;
    const auto start = std::chrono::steady_clock::now();
    FileSource source(in.get());
    vlproj::GzipReader reader(source);
    constexpr std::size_t piece_size = 256 * 1024;
    // The buffer is left uninitialised, which avoids zero-filling 256 KiB that is overwritten
    // anyway.
    const auto piece = std::make_unique_for_overwrite<char[]>(piece_size);
    for (;;) {
        const auto count = reader.read(piece.get(), piece_size);
        if (!std::holds_alternative<std::size_t>(count) || std::get<std::size_t>(count) == 0) break;
    }
    std::printf("%ld %.3f decoded\n", peak_rss_kb(), seconds_since(start));
    return 0;
}

// Returns the child's first output line, up to 255 characters, or "failed" if the child could not
// start or printed nothing. The unique_ptr's pclose waits for the child to exit.
std::string run_child(const std::string& mode, const fs::path& input) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self + "' " + mode + "='" + input.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> child(::popen(command.c_str(), "r"), ::pclose);
    if (!child) return "failed";
    std::string line(256, '\0');
    if (!std::fgets(line.data(), static_cast<int>(line.size()), child.get())) return "failed";
    // Shrinks the string from its 256 bytes to what fgets actually stored.
    line.resize(std::strlen(line.c_str()));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// For example, "zeros,comment" gives {"zeros", "comment"}. A trailing comma adds nothing, and
// "a,,b" gives an empty middle entry.
std::vector<std::string> split(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        const auto comma = list.find(',');
        out.emplace_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t size_mb = 2048;
    std::uint64_t zeros_mb = 10240;
    std::string version = "44";
    fs::path dir = fs::temp_directory_path();
    std::vector<std::string> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&](std::string_view flag) {
            return std::string(arg.substr(flag.size()));
        };
        // The child modes return before the work directory is created.
        if (arg.starts_with("--convert-once=")) return convert_once(value("--convert-once="));
        if (arg.starts_with("--inflate-once=")) return inflate_once(value("--inflate-once="));
        if (arg.starts_with("--size_mb=")) size_mb = std::stoull(value("--size_mb="));
        else if (arg.starts_with("--zeros_mb=")) zeros_mb = std::stoull(value("--zeros_mb="));
        else if (arg.starts_with("--kinds=")) chosen = split(value("--kinds="));
        else if (arg.starts_with("--version=")) version = value("--version=");
        else if (arg.starts_with("--dir=")) dir = value("--dir=");
        else {
            std::cerr << "unknown argument " << arg << "\n";
            return 2;
        }
    }
    const fs::path work = dir / ("hostile_bench." + std::to_string(::getpid()));
    fs::create_directories(work);
    std::printf("%-24s %9s %9s %10s %9s %10s %9s  %s\n", "document", "decoded", "gzip", "peak RSS",
                "convert", "MB/s", "inflate", "reply");
    for (const Kind& kind : kinds) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), kind.name) == chosen.end()) continue;
        // Sizes are in MiB; for example, 2048 << 20 is 2147483648 bytes. zeros has its own, larger
        // default.
        const std::uint64_t size = (kind.name == "zeros" ? zeros_mb : size_mb) << 20;
        const fs::path input = work / (std::string(kind.name) + ".vlproj");
        if (!write_document(input, kind, size, version)) {
            std::cerr << "cannot write " << input << "\n";
            break;
        }
        long peak_kb = 0;
        double convert_s = 0, inflate_s = 0;
        char reply[128] = "";
        const auto converted = run_child("--convert-once", input);
        // Reads the peak, the seconds and the rest of the line as the reply, up to 127 characters.
        // If the child's text was "failed", nothing matches and the fields keep 0 and "".
        std::sscanf(converted.c_str(), "%ld %lf %127[^\n]", &peak_kb, &convert_s, reply);
        const auto decoded = run_child("--inflate-once", input);
        // %*s skips the peak field and only the inflate seconds are kept.
        std::sscanf(decoded.c_str(), "%*s %lf", &inflate_s);
        // MB/s is the decoded size in decimal MB divided by the conversion's seconds.
        std::printf("%-24s %6llu MB %6.1f MB %7.1f MB %8.2fs %10.0f %8.2fs  %s\n",
                    std::string(kind.name).c_str(), static_cast<unsigned long long>(size >> 20),
                    double(fs::file_size(input)) / 1e6, double(peak_kb) / 1024, convert_s,
                    double(size) / 1e6 / convert_s, inflate_s, reply);
        std::fflush(stdout);
        // The directory is emptied after each kind, so at most one large document and its copy are
        // on disk at a time.
        fs::remove_all(work);
        fs::create_directories(work);
    }
    fs::remove_all(work);
    return 0;
}
