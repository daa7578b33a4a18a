// The gzip writer produces one member with the fixed header that any decoder reads back, in 32 KiB writes.
#include <gtest/gtest.h>

#include <random>

#include "gzip_fixture.hpp"
#include "vlproj/gzip_writer.hpp"

namespace {

// Collects what is written; fails every write once `fail_after` writes went through.
class MemorySink : public vlproj::ByteSink {
public:
    std::optional<std::string> write(const char* data, std::size_t size) override {
        if (writes == fail_after) return std::string("No space left on device (os error 28)");
        ++writes;
        largest_write = std::max(largest_write, size);
        bytes.append(data, size);
        return std::nullopt;
    }
    std::string bytes;
    std::size_t writes = 0;
    std::size_t largest_write = 0;
    std::size_t fail_after = SIZE_MAX;
};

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

std::string compress(std::string_view text, std::size_t piece, MemorySink& sink) {
    vlproj::GzipWriter writer(sink);
    for (std::size_t at = 0; at < text.size(); at += piece)
        EXPECT_EQ(writer.write(text.substr(at, piece)), std::nullopt);
    EXPECT_EQ(writer.finish(), std::nullopt);
    return sink.bytes;
}

TEST(GzipWriter, WritesTheFixedHeaderAndATrailerThatDecodersAccept) {
    for (const std::size_t size : {0u, 1u, 5000u, 1000000u}) {
        const std::string text = mixed_text(size);
        MemorySink sink;
        const std::string bytes = compress(text, 4093, sink);
        ASSERT_GE(bytes.size(), 18u);
        EXPECT_EQ(bytes.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10));
        std::string trailer;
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
    const std::string bytes = compress(text, 1 << 20, sink);
    EXPECT_EQ(bytes.size(), fixture::raw_deflate(text, 6).size() + 18);
}

TEST(GzipWriter, PassesOnTheSinkErrorWhileWritingAndWhileFinishing) {
    const std::string text = mixed_text(1000000);
    MemorySink writing;
    writing.fail_after = 0;
    vlproj::GzipWriter first(writing);
    EXPECT_EQ(first.write(text), "No space left on device (os error 28)");

    MemorySink finishing;
    finishing.fail_after = 0;
    vlproj::GzipWriter second(finishing);
    EXPECT_EQ(second.write("<Project Version=\"43\"/>"), std::nullopt);  // fits the buffer
    EXPECT_EQ(second.finish(), "No space left on device (os error 28)");
}

}  // namespace
