// The gzip reader decodes exactly the first member and names every fault of the framing with its fixed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "gzip_fixture.hpp"
#include "vlproj/gzip_reader.hpp"

namespace {

using fixture::Member;

constexpr const char* unexpected_end = "unexpected end of file";
constexpr const char* invalid_header = "invalid gzip header";
constexpr const char* too_long = "gzip header field too long";
constexpr const char* bad_checksum = "corrupt gzip stream does not have a matching checksum";

// Bytes in memory, handed out in reads of at most `limit` bytes; remembers the
// largest read asked for.
class MemorySource : public vlproj::ByteSource {
public:
    explicit MemorySource(std::string bytes, std::size_t limit = SIZE_MAX)
        : bytes_(std::move(bytes)), limit_(limit) {}
    std::variant<std::size_t, std::string> read(char* data, std::size_t size) override {
        largest_request = std::max(largest_request, size);
        const std::size_t n = std::min({size, limit_, bytes_.size() - pos_});
        std::copy_n(bytes_.data() + pos_, n, data);
        pos_ += n;
        return n;
    }
    std::size_t largest_request = 0;

private:
    std::string bytes_;
    std::size_t limit_;
    std::size_t pos_ = 0;
};

struct Outcome {
    std::string text;
    std::string error;
};

Outcome decode(vlproj::ByteSource& source, std::size_t capacity = 4096) {
    vlproj::GzipReader reader(source);
    Outcome outcome;
    std::string buffer(capacity, '\0');
    for (;;) {
        const auto count = reader.read(buffer.data(), buffer.size());
        if (const auto* error = std::get_if<std::string>(&count)) {
            outcome.error = *error;
            return outcome;
        }
        const std::size_t n = std::get<std::size_t>(count);
        if (n == 0) return outcome;
        outcome.text.append(buffer, 0, n);
    }
}

Outcome decode(std::string bytes, std::size_t capacity = 4096) {
    MemorySource source(std::move(bytes));
    return decode(source, capacity);
}

std::string sample_text(std::size_t size) {
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size)
        text += "<Track Id=\"" + std::to_string(random() % 1000) + "\" Version=\"44\">\n";
    text.resize(size);
    return text;
}

TEST(GzipReader, DecodesEveryCombinationOfOptionalFields) {
    const std::string text = sample_text(100000);
    for (int flags = 0; flags < 32; ++flags) {
        Member member(text);
        member.text_flag = flags & 1;
        member.header_crc = flags & 2;
        if (flags & 4) member.extra = std::string("AB\x04\x00xyzw", 8);
        if (flags & 8) member.name = "project.vlproj";
        if (flags & 16) member.comment = "saved by hand";
        member.mtime = 1700000000;
        const Outcome outcome = decode(member.bytes());
        EXPECT_EQ(outcome.error, "") << "flags " << flags;
        EXPECT_EQ(outcome.text, text) << "flags " << flags;
    }
}

TEST(GzipReader, ReportsCrcAndLengthOfWhatItDecoded) {
    const std::string text = sample_text(5000);
    MemorySource source(fixture::gzip(text));
    vlproj::GzipReader reader(source);
    std::string buffer(8192, '\0');
    std::size_t total = 0;
    for (;;) {
        const std::size_t n = std::get<std::size_t>(reader.read(buffer.data(), buffer.size()));
        if (n == 0) break;
        total += n;
    }
    EXPECT_EQ(total, text.size());
    EXPECT_EQ(reader.size(), text.size());
    EXPECT_EQ(reader.crc32(), fixture::crc_of(text));
    // After the end it keeps answering the end.
    EXPECT_EQ(std::get<std::size_t>(reader.read(buffer.data(), buffer.size())), 0u);
}

TEST(GzipReader, NamesEachHeaderFault) {
    const std::string good = fixture::gzip("<Project/>");
    auto with_byte = [&](std::size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const std::pair<std::string, std::string> cases[] = {
        {with_byte(0, '\x1e'), invalid_header},
        {with_byte(1, '\x8c'), invalid_header},
        {with_byte(2, '\x07'), invalid_header},
        {with_byte(3, '\x20'), invalid_header},
        {with_byte(3, '\x40'), invalid_header},
        {with_byte(3, '\x80'), invalid_header},
        {"<?xml version=\"1.0\"?><Project Version=\"44\"/>", invalid_header},
        {"", unexpected_end},
        {"<Project>", unexpected_end},  // shorter than a header
    };
    for (const auto& [bytes, error] : cases) EXPECT_EQ(decode(bytes).error, error) << bytes;
}

TEST(GzipReader, AcceptsTextFieldsUpTo65535Bytes) {
    for (const bool in_comment : {false, true}) {
        for (const std::size_t length : {65534u, 65535u, 65536u, 200000u}) {
            Member member("<Project/>");
            (in_comment ? member.comment : member.name) = std::string(length, 'n');
            const Outcome outcome = decode(member.bytes());
            EXPECT_EQ(outcome.error, length <= 65535 ? "" : too_long)
                << (in_comment ? "comment " : "name ") << length;
        }
    }
}

TEST(GzipReader, ChecksHeaderCrcAndTrailer) {
    Member header_crc("<Project/>");
    header_crc.header_crc = true;
    header_crc.header_crc_xor = 1;
    Member trailer_crc("<Project/>");
    trailer_crc.crc_xor = 0x80000000;
    Member length("<Project/>");
    length.length_add = 1;
    for (const Member& member : {header_crc, trailer_crc, length})
        EXPECT_EQ(decode(member.bytes()).error, bad_checksum);
}

TEST(GzipReader, RefusesCorruptDeflateData) {
    std::string bytes = fixture::gzip("x");
    bytes[10] = '\xff';  // block type 3 is reserved
    EXPECT_EQ(decode(bytes).error, "corrupt deflate stream");
}

TEST(GzipReader, CutShortAnywhereIsUnexpectedEnd) {
    Member member(sample_text(3000));
    member.extra = "ex";
    member.name = "n.vlproj";
    member.comment = "c";
    member.header_crc = true;
    const std::string bytes = member.bytes();
    for (std::size_t size = 0; size < bytes.size(); ++size)
        ASSERT_EQ(decode(bytes.substr(0, size)).error, unexpected_end) << "cut at " << size;
}

TEST(GzipReader, ReadsOnlyTheFirstMember) {
    const std::string first = sample_text(70000);
    const std::string followers[] = {fixture::gzip("<Project Version=\"45\"/>"), "garbage", "\x1f\x8b",
                                     std::string(100000, '\0')};
    for (const auto& after : followers) {
        const Outcome outcome = decode(fixture::gzip(first) + after);
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.text, first);
    }
}

TEST(GzipReader, ReadsThrough32KiBAndAnyPieceSizes) {
    const std::string text = sample_text(300000);
    MemorySource big(fixture::gzip(text));
    EXPECT_EQ(decode(big).text, text);
    EXPECT_EQ(big.largest_request, 32u * 1024);
    MemorySource trickle(fixture::gzip(text), 1);
    EXPECT_EQ(decode(trickle, 1).text, text);
}

TEST(GzipReader, PassesOnTheSourceError) {
    class FailingSource : public vlproj::ByteSource {
    public:
        std::variant<std::size_t, std::string> read(char*, std::size_t) override {
            return std::string("Input/output error (os error 5)");
        }
    } source;
    EXPECT_EQ(decode(source).error, "Input/output error (os error 5)");
}

}  // namespace
