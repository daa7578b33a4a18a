#pragma once
// Absolute "scheme://authority/path" addresses, read as a browser's URL
// parser reads them, so that a check on scheme and host sees the host the
// page was really loaded from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct Url {
    std::string scheme;  // lower case
    std::string host;    // lower case, escapes decoded; "[...]" for IPv6; a trailing dot kept
    std::optional<std::uint16_t> port;
    std::string path;  // "/" at least; without query and fragment
    friend bool operator==(const Url&, const Url&) = default;
};

// The address with its userinfo (everything up to the last "@" of the
// authority) dropped and its port split off. nullopt for anything else: no
// "//" authority, an empty host, a host with bytes other than letters,
// digits, "-", "." and "_" once decoded, a malformed IPv6 literal, a port
// that is not a number up to 65535, and a backslash, space or control byte
// anywhere (browsers read those in ways that differ by scheme).
std::optional<Url> parse_url(std::string_view text);

}  // namespace shell
