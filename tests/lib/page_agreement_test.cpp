// The page and the native side carry the same version and spell the bridge's
// names and the window label alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "lib/context.hpp"
#include "shell/protocol.hpp"

namespace {

// Reads files of the page project under page/ in the source tree, in binary mode, and checks them
// against native constants. The version in package.json must equal rollquill::app_version. The
// exported single-quoted string constants in protocol.ts must equal the bridge name, the callbacks
// global and the main window label. A file that cannot be opened reads as empty text, so the
// checks on it then fail.
std::string page_file(const char* name) {
    std::ifstream in(std::filesystem::path(ROLLQUILL_SOURCE_DIR) / "page" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PageAgreement, PackageVersionIsTheProgramsVersion) {
    const auto package = nlohmann::json::parse(page_file("package.json"));
    EXPECT_EQ(package.at("version").get<std::string>(), rollquill::app_version);
}

TEST(PageAgreement, ProtocolNamesAreSpelledAlike) {
    const std::string source = page_file("src/shell/protocol.ts");
    std::map<std::string, std::string> names;
    // Captures the name and value of each one-line export with a single-quoted string value; other
    // declarations are skipped.
    const std::regex constant(R"(export const (\w+) = '([^']*)';)");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), constant); it != std::sregex_iterator(); ++it)
        names[(*it)[1]] = (*it)[2];
    const std::map<std::string, std::string> expected{
        {"BRIDGE_NAME", shell::bridge_name},
        {"CALLBACKS_GLOBAL", shell::callbacks_global},
        {"MAIN_WINDOW_LABEL", std::string(rollquill::main_window_label)},
    };
    // Whole-map equality: the page must export exactly these three names with these values, and no
    // others.
    EXPECT_EQ(names, expected);
}

}  // namespace
