// Throughput of each conversion phase and of the whole conversion, beside
// one plain inflate of the same file (pigz -dc, igzip -dc), the shell
// pipeline and zlib's own inflate + deflate-6; the flush of a copy-sized
// file; and peak memory of one conversion in a fresh process. At the end,
// the conversion's time as a share of each reference measured in this run.
//
//   build/bin/convert_bench [--sizes_mb=100,400] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "peak_rss.hpp"
#include "vlproj/convert.hpp"
#include "vlproj/file_io.hpp"
#include "vlproj/gzip_reader.hpp"
#include "vlproj/gzip_writer.hpp"
#include "vlproj/probe.hpp"
#include "vlproj/stream_scan.hpp"
#include "vlproj/thread_pool.hpp"

namespace {

namespace fs = std::filesystem;

// Fills only the message texts these benchmarks look for. Every other field of Messages keeps its
// default-constructed value.
vlproj::Messages bench_messages() {
    vlproj::Messages m;
    m.errors.version_not_found = "version not found";
    m.errors.output_exists = "output exists";
    m.success.fixed = "fixed";
    return m;
}

// A project document of about `size` bytes shaped like a saved session:
// tracks of clips and automation with numeric attributes, some Version="44".
std::string make_document(std::size_t size) {
    // A fixed seed means a given size always yields the same document, so timings stay comparable
    // from run to run.
    std::mt19937_64 random(42);
    static const char* const kinds[] = {"Audio", "Midi", "Bus", "Return"};
    static const char* const fades[] = {"linear", "exp", "log", "scurve"};
    std::string doc;
    // The loops stop only after `size` is passed, so the last line and the closing tags overshoot
    // it; the 4096 bytes of slack absorb that without a reallocation.
    doc.reserve(size + 4096);
    doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Project Version=\"44\" Name=\"Benchmark session\" Rate=\"48000\">\n<Tracks>\n";
    char line[512];
    // The size test runs before each track, so the document always ends on a whole Track element.
    // One track holds at most 200 clips.
    for (int track = 0; doc.size() < size; ++track) {
        int n = std::snprintf(line, sizeof line,
                              "  <Track Id=\"%d\" Kind=\"%s\" Name=\"Track %d\" Version=\"44\" Color=\"#%06x\">\n",
                              track, kinds[track % 4], track, static_cast<unsigned>(random() & 0xFFFFFF));
        // `n` is the length snprintf reports for the formatted line, and append copies exactly
        // that many bytes from the buffer.
        doc.append(line, n);
        unsigned start_ms = 0;
        for (int clip = 0; clip < 200 && doc.size() < size; ++clip) {
            // One 64-bit draw feeds every attribute of the clip from different bit ranges: Length
            // from bits 30 up mod 8, the take number from bits 8 up mod 400, Gain from bits 50 up
            // mod 6, and the fade from the top bits mod 4.
            const auto r = random();
            // Each start moves forward by 500 to 8000 ms, since `r % 16` is 0..15. For example, r
            // % 16 = 3 adds 2000 ms, and a start of 2500 ms prints as "2.500" through the
            // whole-second and %03u millisecond parts.
            start_ms += 500 * static_cast<unsigned>(1 + r % 16);
            n = std::snprintf(line, sizeof line,
                              "    <Clip Id=\"%d\" Start=\"%u.%03u\" Length=\"%u.500\" Source=\"media/take_%04u.wav\" "
                              "Gain=\"-%u.0\" Fade=\"%s\" Muted=\"false\"/>\n",
                              track * 1000 + clip, start_ms / 1000, start_ms % 1000,
                              static_cast<unsigned>(r >> 30) % 8, static_cast<unsigned>(r >> 8) % 400,
                              static_cast<unsigned>(r >> 50) % 6, fades[(r >> 60) % 4]);
            doc.append(line, n);
            // Every 20th clip, starting with clip 0, is followed by an Automation line that also
            // carries Version="44". This puts version attributes throughout the document, not only
            // at track starts.
            if (clip % 20 == 0) {
                n = std::snprintf(line, sizeof line,
                                  "    <Automation Param=\"Volume\" Version=\"44\" Points=\"0:%u %u:%u\"/>\n",
                                  static_cast<unsigned>(r % 100), static_cast<unsigned>(r >> 16) % 500,
                                  static_cast<unsigned>(r >> 24) % 100);
                doc.append(line, n);
            }
        }
        doc += "  </Track>\n";
    }
    // The closing tags are appended after the loop, so the document stays well formed however far
    // the last track overshoots `size`.
    doc += "</Tracks>\n</Project>\n";
    return doc;
}

// Produces gzip at level 6 (windowBits 15 + 16 selects the gzip wrapper) in a single Z_FINISH
// call. The output buffer is sized by deflateBound, so one call can hold the whole stream, and the
// string is then trimmed to total_out.
std::string zlib_deflate6(std::string_view text) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// One-shot gunzip; windowBits 15 + 16 accepts the gzip wrapper. The output buffer is exactly
// `size_hint` bytes, so nothing past that is produced; callers pass the known decoded size.
std::string zlib_inflate(std::string_view gz, std::size_t size_hint) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    std::string out(size_hint, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// One generated project per size in MB. It holds the file on disk plus, in memory, the decoded
// text and the exact gzip bytes written to that file.
struct Fixture {
    std::size_t mb;
    fs::path input;      // the project file
    std::string document;  // its decoded text
    std::string compressed;  // its bytes
};

// Set by main before any benchmark runs; every fixture and output path is built from it.
fs::path bench_dir;
// A std::map never moves its nodes on insert, so references returned by fixture() stay valid as
// more sizes are added.
std::map<std::size_t, Fixture> fixtures;

// The first request for a size builds its fixture and later requests return the cached one. Each
// benchmark calls this before its timing loop, so the build is never timed. For example, mb = 100
// targets 100 << 20 = 104857600 decoded bytes.
const Fixture& fixture(std::size_t mb) {
    auto it = fixtures.find(mb);
    if (it != fixtures.end()) return it->second;
    Fixture f{mb, bench_dir / ("bench_" + std::to_string(mb) + ".vlproj"), make_document(mb << 20), {}};
    f.compressed = zlib_deflate6(f.document);
    // The temporary ofstream is destroyed at the end of this statement, which closes it, so the
    // file is complete before the fixture is used.
    std::ofstream(f.input, std::ios::binary).write(f.compressed.data(), static_cast<std::streamsize>(f.compressed.size()));
    std::cerr << "fixture " << mb << " MB: " << f.document.size() << " bytes decoded, " << f.compressed.size()
              << " compressed, ratio " << double(f.document.size()) / double(f.compressed.size()) << "\n";
    // emplace moves the fixture into the map, and the returned reference points at the map's
    // element, not at the local `f`.
    return fixtures.emplace(mb, std::move(f)).first->second;
}

// The copy's name beside the input, with a "_fixed" suffix. Benchmarks that produce it delete it
// after each run, so every run starts without one.
std::string output_of(const Fixture& f) {
    return (bench_dir / ("bench_" + std::to_string(f.mb) + "_fixed.vlproj")).string();
}

// Adapts vlproj::File to ByteSource by forwarding reads. It keeps a reference, so the File must
// outlive the source.
class FileSource : public vlproj::ByteSource {
public:
    explicit FileSource(vlproj::File& file) : file_(file) {}
    std::variant<std::size_t, std::string> read(char* data, std::size_t size) override { return file_.read(data, size); }

private:
    vlproj::File& file_;
};

// Discards everything written and only counts the bytes, so compressed sizes can be measured
// without disk I/O.
class NullSink : public vlproj::ByteSink {
public:
    std::optional<std::string> write(const char*, std::size_t size) override {
        bytes += size;
        return std::nullopt;
    }
    std::size_t bytes = 0;
};

// CPU time (user + system) of this process's threads, or of its waited-for
// children and theirs, in seconds.
double cpu_seconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    // Turns a timeval into seconds: whole seconds plus microseconds divided by 1e6.
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the CPU time that `who` spends over the benchmark's iterations.
class CpuMeter {
public:
    // The starting reading is taken at construction, so the meter must be built before the timing
    // loop. Its destructor runs when the benchmark function returns and stores the per-iteration
    // average as "cpu_s". With RUSAGE_CHILDREN it counts only children already waited for, which
    // std::system does before returning.
    CpuMeter(benchmark::State& state, int who) : state_(state), who_(who), start_(cpu_seconds(who)) {}
    ~CpuMeter() {
        // When no iteration ran there is nothing to average, and the guard avoids dividing by
        // zero.
        if (state_.iterations() > 0)
            state_.counters["cpu_s"] = (cpu_seconds(who_) - start_) / double(state_.iterations());
    }

private:
    benchmark::State& state_;
    int who_;
    double start_;
};

void set_throughput(benchmark::State& state, const Fixture& f) {
    // Every benchmark that calls this counts the decoded text size, even the decode and encode
    // phases. That puts all the MB/s figures on the same basis.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.document.size()));
}

// Each iteration reopens the file and inflates all of it into a 1 MiB buffer until read returns 0.
// If the open or a read yields an error string, std::get throws std::bad_variant_access.
void BM_Decode(benchmark::State& state) {
    const Fixture& f = fixture(state.range(0));
    std::vector<char> out(1 << 20);
    for (auto _ : state) {
        auto opened = vlproj::open_for_reading(f.input.string());
        FileSource source(std::get<vlproj::File>(opened));
        vlproj::GzipReader reader(source);
        while (std::get<std::size_t>(reader.read(out.data(), out.size())) > 0) {}
    }
    set_throughput(state, f);
}

// This one sets no byte count, so it reports time only.
void BM_Probe(benchmark::State& state) {
    const Fixture& f = fixture(state.range(0));
    const vlproj::Messages messages = bench_messages();
    for (auto _ : state) benchmark::DoNotOptimize(vlproj::detect_project_version(f.document, messages));
}

void BM_Marker(benchmark::State& state) {
    const Fixture& f = fixture(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(vlproj::contains_mask2_marker(f.document));
    set_throughput(state, f);
}

void BM_Rewrite(benchmark::State& state) {
    const Fixture& f = fixture(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(vlproj::downgrade_version_text(f.document));
    set_throughput(state, f);
}

// The marker test and the rewrite as the conversion runs them: over decoded
// pieces of 256 KiB, in place.
void BM_MarkerAndRewriteStreaming(benchmark::State& state) {
    const Fixture& f = fixture(state.range(0));
    constexpr std::size_t piece = 256 * 1024;
    std::string text;
    for (auto _ : state) {
        // The copy is made with timing paused. The rewriter works on the text in place, so each
        // iteration needs a fresh, untouched document, and the copy should not count.
        state.PauseTiming();
        text = f.document;
        state.ResumeTiming();
        vlproj::MarkerScanner marker;
        std::size_t emitted = 0;
        // The rewriter hands its output to this callback. Summing the sizes keeps the work
        // observable without storing the output.
        vlproj::VersionRewriter rewriter([&](std::string_view bytes) { emitted += bytes.size(); });
        // For a 100 MB fixture a little over 104857600 bytes, this makes 400 full pieces of 262144
        // bytes plus a short last one of size `n`.
        for (std::size_t at = 0; at < text.size(); at += piece) {
            const std::size_t n = std::min(piece, text.size() - at);
            // The marker scanner gets a read-only view of the piece before the rewriter is fed the
            // same bytes by pointer. That way the marker test sees each piece before the rewriter,
            // which works in place, can change it.
            marker.feed(std::string_view(text).substr(at, n));
            rewriter.feed(text.data() + at, n);
        }
        // finish ends the stream after the last piece, and `emitted` is only complete once it has
        // run.
        rewriter.finish();
        benchmark::DoNotOptimize(marker.found());
        benchmark::DoNotOptimize(emitted);
    }
    set_throughput(state, f);
}

void BM_Encode(benchmark::State& state) {
    const Fixture& f = fixture(state.range(0));
    for (auto _ : state) {
        NullSink sink;
        vlproj::GzipWriter writer(sink);
        writer.write(f.document);
        writer.finish();
        // The ratio is decoded size over compressed size. Each iteration overwrites it, so the
        // last iteration's value is reported.
        state.counters["ratio"] = double(f.document.size()) / double(sink.bytes);
    }
    set_throughput(state, f);
}

void BM_EncodeParallel(benchmark::State& state) {
    const Fixture& f = fixture(state.range(0));
    for (auto _ : state) {
        NullSink sink;
        // The parallel writer runs on the shared compression_pool.
        vlproj::ParallelGzipWriter writer(sink, vlproj::compression_pool());
        writer.write(f.document);
        writer.finish();
        // The compressed size is compared with the fixture's zlib level-6 bytes; for example, 1.02
        // means 2% larger.
        state.counters["size_over_zlib6"] = double(sink.bytes) / double(f.compressed.size());
    }
    set_throughput(state, f);
}

void BM_ProcessFile(benchmark::State& state) {
    const Fixture& f = fixture(state.range(0));
    const vlproj::Messages messages = bench_messages();
    // RUSAGE_SELF counts every thread of this process, so compression done on pool threads is
    // included.
    const CpuMeter cpu(state, RUSAGE_SELF);
    for (auto _ : state) {
        const auto result = vlproj::process_vlproj_file(messages, f.input.string());
        // Any status other than "fixed" marks the benchmark failed and reports the conversion's
        // own message.
        if (result.status != vlproj::ProcessStatus::fixed) state.SkipWithError(result.message.c_str());
        // The copy is removed with timing paused, so the next run does not find an existing
        // output.
        state.PauseTiming();
        fs::remove(output_of(f));
        state.ResumeTiming();
    }
    set_throughput(state, f);
}

void BM_ZlibInflateDeflate6(benchmark::State& state) {
    const Fixture& f = fixture(state.range(0));
    for (auto _ : state) {
        // An in-memory reference with no file I/O: zlib inflate into a buffer of the known size,
        // then deflate at level 6.
        const std::string text = zlib_inflate(f.compressed, f.document.size());
        benchmark::DoNotOptimize(zlib_deflate6(text));
    }
    set_throughput(state, f);
}

// The same job done by standard tools.
void BM_ShellPipeline(benchmark::State& state) {
    const Fixture& f = fixture(state.range(0));
    // Both paths are single-quoted for the shell. sed turns every Version="44" into Version="43",
    // and the result is gzipped at level 6 into the copy's path.
    const std::string command = "gzip -dc '" + f.input.string() + "' | sed 's/Version=\"44\"/Version=\"43\"/g' | gzip -6 > '" +
                                output_of(f) + "'";
    // The pipeline's processes are children of std::system's shell, so their CPU time is counted
    // with RUSAGE_CHILDREN.
    const CpuMeter cpu(state, RUSAGE_CHILDREN);
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("pipeline failed");
        state.PauseTiming();
        fs::remove(output_of(f));
        state.ResumeTiming();
    }
    set_throughput(state, f);
}

// One plain inflate of the file by a standard tool, output thrown away.
void run_tool(benchmark::State& state, const std::string& tool) {
    const Fixture& f = fixture(state.range(0));
    // The tool is run with `-dc` on the input and its output is sent to /dev/null, so only the
    // inflate and the file read remain.
    const std::string command = tool + " -dc '" + f.input.string() + "' > /dev/null";
    const CpuMeter cpu(state, RUSAGE_CHILDREN);
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError((tool + " failed").c_str());
    set_throughput(state, f);
}

void BM_PigzInflate(benchmark::State& state) { run_tool(state, "pigz"); }
void BM_IgzipInflate(benchmark::State& state) { run_tool(state, "igzip"); }

// What the conversion's flush before publishing costs: a file of the copy's
// size written fresh beside the input, then fsync. Only the fsync is timed.
void BM_FlushCopySized(benchmark::State& state) {
    const Fixture& f = fixture(state.range(0));
    const std::string path = output_of(f);
    for (auto _ : state) {
        state.PauseTiming();
        // The file is written fresh, with timing paused, before each fsync and removed afterwards.
        // Each timed fsync therefore has a whole file of newly written data to flush.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, f.compressed.data(), f.compressed.size()) != static_cast<ssize_t>(f.compressed.size()))
            state.SkipWithError("cannot write the file");
        state.ResumeTiming();
        ::fsync(fd);
        state.PauseTiming();
        ::close(fd);
        fs::remove(path);
        state.ResumeTiming();
    }
}

// One conversion in a fresh process (this program with --convert-once),
// which reports its own peak resident memory (VmHWM).
void BM_ProcessFilePeakMemory(benchmark::State& state) {
    const Fixture& f = fixture(state.range(0));
    // Takes this program's own path from /proc/self/exe, so the child runs this same binary in
    // --convert-once mode.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (auto _ : state) {
        const std::string command = "'" + self + "' --convert-once='" + f.input.string() + "'";
        // The clock covers process start-up, the conversion and pclose. It is handed over with
        // SetIterationTime because this benchmark is registered with manual time.
        const auto start = std::chrono::steady_clock::now();
        FILE* child = ::popen(command.c_str(), "r");
        double peak_kb = 0;
        // The child's first stdout token is its peak in KiB. A missing number or a nonzero exit
        // status marks the run failed.
        const bool read = child && std::fscanf(child, "%lf", &peak_kb) == 1;
        const int status = child ? ::pclose(child) : -1;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!read || status != 0) state.SkipWithError("conversion failed");
        // KiB are converted to bytes, then reported in decimal MB. For example, 524288 KiB gives
        // 536870912 bytes, or 536.9 "peak_rss_MB".
        const double peak = peak_kb * 1024;
        state.counters["peak_rss_MB"] = peak / 1e6;
        state.counters["peak_over_decoded"] = peak / double(f.document.size());
        state.counters["size_over_zlib6"] = double(fs::file_size(output_of(f))) / double(f.compressed.size());
        fs::remove(output_of(f));
    }
    set_throughput(state, f);
}

// Runs in the child process. It prints the peak only on success and sends the failure message to
// stderr, so stdout holds nothing but the number.
int convert_once(const std::string& path) {
    const auto result = vlproj::process_vlproj_file(bench_messages(), path);
    if (result.status != vlproj::ProcessStatus::fixed) {
        std::cerr << result.message << "\n";
        return 1;
    }
    // peak_rss_kb returns a long, which matches %ld; it is -1 when /proc/self/status has no VmHWM
    // line.
    std::printf("%ld\n", peak_rss_kb());
    return 0;
}

// The console report, and the real time of each run kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores each run's time and CPU counter, then hands the runs on to the normal console report.
    // Times are in the unit each benchmark was registered with, which is milliseconds here.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Failed runs are left out, so a reference that failed or whose tool is absent prints
            // no ratio rather than a wrong one.
            if (run.error_occurred) continue;
            // Runs are keyed by their full reported name, such as
            // "process_vlproj_file/100/iterations:3/real_time", which find then matches by prefix.
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            if (const auto cpu = run.counters.find("cpu_s"); cpu != run.counters.end())
                cpu_[run.benchmark_name()] = cpu->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The conversion's time over each reference's, per size, for those measured.
    void print_ratios(const std::vector<std::int64_t>& sizes) const {
        static const char* const references[] = {"pigz_dc", "igzip_dc", "shell_pipeline", "zlib_inflate_deflate6"};
        for (const auto mb : sizes) {
            // A row is printed only for sizes where the conversion itself ran. References with no
            // stored time are skipped inside the row.
            const auto conversion = time_of("process_vlproj_file", mb);
            if (!conversion) continue;
            std::printf("%lld MB: conversion %.0f ms", static_cast<long long>(mb), *conversion);
            for (const char* reference : references)
                if (const auto time = time_of(reference, mb))
                    std::printf(", %.3fx %s", *conversion / *time, reference);
            if (const auto flush = time_of("fsync_copy_sized", mb))
                std::printf(", flush %.1f%% of it", 100 * *flush / *conversion);
            // These are the per-iteration "cpu_s" averages left by CpuMeter. A CPU comparison
            // needs both the conversion and the pipeline to have one.
            const auto cpu = find(cpu_, "process_vlproj_file", mb), pipeline_cpu = find(cpu_, "shell_pipeline", mb);
            if (cpu && pipeline_cpu)
                std::printf("; CPU %.2f s, %.3fx the pipeline's %.2f s", *cpu, *cpu / *pipeline_cpu, *pipeline_cpu);
            std::printf("\n");
        }
    }

private:
    // Matches keys that start with "name/mb/" and returns the first in key order. The trailing
    // slash keeps "process_vlproj_file/100/" from matching "process_vlproj_file/1000/..." or
    // "process_vlproj_file_fresh_process/100/...".
    static std::optional<double> find(const std::map<std::string, double>& values, const std::string& name,
                                      std::int64_t mb) {
        for (const auto& [key, value] : values)
            if (key.rfind(name + "/" + std::to_string(mb) + "/", 0) == 0) return value;
        return std::nullopt;
    }
    std::optional<double> time_of(const std::string& name, std::int64_t mb) const { return find(times_, name, mb); }

    std::map<std::string, double> times_;
    std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::int64_t> sizes = {100, 400};
    std::vector<char*> rest;
    // The loop starts at argv[0], so the program name stays first in `rest`, as
    // benchmark::Initialize expects.
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // The child mode is checked first and returns before any directory is made or benchmark
        // registered; 15 is the length of "--convert-once=".
        if (arg.rfind("--convert-once=", 0) == 0) return convert_once(arg.substr(15));
        if (arg.rfind("--sizes_mb=", 0) == 0) {
            sizes.clear();
            // Starting at 11 skips "--sizes_mb=". For example, "--sizes_mb=100,400" yields 100 and
            // then 400: find gives npos for the last piece, and min clamps it to the end. A piece
            // that is not a number makes stoll throw.
            for (std::size_t at = 11; at < arg.size();) {
                const std::size_t comma = std::min(arg.find(',', at), arg.size());
                sizes.push_back(std::stoll(arg.substr(at, comma - at)));
                at = comma + 1;
            }
            continue;
        }
        rest.push_back(argv[i]);
    }
    // The directory is named after the process id, so runs that happen at the same time do not
    // share fixtures. It is removed before main returns.
    bench_dir = fs::temp_directory_path() / ("rollquill_bench_" + std::to_string(::getpid()));
    fs::create_directories(bench_dir);

    // Registers one argument per size and reports in milliseconds. Real time is used because the
    // conversion uses pool threads and the references use child processes; manual time is used for
    // the fresh-process run, which sets its own time.
    auto each_size = [&](benchmark::internal::Benchmark* b, bool manual_time = false) {
        for (auto mb : sizes) b->Arg(mb);
        b->Unit(benchmark::kMillisecond);
        if (manual_time) b->UseManualTime(); else b->UseRealTime();
    };
    // Fixed iteration counts keep runs over hundreds of MB short. probe sets none, so the library
    // chooses its count.
    each_size(benchmark::RegisterBenchmark("decode", BM_Decode)->Iterations(2));
    each_size(benchmark::RegisterBenchmark("probe", BM_Probe));
    each_size(benchmark::RegisterBenchmark("marker", BM_Marker)->Iterations(3));
    each_size(benchmark::RegisterBenchmark("rewrite", BM_Rewrite)->Iterations(3));
    each_size(benchmark::RegisterBenchmark("marker_and_rewrite_streaming", BM_MarkerAndRewriteStreaming)->Iterations(3));
    each_size(benchmark::RegisterBenchmark("encode", BM_Encode)->Iterations(1));
    each_size(benchmark::RegisterBenchmark("encode_parallel", BM_EncodeParallel)->Iterations(2));
    each_size(benchmark::RegisterBenchmark("process_vlproj_file", BM_ProcessFile)->Iterations(3));
    each_size(benchmark::RegisterBenchmark("shell_pipeline", BM_ShellPipeline)->Iterations(1));
    each_size(benchmark::RegisterBenchmark("pigz_dc", BM_PigzInflate)->Iterations(3));
    each_size(benchmark::RegisterBenchmark("igzip_dc", BM_IgzipInflate)->Iterations(3));
    each_size(benchmark::RegisterBenchmark("fsync_copy_sized", BM_FlushCopySized)->Iterations(3));
    each_size(benchmark::RegisterBenchmark("zlib_inflate_deflate6", BM_ZlibInflateDeflate6)->Iterations(2));
    each_size(benchmark::RegisterBenchmark("process_vlproj_file_fresh_process", BM_ProcessFilePeakMemory)->Iterations(1),
              true);

    int count = static_cast<int>(rest.size());
    // Initialize sees only the arguments not handled above and may consume benchmark flags from
    // them.
    benchmark::Initialize(&count, rest.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Runs after every benchmark has finished, so the reporter holds all the times it compares.
    reporter.print_ratios(sizes);
    benchmark::Shutdown();
    fs::remove_all(bench_dir);
    return 0;
}
