/*
 * Parses a dotted version text into a Version. The text must have exactly three parts, and each
 * part must be a plain decimal number with no leading zero that fits in an unsigned.
 */
#include "shell/context.hpp"

#include <charconv>

namespace shell {

namespace {

template <class T>
std::optional<T> parse_number(std::string_view text) {
    T value{};
    // A leading zero is refused except for a lone "0", so "0" parses but "01" and "" do not.
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    Version version;
    unsigned* parts[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = text.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
        auto number = parse_number<unsigned>(text.substr(0, dot));
        if (!number) return std::nullopt;
        *parts[i] = *number;
        text = i < 2 ? text.substr(dot + 1) : std::string_view{};
    }
    return version;
}

}  // namespace shell
