// The gzip writer produces one member with the fixed header that any decoder reads back, in 32 KiB writes.
#include <gtest/gtest.h>

#include <random>

#include "gzip_fixture.hpp"
#include "vlproj/gzip_writer.hpp"
#include "vlproj/thread_pool.hpp"

namespace {

// Collects what is written; fails every write once `fail_after` writes went through.
class MemorySink : public vlproj::ByteSink {
public:
    // Once `writes` reaches `fail_after`, returns the failure text instead of appending. The
    // refused call is not counted, so with `fail_after` 0 every write fails and `bytes` stays
    // empty.
    std::optional<std::string> write(const char* data, std::size_t size) override {
        if (writes == fail_after) return std::string("No space left on device (os error 28)");
        ++writes;
        // Keeps the biggest single write, so the tests can check that the writer never hands the
        // sink more than 32 KiB at once.
        largest_write = std::max(largest_write, size);
        bytes.append(data, size);
        return std::nullopt;
    }
    std::string bytes;
    std::size_t writes = 0;
    std::size_t largest_write = 0;
    // SIZE_MAX by default, so a sink that is not told otherwise takes every write.
    std::size_t fail_after = SIZE_MAX;
};

// Builds exactly `size` bytes that are the same on every run because the seed is fixed. Each round
// adds one markup line holding a random number, then 20 random bytes. The final resize trims the
// last round, so size 0 gives an empty string.
std::string mixed_text(std::size_t size) {
    std::mt19937 random(11);
    std::string text;
    while (text.size() < size) {
        text += "<Clip Start=\"" + std::to_string(random()) + "\" Version=\"43\"/>\n";
        for (int i = 0; i < 20; ++i) text.push_back(static_cast<char>(random()));
    }
    text.resize(size);
    return text;
}

// Feeds the text in slices of `piece` bytes, where the last slice may be shorter and an empty text
// gives no write at all. It then finishes, expecting neither call to fail, and returns everything
// the sink took.
std::string compress(std::string_view text, std::size_t piece, MemorySink& sink) {
    vlproj::GzipWriter writer(sink);
    for (std::size_t at = 0; at < text.size(); at += piece)
        EXPECT_EQ(writer.write(text.substr(at, piece)), std::nullopt);
    EXPECT_EQ(writer.finish(), std::nullopt);
    return sink.bytes;
}

TEST(GzipWriter, WritesTheFixedHeaderAndATrailerThatDecodersAccept) {
    // Covers an empty input, a single byte, just over one 4093-byte piece, and a text of many
    // pieces.
    for (const std::size_t size : {0u, 1u, 5000u, 1000000u}) {
        const std::string text = mixed_text(size);
        MemorySink sink;
        const std::string bytes = compress(text, 4093, sink);
        // 18 bytes is the 10-byte header plus the 8-byte trailer, so even the empty text must give
        // at least that much.
        ASSERT_GE(bytes.size(), 18u);
        EXPECT_EQ(bytes.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10));
        std::string trailer;
        // The trailer is the CRC of the input and then its length, each as 4 little-endian bytes;
        // the cast keeps only the low 32 bits of the length.
        fixture::put_le(trailer, fixture::crc_of(text), 4);
        fixture::put_le(trailer, static_cast<std::uint32_t>(text.size()), 4);
        EXPECT_EQ(bytes.substr(bytes.size() - 8), trailer);
        EXPECT_EQ(fixture::zlib_gunzip(bytes), text) << size;
        EXPECT_LE(sink.largest_write, 32u * 1024);
    }
}

TEST(GzipWriter, CompressesAtLevelSix) {
    // Same size as zlib's own level 6 over the same bytes, far from level 1 or 9 on this text.
    const std::string text = mixed_text(2000000);
    MemorySink sink;
    // With 1 MiB pieces the two-million-byte text arrives in two writes: 1048576 bytes and then
    // 951424.
    const std::string bytes = compress(text, 1 << 20, sink);
    // Adding 18 header and trailer bytes, the member must be exactly as long as a raw level-6
    // deflate of the same text.
    EXPECT_EQ(bytes.size(), fixture::raw_deflate(text, 6).size() + 18);
}

TEST(GzipWriter, PassesOnTheSinkErrorWhileWritingAndWhileFinishing) {
    const std::string text = mixed_text(1000000);
    MemorySink writing;
    // With `fail_after` 0 the very first write to the sink is refused.
    writing.fail_after = 0;
    vlproj::GzipWriter first(writing);
    // The million-byte write must reach the sink, so its refusal comes back from `write` with the
    // text unchanged.
    EXPECT_EQ(first.write(text), "No space left on device (os error 28)");

    MemorySink finishing;
    finishing.fail_after = 0;
    vlproj::GzipWriter second(finishing);
    EXPECT_EQ(second.write("<Project Version=\"43\"/>"), std::nullopt);  // fits the buffer
    // Nothing reached the sink while writing, so the refusal surfaces at finish.
    EXPECT_EQ(second.finish(), "No space left on device (os error 28)");
}

// Block size for the parallel writer, small enough that the sizes below range from no block to
// about thirty.
constexpr std::size_t small_block = 32 * 1024;

std::string compress_parallel(std::string_view text, std::size_t piece, MemorySink& sink,
                              vlproj::ThreadPool& pool) {
    // Unlike `compress`, this calls write_pending before finish and expects both to succeed.
    vlproj::ParallelGzipWriter writer(sink, pool, small_block);
    for (std::size_t at = 0; at < text.size(); at += piece)
        EXPECT_EQ(writer.write(text.substr(at, piece)), std::nullopt);
    EXPECT_EQ(writer.write_pending(), std::nullopt);
    EXPECT_EQ(writer.finish(), std::nullopt);
    return sink.bytes;
}

TEST(ParallelGzipWriter, BlocksMakeOneMemberThatDecodesToTheText) {
    vlproj::ThreadPool pool(3);
    // Sizes sit on block edges: empty, one byte, exactly one block, one byte over, seven blocks,
    // and 1000000, which is not a whole number of 32768-byte blocks.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, small_block, small_block + 1,
                                   7 * small_block, std::size_t{1000000}}) {
        const std::string text = mixed_text(size);
        MemorySink sink;
        // 10007-byte pieces do not line up with 32 KiB blocks, so each block is filled over
        // several writes.
        const std::string bytes = compress_parallel(text, 10007, sink, pool);
        EXPECT_EQ(bytes.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10));
        std::string trailer;
        fixture::put_le(trailer, fixture::crc_of(text), 4);
        fixture::put_le(trailer, static_cast<std::uint32_t>(text.size()), 4);
        // The trailer must describe the whole text, however it was split into blocks.
        EXPECT_EQ(bytes.substr(bytes.size() - 8), trailer) << size;
        EXPECT_EQ(fixture::zlib_gunzip(bytes), text) << size;
        EXPECT_LE(sink.largest_write, 32u * 1024);
    }
}

TEST(ParallelGzipWriter, DictionaryKeepsTheSizeCloseToOneStream) {
    // Text that repeats at long range: without the dictionary each block would start cold.
    vlproj::ThreadPool pool(4);
    std::string text;
    while (text.size() < 3000000) text += mixed_text(20000);
    MemorySink sink;
    // No block size is given, so the writer's default applies.
    vlproj::ParallelGzipWriter writer(sink, pool);
    ASSERT_EQ(writer.write(text), std::nullopt);
    ASSERT_EQ(writer.finish(), std::nullopt);
    EXPECT_EQ(fixture::zlib_gunzip(sink.bytes), text);
    // Allows at most half a percent over one raw deflate of the whole text plus its 18 header and
    // trailer bytes.
    EXPECT_LE(double(sink.bytes.size()), 1.005 * double(fixture::raw_deflate(text).size() + 18));
}

TEST(ParallelGzipWriter, PassesOnTheSinkErrorAtEachStage) {
    vlproj::ThreadPool pool(2);
    const std::string text = mixed_text(2000000);
    const std::string full = "No space left on device (os error 28)";
    {
        MemorySink sink;
        sink.fail_after = 0;
        vlproj::ParallelGzipWriter writer(sink, pool, small_block);
        // Either write or write_pending may be the call that first hands data to the sink, so the
        // test accepts the refusal from whichever reports it.
        std::optional<std::string> error = writer.write(text);
        if (!error) error = writer.write_pending();
        EXPECT_EQ(error, full);
    }
    {
        MemorySink sink;
        sink.fail_after = 0;
        vlproj::ParallelGzipWriter writer(sink, pool, small_block);
        EXPECT_EQ(writer.write("<Project Version=\"43\"/>"), std::nullopt);
        // write_pending succeeds even though the sink refuses everything, so it has not written to
        // the sink; the first sink write happens at finish.
        EXPECT_EQ(writer.write_pending(), std::nullopt);
        EXPECT_EQ(writer.finish(), full);
    }
}

}  // namespace
