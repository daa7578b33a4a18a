// The catalogue loader on any file: a full catalogue, or one of its two
// failure texts (a read failure only for text that is not UTF-8), never a
// crash; a loaded catalogue's page texts are valid JSON.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "gzip_fixture.hpp"
#include "vlproj/messages.hpp"
#include "support/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto file = fuzz::scratch_dir() / "messages.toml";
    fixture::write_file(file, bytes);

    const auto loaded = vlproj::load_messages_from(file);
    if (const auto* messages = std::get_if<vlproj::Messages>(&loaded)) {
        fuzz::check(support::is_valid_utf8(bytes), "a catalogue only from UTF-8");
        const auto ui = nlohmann::json::parse(vlproj::write_ui_messages(messages->ui), nullptr, false);
        fuzz::check(ui.is_object() && ui.size() == 19, "the page texts as one JSON object");
        return 0;
    }
    const std::string& text = std::get<std::string>(loaded);
    if (!support::is_valid_utf8(bytes)) {
        fuzz::check(text == "CRITICAL ERROR: Failed to read messages.toml: stream did not contain valid UTF-8",
                    "the read failure for text that is not UTF-8", text);
        return 0;
    }
    fuzz::check(text.starts_with("CRITICAL ERROR: Failed to parse messages.toml: ") &&
                    text.ends_with("\n. Check TOML syntax."),
                "the parse failure's frame", text);
    fuzz::check(support::is_valid_utf8(text), "the failure text is UTF-8", text);
    return 0;
}
