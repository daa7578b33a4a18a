// Our gzip reader reads what other tools write, and other tools read what our writers and the conversion write, as one member.
#include <gtest/gtest.h>

#include "convert_fixture.hpp"
#include "vlproj/gzip_reader.hpp"
#include "vlproj/gzip_writer.hpp"
#include "vlproj/thread_pool.hpp"

namespace {

// Appends everything written and always reports success with nullopt.
class StringSink : public vlproj::ByteSink {
public:
    std::optional<std::string> write(const char* data, std::size_t size) override {
        bytes.append(data, size);
        return std::nullopt;
    }
    std::string bytes;
};

// The decoded text, or "error: " and the reader's text.
std::string decode(std::string bytes) {
    fixture::MemorySource source(std::move(bytes));
    // The reader is built without an inflater argument, so this checks the reader as the
    // constructor sets it up by default.
    vlproj::GzipReader reader(source);
    std::string text(65536, '\0'), out;
    for (;;) {
        const auto count = reader.read(text.data(), text.size());
        if (const auto* error = std::get_if<std::string>(&count)) return "error: " + *error;
        if (std::get<std::size_t>(count) == 0) return out;
        out.append(text, 0, std::get<std::size_t>(count));
    }
}

std::string document(std::size_t size) {
    std::string text = "<Project Version=\"44\">\n";
    for (unsigned i = 0; text.size() < size; ++i)
        text += "<Clip Id=\"" + std::to_string(i * 2654435761u % 1000003) + "\" Version=\"44\"/>\n";
    return text;
}

TEST(GzipTools, ReaderReadsOtherEncoders) {
    const fixture::TempDir dir("gzip_tools");
    const std::string text = document(200000);
    const std::string doc = dir / "doc.vlproj";
    fixture::write_file(doc, text);
    // Each command writes next to doc with its own suffix; the python3 one uses level 9 and a
    // fixed mtime.
    const std::pair<const char*, std::string> tools[] = {
        {".gzip.gz", "gzip -N -c " + doc + " > " + doc + ".gzip.gz"},
        {".pigz.gz", "pigz -c -p 4 -b 32 " + doc + " > " + doc + ".pigz.gz"},
        {".python3.gz", "python3 -c \"import gzip,sys; d=open(sys.argv[1],'rb').read(); "
                        "open(sys.argv[1]+'.python3.gz','wb').write(gzip.compress(d, 9, mtime=1234567890))\" " +
                            doc},
    };
    for (const auto& [suffix, command] : tools) {
        ASSERT_TRUE(fixture::run(command)) << command;
        EXPECT_EQ(decode(fixture::read_file(doc + suffix)), text) << suffix;
    }
    // gzip -N stores the name, so that header carries a name field.
    EXPECT_TRUE(fixture::read_file(doc + ".gzip.gz")[3] & 0x08);
}

void expect_other_decoders_read(const std::string& bytes, const std::string& text) {
    const fixture::TempDir dir("gzip_writer");
    const std::string out = dir / "out.gz", expected = dir / "expected";
    fixture::write_file(out, bytes);
    fixture::write_file(expected, text);
    // gzip -t checks integrity, and cmp -s then compares the decoded bytes with the expected file.
    EXPECT_TRUE(fixture::run("gzip -t " + out));
    EXPECT_TRUE(fixture::run("gzip -dc " + out + " | cmp -s - " + expected));
    EXPECT_TRUE(fixture::run("/usr/bin/python3 -c \"import gzip,sys; "
                             "sys.exit(gzip.open(sys.argv[1]).read() != open(sys.argv[2],'rb').read())\" " +
                             out + " " + expected));
    // One member: the first one's end is the end of the bytes.
    EXPECT_TRUE(fixture::run("/usr/bin/python3 -c \"import zlib,sys; d=zlib.decompressobj(31); "
                             "d.decompress(open(sys.argv[1],'rb').read()); sys.exit(not d.eof or d.unused_data != b'')\" " +
                             out));
    // zlib's own gzip inflate, used in-process, must give the same text as the shell tools.
    EXPECT_EQ(fixture::zlib_gunzip(bytes), text);
}

TEST(GzipTools, OtherDecodersReadTheWriter) {
    const std::string text = document(300000);
    StringSink sink;
    vlproj::GzipWriter writer(sink);
    ASSERT_EQ(writer.write(text), std::nullopt);
    ASSERT_EQ(writer.finish(), std::nullopt);
    expect_other_decoders_read(sink.bytes, text);
}

TEST(GzipTools, OtherDecodersReadTheParallelWriter) {
    const std::string text = document(5000000);
    // The pool has four threads and the text is about 5 MB.
    vlproj::ThreadPool pool(4);
    StringSink sink;
    vlproj::ParallelGzipWriter writer(sink, pool);
    ASSERT_EQ(writer.write(text), std::nullopt);
    ASSERT_EQ(writer.finish(), std::nullopt);
    expect_other_decoders_read(sink.bytes, text);
}

TEST(GzipTools, OtherDecodersReadTheConvertedCopy) {
    const fixture::TempDir dir("gzip_copy");
    const std::string text = document(5000000);
    fixture::write_file(dir / "a.vlproj", fixture::gzip(text));
    // The gzipped input must be converted to status fixed, and the output must decode to the
    // downgraded text.
    const auto result = vlproj::process_vlproj_file(convert_fixture::messages, dir / "a.vlproj");
    ASSERT_EQ(result.status, vlproj::ProcessStatus::fixed) << result.message;
    expect_other_decoders_read(fixture::read_file(result.output_path), convert_fixture::downgraded(text));
}

}  // namespace
