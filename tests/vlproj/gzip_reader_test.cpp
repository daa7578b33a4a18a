// The gzip reader decodes exactly the first member and names every fault of the framing with its fixed text, with each inflater the build has.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "gzip_fixture.hpp"
#include "vlproj/gzip_reader.hpp"
#include "vlproj/inflater.hpp"

namespace {

using fixture::Member;

// The reader's texts are compared exactly, so any change of wording in the reader must be matched
// here.
constexpr const char* unexpected_end = "unexpected end of file";
constexpr const char* invalid_header = "invalid gzip header";
constexpr const char* too_long = "gzip header field too long";
constexpr const char* bad_checksum = "corrupt gzip stream does not have a matching checksum";

// `text` holds what was decoded before any error; `error` stays empty when decoding reached the
// end cleanly.
struct Outcome {
    std::string text;
    std::string error;
};

struct NamedInflater {
    const char* name;
    std::unique_ptr<vlproj::Inflater> (*make)();
};

// The isal entry exists only when the build defines ROLLQUILL_HAVE_ISAL; otherwise every
// parameterized test runs with zlib alone.
const NamedInflater inflaters[] = {
    {"zlib", vlproj::make_zlib_inflater},
#ifdef ROLLQUILL_HAVE_ISAL
    {"isal", vlproj::make_isal_inflater},
#endif
};

// gtest uses this overload to print the parameter by its name in failure messages.
void PrintTo(const NamedInflater& inflater, std::ostream* out) { *out << inflater.name; }

// Reads into a `capacity`-byte buffer until a zero count. The first error ends the loop and keeps
// the text decoded so far.
Outcome decode_with(std::unique_ptr<vlproj::Inflater> inflater, vlproj::ByteSource& source,
                    std::size_t capacity = 4096) {
    vlproj::GzipReader reader(source, std::move(inflater));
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

// Every test runs once with each inflater.
class GzipReaderTest : public testing::TestWithParam<NamedInflater> {
protected:
    std::unique_ptr<vlproj::Inflater> inflater() const { return GetParam().make(); }

    Outcome decode(vlproj::ByteSource& source, std::size_t capacity = 4096) const {
        return decode_with(inflater(), source, capacity);
    }

    Outcome decode(std::string bytes, std::size_t capacity = 4096) const {
        fixture::MemorySource source(std::move(bytes));
        return decode(source, capacity);
    }
};

// The fixed seed 7 makes the text identical on every run. resize cuts it to exactly `size` bytes,
// possibly in the middle of a line.
std::string sample_text(std::size_t size) {
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size)
        text += "<Track Id=\"" + std::to_string(random() % 1000) + "\" Version=\"44\">\n";
    text.resize(size);
    return text;
}

TEST_P(GzipReaderTest, DecodesEveryCombinationOfOptionalFields) {
    const std::string text = sample_text(100000);
    // Bits 0 to 4 select text flag, header CRC, extra, name and comment, so the 32 values cover
    // every subset of the optional fields.
    for (int flags = 0; flags < 32; ++flags) {
        Member member(text);
        member.text_flag = flags & 1;
        member.header_crc = flags & 2;
        // The explicit length 8 keeps the embedded zero byte as part of the extra field.
        if (flags & 4) member.extra = std::string("AB\x04\x00xyzw", 8);
        if (flags & 8) member.name = "project.vlproj";
        if (flags & 16) member.comment = "saved by hand";
        member.mtime = 1700000000;
        const Outcome outcome = decode(member.bytes());
        EXPECT_EQ(outcome.error, "") << "flags " << flags;
        EXPECT_EQ(outcome.text, text) << "flags " << flags;
    }
}

TEST_P(GzipReaderTest, ReportsCrcAndLengthOfWhatItDecoded) {
    const std::string text = sample_text(5000);
    fixture::MemorySource source(fixture::gzip(text));
    vlproj::GzipReader reader(source, inflater());
    std::string buffer(8192, '\0');
    std::size_t total = 0;
    for (;;) {
        // std::get throws if read returns an error, and gtest reports that as a failure of this
        // test.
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

TEST_P(GzipReaderTest, NamesEachHeaderFault) {
    const std::string good = fixture::gzip("<Project/>");
    // Copies the good member and replaces one byte. As Member::bytes writes them, offsets 0 and 1
    // are the magic, 2 the method and 3 the flag byte; the flag values used below lie above the
    // five bits Member sets.
    auto with_byte = [&](std::size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // Plain XML fails the header check. The empty input and the 9-byte input are both shorter than
    // a header and must report an unexpected end instead.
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

TEST_P(GzipReaderTest, AcceptsTextFieldsUpTo65535Bytes) {
    for (const bool in_comment : {false, true}) {
        for (const std::size_t length : {65534u, 65535u, 65536u, 200000u}) {
            Member member("<Project/>");
            (in_comment ? member.comment : member.name) = std::string(length, 'n');
            const Outcome outcome = decode(member.bytes());
            // The limit is 65535 bytes: 65534 and 65535 decode, while 65536 and 200000 give the
            // too-long text.
            EXPECT_EQ(outcome.error, length <= 65535 ? "" : too_long)
                << (in_comment ? "comment " : "name ") << length;
        }
    }
}

TEST_P(GzipReaderTest, ChecksHeaderCrcAndTrailer) {
    Member header_crc("<Project/>");
    header_crc.header_crc = true;
    // Each member carries a single fault: a header CRC off by one bit, a trailer CRC with its top
    // bit flipped, or a size one too large. All three must give the same checksum text.
    header_crc.header_crc_xor = 1;
    Member trailer_crc("<Project/>");
    trailer_crc.crc_xor = 0x80000000;
    Member length("<Project/>");
    length.length_add = 1;
    for (const Member& member : {header_crc, trailer_crc, length})
        EXPECT_EQ(decode(member.bytes()).error, bad_checksum);
}

// A gzip member around raw deflate bytes, with a trailer that would match `text`.
std::string member_around(std::string_view deflate, std::string_view text = "") {
    // The fixed header has no optional fields. The trailer uses `text`'s CRC and length, which
    // default to those of empty text.
    std::string bytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    bytes += deflate;
    fixture::put_le(bytes, fixture::crc_of(text), 4);
    fixture::put_le(bytes, static_cast<std::uint32_t>(text.size()), 4);
    return bytes;
}

TEST_P(GzipReaderTest, RefusesCorruptDeflateData) {
    // The byte strings are hand-built deflate data, each labelled by its fault. Every one must be
    // refused with the same generic text, and the label is printed only on failure.
    const std::pair<const char*, std::string> cases[] = {
        {"reserved block type", "\x07"},
        {"stored length check", std::string("\x01\x05\x00\x00\x00hello", 10)},
        {"distance before the start", std::string("\x03\x02\x00", 3)},
        {"distance code 30", std::string("\x4b\x04\x3e\x00", 4)},
        {"length code 286", std::string("\x1b\x03\x00", 3)},
        {"oversubscribed code lengths", std::string("\x05\xe0\x93\x24\x49\x92\x24\x49\x92\x00", 10)},
        {"too many length codes", std::string("\xf5\xe0\x01\x00\x00\x00\x00\x00\x00\x00", 10)},
    };
    for (const auto& [fault, deflate] : cases)
        EXPECT_EQ(decode(member_around(deflate)).error, "corrupt deflate stream") << fault;
}

// The trailer starts where the deflate data ends, whatever the bit alignment
// of that end and however the input arrives.
TEST_P(GzipReaderTest, FindsTheTrailerAfterAnyDeflateEnd) {
    const std::string text = sample_text(50000);
    // Level 0 gives stored blocks and the other levels give compressed ones, so the deflate data
    // ends at different bit positions.
    for (const int level : {0, 1, 6, 9}) {
        for (const char* after : {"", "after"}) {
            const std::string bytes = member_around(fixture::raw_deflate(text, level), text) + after;
            // SIZE_MAX hands over all bytes at once. Piece 1 also gets a 1-byte output buffer, so
            // input and output both advance one byte at a time.
            for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096}, SIZE_MAX}) {
                fixture::MemorySource source(bytes, piece);
                const Outcome outcome = decode(source, piece == 1 ? 1 : 4096);
                const std::string where = "level " + std::to_string(level) + ", piece " +
                                          std::to_string(piece) + ", then \"" + after + "\"";
                EXPECT_EQ(outcome.error, "") << where;
                EXPECT_EQ(outcome.text, text) << where;
            }
        }
    }
}

// Holds the last 7 bytes it took back from the inflater it wraps, as a
// decoder with a 64-bit bit buffer may, and hands them back at the end.
class ReadAheadInflater : public vlproj::Inflater {
public:
    explicit ReadAheadInflater(std::unique_ptr<vlproj::Inflater> inner) : inner_(std::move(inner)) {}

    vlproj::InflateStep inflate(const unsigned char* in, std::size_t in_size, unsigned char* out,
                                std::size_t out_size) override {
        // Takes only as much as fits below held_limit, the size of InflateStep::overread, so
        // everything still held at the end can be handed back.
        const std::size_t taken = std::min(in_size, held_limit - held_.size());
        held_.append(in, taken);
        // The last 7 held bytes are kept from the inner inflater. With 10 held it passes 3; with 7
        // or fewer it passes nothing.
        const std::size_t passed = held_.size() > lag ? held_.size() - lag : 0;
        vlproj::InflateStep step = inner_->inflate(held_.data(), passed, out, out_size);
        // Drops what the inner inflater consumed, then reports all newly taken input as consumed,
        // so the reader counts the held bytes as already read.
        held_.erase(0, step.consumed);
        step.consumed = taken;
        if (step.status == vlproj::InflateStatus::end) {
            // At the end, the bytes still held, including those past the deflate data, are
            // reported as overread. The reader must use them before it reads the trailer from the
            // source.
            step.overread_size = held_.size();
            std::copy(held_.begin(), held_.end(), step.overread.begin());
        }
        return step;
    }
    std::uint32_t crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) const override {
        return inner_->crc32(crc, data, size);
    }

private:
    static constexpr std::size_t lag = 7;
    static constexpr std::size_t held_limit = sizeof(vlproj::InflateStep::overread);
    std::unique_ptr<vlproj::Inflater> inner_;
    std::basic_string<unsigned char> held_;
};

// The bytes come back even when they arrived in earlier reads of the source.
TEST(GzipReaderReadAhead, TakesBackWhatTheInflaterReadAhead) {
    const std::string text = sample_text(20000);
    for (const char* after : {"", "after"}) {
        // Pieces of 1 to 9 bytes make the held-back bytes come from several earlier source reads.
        for (std::size_t piece = 1; piece <= 9; ++piece) {
            fixture::MemorySource source(fixture::gzip(text) + after, piece);
            const Outcome outcome =
                decode_with(std::make_unique<ReadAheadInflater>(vlproj::make_zlib_inflater()), source);
            EXPECT_EQ(outcome.error, "") << "piece " << piece << ", then \"" << after << "\"";
            EXPECT_EQ(outcome.text, text) << "piece " << piece << ", then \"" << after << "\"";
        }
    }
}

TEST_P(GzipReaderTest, CutShortAnywhereIsUnexpectedEnd) {
    Member member(sample_text(3000));
    member.extra = "ex";
    member.name = "n.vlproj";
    member.comment = "c";
    member.header_crc = true;
    const std::string bytes = member.bytes();
    // Every prefix, including the empty one, must give an unexpected end. ASSERT stops at the
    // first failing cut instead of reporting every later one.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        ASSERT_EQ(decode(bytes.substr(0, size)).error, unexpected_end) << "cut at " << size;
}

TEST_P(GzipReaderTest, ReadsOnlyTheFirstMember) {
    const std::string first = sample_text(70000);
    // A second member, plain junk, a bare magic and a run of zero bytes: none may be decoded or
    // cause an error.
    const std::string followers[] = {fixture::gzip("<Project Version=\"45\"/>"), "garbage", "\x1f\x8b",
                                     std::string(100000, '\0')};
    for (const auto& after : followers) {
        const Outcome outcome = decode(fixture::gzip(first) + after);
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.text, first);
    }
}

TEST_P(GzipReaderTest, ReadsThrough32KiBAndAnyPieceSizes) {
    const std::string text = sample_text(300000);
    fixture::MemorySource big(fixture::gzip(text));
    EXPECT_EQ(decode(big).text, text);
    // With an uncapped source, the largest request the reader makes must be exactly 32 KiB.
    EXPECT_EQ(big.largest_request, 32u * 1024);
    fixture::MemorySource trickle(fixture::gzip(text), 1);
    // A one-byte source and a one-byte output buffer must still give the whole text.
    EXPECT_EQ(decode(trickle, 1).text, text);
}

TEST_P(GzipReaderTest, PassesOnTheSourceError) {
    class FailingSource : public vlproj::ByteSource {
    public:
        std::variant<std::size_t, std::string> read(char*, std::size_t) override {
            // The source's error text must come out of the reader unchanged.
            return std::string("Input/output error (os error 5)");
        }
    } source;
    EXPECT_EQ(decode(source).error, "Input/output error (os error 5)");
}

INSTANTIATE_TEST_SUITE_P(Inflaters, GzipReaderTest, testing::ValuesIn(inflaters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
