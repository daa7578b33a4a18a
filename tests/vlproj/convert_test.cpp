// Converting one project file replies with the catalogue's texts at each step, writes only a correct copy, and never changes the input.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "convert_fixture.hpp"
#include "vlproj/inflater.hpp"

namespace {

using namespace convert_fixture;

// Missing files, also under missing folders, answer file_not_exists; any name whose extension is
// not exactly lower-case .vlproj answers not_vlproj_file, including a bare .vlproj with no stem
// and a name ending in a dot.
TEST_F(Convert, RefusesMissingFilesAndOtherExtensions) {
    EXPECT_EQ(vlproj::process_vlproj_file(messages, dir_ / "missing.vlproj").message, "file_not_exists");
    EXPECT_EQ(vlproj::process_vlproj_file(messages, dir_ / "no/such/dir/a.vlproj").message, "file_not_exists");
    for (const char* name : {"a.VLPROJ", "a.Vlproj", ".vlproj", "a.vlproj.bak", "a", "a.vlprojx", "a."}) {
        const auto result = convert(name, fixture::gzip(project("44")));
        EXPECT_EQ(result.status, ProcessStatus::error) << name;
        EXPECT_EQ(result.message, "not_vlproj_file") << name;
    }
#ifdef _WIN32
    // Windows folds case and drops a trailing dot: a.VLPROJ is a.Vlproj, and a. is a.
    EXPECT_EQ(entries(dir_.path()), 5u);
#else
    // Seven names give seven inputs, and no copy was made beside any of them.
    EXPECT_EQ(entries(dir_.path()), 7u);
#endif
}

TEST_F(Convert, TakesAPathHoldingANulForOneThatNamesNothing) {
    // The system would stop at the NUL and examine the project before it instead.
    const std::string held = dir_ / "a.vlproj";
    fixture::write_file(held, fixture::gzip(project("44")));
    const std::string nul(1, '\0');
    for (const std::string& path : {held + nul, held + nul + "/b.vlproj"})
        EXPECT_EQ(vlproj::process_vlproj_file(messages, path).message, "file_not_exists");
    // Only the held file is left, so no copy was made from it.
    EXPECT_EQ(entries(dir_.path()), 1u);
}

// A folder with the extension is refused at the open step, with the system's is-a-folder text.
TEST_F(Convert, RefusesAFolderAsAnOpenFailure) {
    fs::create_directory(dir_ / "x.vlproj");
    const auto result = vlproj::process_vlproj_file(messages, dir_ / "x.vlproj");
    EXPECT_EQ(result.message, "failed_open_file: " + support::os_error_text(system_codes::is_folder));
}

// Each input yields the decoder's own detail, wrapped by decompress_failure: an uncompressed
// document fails the header, empty or truncated input runs out at any point, a member whose only
// flaw is its checksum fails the trailer, and decoded text must be UTF-8 both at its start and
// inside the body.
TEST_F(Convert, NamesEachDecodeFault) {
    const std::string good = fixture::gzip(project("44"));
    fixture::Member bad_crc(project("44"));
    bad_crc.crc_xor = 1;
    const std::pair<std::string, std::string> cases[] = {
        {project("44"), "invalid gzip header"},
        {"", "unexpected end of file"},
        {good.substr(0, 5), "unexpected end of file"},
        {good.substr(0, good.size() / 2), "unexpected end of file"},
        {good.substr(0, good.size() - 1), "unexpected end of file"},
        {bad_crc.bytes(), "corrupt gzip stream does not have a matching checksum"},
        {fixture::gzip(std::string("\xff\xfe<\0P\0r\0", 8)), "stream did not contain valid UTF-8"},
        {fixture::gzip(project("44", "\xc3(")), "stream did not contain valid UTF-8"},
    };
    for (const auto& [bytes, detail] : cases) {
        const auto result = convert("a.vlproj", bytes);
        EXPECT_EQ(result.status, ProcessStatus::error);
        EXPECT_EQ(result.message, decompress_failure(detail));
        // The count covers the input only, so nothing was written for any case.
        EXPECT_EQ(entries(dir_.path()), 1u) << "nothing written for " << detail;
    }
}

TEST_F(Convert, NamesCorruptDeflateDataAsZlibDoes) {
    // Single-bit faults in the block headers of a dynamic-Huffman member:
    // some leave codes that zlib refuses as incomplete, and the detail
    // stays zlib's, whichever inflater decodes.
    std::string body;
    // i * 7919 % 1000 scatters the ids, so the body is varied rather than one repeated line.
    for (int i = 0; i < 300; ++i) body += "<Clip Id=\"" + std::to_string(i * 7919 % 1000) + "\" Version=\"44\"/>\n";
    const std::string good = fixture::gzip(project("44", body));
    // Byte 10 is the first byte after the fixed 10-byte gzip header, so the flips fall into the
    // compressed data where the first block header begins.
    for (std::size_t at = 10; at < 42; ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
            fixture::MemorySource source(bytes);
            // zlib's inflater is run directly as the reference: its error text, if any, is what
            // the conversion must report.
            vlproj::GzipReader zlib_reader(source, vlproj::make_zlib_inflater());
            std::string detail;
            char out[4096];
            // Reads until an error or a zero-byte read, which marks the end of the stream.
            for (;;) {
                const auto got = zlib_reader.read(out, sizeof out);
                if (const auto* error = std::get_if<std::string>(&got)) detail = *error;
                if (!std::holds_alternative<std::size_t>(got) || std::get<std::size_t>(got) == 0) break;
            }
            const auto result = convert("a.vlproj", bytes);
            // A flip that zlib accepts may still change the text, so the only demand is that the
            // status is not an error; a copy may be made, or the input may now count as already
            // fixed.
            if (detail.empty()) {
                EXPECT_NE(result.status, ProcessStatus::error) << at << ":" << bit << " " << result.message;
            } else {
                EXPECT_EQ(result.message, decompress_failure(detail)) << at << ":" << bit;
            }
            // Removed on every pass so the next conversion finds the copy's name free.
            fs::remove(dir_ / "a_fixed.vlproj");
        }
    }
}

// Version 43 counts as already fixed, and so does version 0 even with the marker; 45 and above,
// even 4294967295, are unsupported; 44 with the marker is refused; a document without a Project
// tag has no version.
TEST_F(Convert, DecidesByTheVersion) {
    const std::string marker = "<Fx Kind=\"KX.TRVN KXMask2\"/>";
    const std::tuple<std::string, ProcessStatus, std::string> cases[] = {
        {project("43"), ProcessStatus::already_fixed, "already_fixed"},
        {project("0", marker), ProcessStatus::already_fixed, "already_fixed"},
        {project("45"), ProcessStatus::error, "unsupported_version. unsupported_version_hint"},
        {project("4294967295"), ProcessStatus::error, "unsupported_version. unsupported_version_hint"},
        {project("44", marker), ProcessStatus::error, "contains_mask2"},
        {"<Other Version=\"44\"/>", ProcessStatus::error, "version_not_found"},
    };
    for (const auto& [document, status, message] : cases) {
        const auto result = convert("a.vlproj", fixture::gzip(document));
        EXPECT_EQ(result.status, status) << document;
        EXPECT_EQ(result.message, message) << document;
        // No copy path is given when nothing is written.
        EXPECT_EQ(result.output_path, "");
        EXPECT_EQ(entries(dir_.path()), 1u) << "nothing written for " << document;
    }
}

// An already fixed input is answered before the output name is looked at, so even a folder under
// that name does not make it an error.
TEST_F(Convert, AlreadyFixedIgnoresATakenOutputName) {
    fs::create_directory(dir_ / "a_fixed.vlproj");
    EXPECT_EQ(convert("a.vlproj", fixture::gzip(project("43"))).status, ProcessStatus::already_fixed);
}

TEST_F(Convert, WritesTheDowngradedCopy) {
    // Leading bytes before the tag, and decoy Version texts in a comment, in a SubVersion
    // attribute and with a longer number, check that only the Project tag's own version changes.
    const std::string small = "\xef\xbb\xbf" + project("44", "<!-- Version=\"44\" --><x SubVersion=\"44\" Version=\"444\"/>");
    const std::string large = large_project();
    for (const std::string* document : {&small, &large}) {
        const auto result = convert("song.vlproj", fixture::gzip(*document));
        const std::string out = dir_ / "song_fixed.vlproj";
        ASSERT_EQ(result.status, ProcessStatus::fixed) << result.message;
        EXPECT_EQ(result.output_path, out);
        EXPECT_EQ(result.message, "fixed: " + out);
        const std::string bytes = fixture::read_file(out);
        // The copy's ten-byte header is compared byte for byte, so it is the same on every run.
        EXPECT_EQ(bytes.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10));
        EXPECT_EQ(fixture::zlib_gunzip(bytes), downgraded(*document));
        fs::remove(out);
    }
}

// A tag written with single quotes is not rewritten: the copy holds the document unchanged, yet
// the result still counts as fixed.
TEST_F(Convert, KeepsATagNotWrittenExactly) {
    const std::string document = "<Project Version='44'><a/></Project>";
    ASSERT_EQ(convert("q.vlproj", fixture::gzip(document)).status, ProcessStatus::fixed);
    EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(dir_ / "q_fixed.vlproj")), document);
}

// Only the first gzip member is read, so a second member with an unsupported version and the junk
// after it have no effect.
TEST_F(Convert, ConvertsOnlyTheFirstMember) {
    const std::string first = project("44");
    convert("m.vlproj", fixture::gzip(first) + fixture::gzip(project("45")) + "trailing junk");
    EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(dir_ / "m_fixed.vlproj")), downgraded(first));
}

// The copy's name is the input's name without .vlproj plus _fixed.vlproj, so an input already
// ending in _fixed gets a second suffix.
TEST_F(Convert, NamesTheCopyAfterTheStem) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.b.vlproj", "a.b_fixed.vlproj"},
        {"x_fixed.vlproj", "x_fixed_fixed.vlproj"},
    };
    for (const auto& [input, output] : cases) {
        const auto result = convert(input, fixture::gzip(project("44")));
        EXPECT_EQ(result.output_path, dir_ / output) << input;
        EXPECT_TRUE(fs::exists(dir_ / output)) << output;
    }
}

// A bare name has no folder part, so the reply names the copy without one; the previous current
// folder is restored right after the call.
TEST_F(Convert, BareFileNameWritesIntoTheCurrentFolder) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir_.path());
    fixture::write_file("a.vlproj", fixture::gzip(project("44")));
    const auto result = vlproj::process_vlproj_file(messages, "a.vlproj");
    fs::current_path(previous);
    EXPECT_EQ(result.output_path, "a_fixed.vlproj");
    EXPECT_EQ(result.message, "fixed: a_fixed.vlproj");
    EXPECT_TRUE(fs::exists(dir_ / "a_fixed.vlproj"));
}

// An existing file or folder under the copy's name is reported as output_exists and left
// untouched.
TEST_F(Convert, NeverReplacesAnExistingEntry) {
    fixture::write_file(dir_ / "a_fixed.vlproj", "mine");
    fs::create_directory(dir_ / "b_fixed.vlproj");
    for (const char* stem : {"a", "b"}) {
        const auto result = convert(std::string(stem) + ".vlproj", fixture::gzip(project("44")));
        EXPECT_EQ(result.message,
                  "output_exists: " + (dir_ / (std::string(stem) + "_fixed.vlproj")) + ". output_exists_hint");
    }
    EXPECT_EQ(fixture::read_file(dir_ / "a_fixed.vlproj"), "mine");
    EXPECT_TRUE(fs::is_directory(dir_ / "b_fixed.vlproj"));
}

// failing_after makes writes to the copy fail with the disk-full code; with the small project the
// failure shows only when compression is finished, with the large one while it is still
// compressing.
TEST_F(Convert, LeavesNoCopyWhenWritingFails) {
    struct Case {
        std::string document;
        std::size_t budget;
        std::string message;
    };
    const Case cases[] = {
        {large_project(), 0, "failed_write_compressed: " + support::os_error_text(system_codes::disk_full)},
        {large_project(), 100000, "failed_write_compressed: " + support::os_error_text(system_codes::disk_full)},
        {project("44"), 0, "failed_finalize_compression: " + support::os_error_text(system_codes::disk_full)},
    };
    for (const Case& c : cases) {
        const auto result = convert("a.vlproj", fixture::gzip(c.document), failing_after(c.budget));
        EXPECT_EQ(result.status, ProcessStatus::error);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(entries(dir_.path()), 1u) << "only the input is left";
        // Nothing blocks the retry.
        EXPECT_EQ(vlproj::process_vlproj_file(messages, dir_ / "a.vlproj").status, ProcessStatus::fixed);
        fs::remove(dir_ / "a_fixed.vlproj");
    }
}

// The callback puts a file under the copy's name while the conversion is under way; the copy must
// not replace it, so that file keeps its content.
TEST_F(Convert, NameTakenDuringTheConversionIsACreateFailure) {
    const std::string taken = dir_ / "a_fixed.vlproj";
    const auto result = convert("a.vlproj", fixture::gzip(large_project()), failing_after(no_limit, [&] {
        fixture::write_file(taken, "mine");
    }));
    EXPECT_EQ(result.message, "failed_create_output: " + support::os_error_text(system_codes::exists));
    EXPECT_EQ(fixture::read_file(taken), "mine");
    // The input and the other file, with no copy of the conversion's own left behind.
    EXPECT_EQ(entries(dir_.path()), 2u);
}

// Decoding faults win over a taken name and a failing write, the marker and the version win over
// both of those, and a taken name wins over a failing write.
TEST_F(Convert, TheFirstFailingStepAnswersWhenFaultsCoexist) {
    const std::string taken = dir_ / "a_fixed.vlproj";
    const std::string large = fixture::gzip(large_project());
    fixture::Member bad_crc(large_project());
    bad_crc.crc_xor = 1;
    const std::string disk_full = support::os_error_text(system_codes::disk_full);
    const std::string marker = "<Fx Kind=\"KX.TRVN KXMask2\"/>";
    struct Case {
        const char* faults;
        std::string bytes;
        bool name_taken;
        std::size_t budget;
        std::string message;
    };
    const Case cases[] = {
        {"cut short, name taken", large.substr(0, large.size() - 3), true, no_limit,
         decompress_failure("unexpected end of file")},
        {"bad checksum, write fails", bad_crc.bytes(), false, 0,
         decompress_failure("corrupt gzip stream does not have a matching checksum")},
        {"not UTF-8, name taken", fixture::gzip(project("44", "\xff")), true, no_limit,
         decompress_failure("stream did not contain valid UTF-8")},
        {"marker late, write fails", fixture::gzip(large_project() + marker), false, 0, "contains_mask2"},
        {"version 45, name taken", fixture::gzip(project("45")), true, no_limit,
         "unsupported_version. unsupported_version_hint"},
        {"name taken, write fails", large, true, 0, "output_exists: " + taken + ". output_exists_hint"},
    };
    for (const Case& c : cases) {
        if (c.name_taken) fixture::write_file(taken, "mine");
        const auto result = convert("a.vlproj", c.bytes, failing_after(c.budget));
        EXPECT_EQ(result.message, c.message) << c.faults;
        // Two entries only when a file already held the copy's name.
        EXPECT_EQ(entries(dir_.path()), c.name_taken ? 2u : 1u) << c.faults;
        if (c.name_taken) {
            EXPECT_EQ(fixture::read_file(taken), "mine") << c.faults;
        }
        fs::remove(taken);
    }
}

// Two threads convert one input at once; exactly one makes the copy, and the other loses either at
// the early name check or at the exclusive create.
TEST_F(Convert, TwoConversionsAtOnceMakeOneCopy) {
    const std::string input = dir_ / "a.vlproj";
    fixture::write_file(input, fixture::gzip(large_project()));
    vlproj::ProcessResult results[2];
    {
        std::jthread other([&] { results[1] = vlproj::process_vlproj_file(messages, input); });
        results[0] = vlproj::process_vlproj_file(messages, input);
    }
    const int fixed = (results[0].status == ProcessStatus::fixed) + (results[1].status == ProcessStatus::fixed);
    EXPECT_EQ(fixed, 1);
    const std::string taken[] = {
        "failed_create_output: " + support::os_error_text(system_codes::exists),
        "output_exists: " + (dir_ / "a_fixed.vlproj") + ". output_exists_hint",
    };
    for (const auto& result : results)
        if (result.status != ProcessStatus::fixed) {
            EXPECT_TRUE(result.message == taken[0] || result.message == taken[1]) << result.message;
        }
    EXPECT_EQ(entries(dir_.path()), 2u);
    EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(dir_ / "a_fixed.vlproj")), downgraded(large_project()));
}

TEST_F(Convert, FindsMarkerAndVersionSplitAcrossDecodedPieces) {
    // The decoder hands out pieces of 256 KiB; put each pattern across such a boundary at every offset.
    constexpr std::size_t boundary = 256 * 1024;
    const std::string head = "<Project Version=\"44\">";
    for (const std::string_view pattern : {"KX.TRVN KXMask2", "Version=\"44\""}) {
        // The pattern starts at boundary minus shift, so shift 0 and shift equal to its length
        // leave it whole, and every value in between splits it, e.g. with shift 3 its first three
        // characters end the first piece.
        for (std::size_t shift = 0; shift <= pattern.size(); ++shift) {
            std::string document = head;
            document.append(boundary - head.size() - shift, ' ');
            document.append(pattern);
            // Padding after the pattern keeps the document going well past the boundary.
            document.append(boundary / 2, ' ');
            document += "</Project>";
            const auto result = convert("s.vlproj", fixture::gzip(document));
            if (pattern.starts_with("KX")) {
                EXPECT_EQ(result.message, "contains_mask2") << shift;
            } else {
                ASSERT_EQ(result.status, ProcessStatus::fixed) << shift;
                EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(result.output_path)), downgraded(document));
                fs::remove(result.output_path);
            }
        }
    }
}

// A Project tag this far in is found only after the text before it was let
// go, so the copy is made by reading the input a second time.
std::string project_far_in() {
    // About three million characters of comments come before the tag, each holding a Version text
    // that must not count.
    std::string document = "<?xml version=\"1.0\"?>\n";
    while (document.size() < 3000000) document += "<!-- a long note before the project, Version=\"44\" -->\n";
    return document + "<Project Version=\"44\"><Track Version=\"44\"/></Project>\n";
}

TEST_F(Convert, ReadsAgainForAProjectTagFarIn) {
    const std::string document = project_far_in();
    ASSERT_EQ(convert("f.vlproj", fixture::gzip(document)).status, ProcessStatus::fixed);
    EXPECT_EQ(fixture::zlib_gunzip(fixture::read_file(dir_ / "f_fixed.vlproj")), downgraded(document));
}

// The input is replaced between the first read and the second; whether the new file is longer or
// shorter, the second read must fail with a checksum mismatch and leave no copy.
TEST_F(Convert, InputChangedBeforeTheSecondReadFailsAndLeavesNoCopy) {
    const std::string input = dir_ / "c.vlproj";
    const std::string changed[] = {
        fixture::gzip(project_far_in() + "<!-- edited -->"),  // sound, but another text
        fixture::gzip(project("44")),
    };
    for (const std::string& bytes : changed) {
        fixture::write_file(input, fixture::gzip(project_far_in()));
        // The copy's sink is made just before the second read begins.
        const auto result = vlproj::process_vlproj_file(messages, input, [&](vlproj::ByteSink& file) {
            fixture::write_file(input, bytes);
            // no_limit and no callback leave this sink passing every write through.
            return std::make_unique<FailingSink>(file, no_limit, nullptr);
        });
        EXPECT_EQ(result.message, decompress_failure("corrupt gzip stream does not have a matching checksum"));
        EXPECT_EQ(entries(dir_.path()), 1u);
    }
}

// The result is written as JSON with keys in a fixed order; output_path appears only for a fixed
// result, and backslashes, quotes, newlines and control bytes are escaped.
TEST(ProcessResultJson, KeysInOrderAndPathsEscaped) {
    using vlproj::ProcessResult;
    const std::pair<ProcessResult, std::string> cases[] = {
        {{ProcessStatus::fixed, "fixed: C:\\work\\a_fixed.vlproj", "C:\\work\\a_fixed.vlproj", {}},
         R"({"status":"fixed","message":"fixed: C:\\work\\a_fixed.vlproj","output_path":"C:\\work\\a_fixed.vlproj"})"},
        {{ProcessStatus::already_fixed, "already", "ignored", {}}, R"({"status":"already_fixed","message":"already"})"},
        {{ProcessStatus::error, "bad \"x\"\n\x01", "", {}}, R"({"status":"error","message":"bad \"x\"\n\u0001"})"},
    };
    for (const auto& [result, json] : cases) {
        EXPECT_EQ(vlproj::write_process_result(result), json);
        // Parsing the expected text gives back the original message, so the escaping loses
        // nothing.
        EXPECT_EQ(nlohmann::json::parse(json)["message"], result.message);
    }
}

}  // namespace
