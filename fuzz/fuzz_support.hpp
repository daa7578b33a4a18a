#pragma once
// What the fuzz targets share: the installed catalogue, a scratch folder of
// their own, and a failure that prints what went wrong before it aborts.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "vlproj/messages.hpp"

namespace fuzz {

// Reports a broken property; libFuzzer then writes the input as a crash file.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
    std::fprintf(stderr, "property broken: %.*s\n%.*s\n", int(what.size()), what.data(),
                 int(detail.size()), detail.data());
    std::abort();
}

inline void check(bool ok, std::string_view what, std::string_view detail = {}) {
    if (!ok) fail(what, detail);
}

// The catalogue the program ships, loaded once.
inline const vlproj::Messages& catalogue() {
    static const vlproj::Messages messages = [] {
        auto loaded = vlproj::load_messages_from(std::filesystem::path(ROLLQUILL_SOURCE_DIR) /
                                                 "resources" / "messages.toml");
        if (auto* error = std::get_if<std::string>(&loaded)) fail("the catalogue loads", *error);
        return std::get<vlproj::Messages>(loaded);
    }();
    return messages;
}

// A folder for this process alone, in the build folder, made on first use
// and removed at a normal exit (libFuzzer's own end leaves it behind).
inline const std::filesystem::path& scratch_dir() {
    static const std::filesystem::path dir = [] {
        auto path = std::filesystem::path(ROLLQUILL_FUZZ_SCRATCH) / std::to_string(::getpid());
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_dir(), ignored);
        });
        return path;
    }();
    return dir;
}

}  // namespace fuzz
