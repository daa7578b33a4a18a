/*
 * Splits an absolute address into lower-cased scheme, host, optional port and path: parse_url
 * screens the whole text and the scheme, cuts out authority and path, drops userinfo, then passes
 * the host to the bracketed IPv6 check or parse_host_name and the port text to parse_port, and any
 * nullopt from them rejects the address.
 */
#include "shell/url.hpp"

#include <charconv>

namespace shell {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f'); }
int hex_digit(char c) { return is_digit(c) ? c - '0' : ascii_lower(c) - 'a' + 10; }

// Letters, digits, "-", "." and "_" once the escapes are decoded; anything
// else (a stray "%", "@", ":", bytes beyond ASCII that a browser would map
// to other letters) fails.
std::optional<std::string> parse_host_name(std::string_view text) {
    std::string host;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Needs two hex digits after "%", so "%4" at the end or "%zz" fails; decoded bytes
            // then face the same test as literal ones, so "%2F" is rejected and "Ex%41mple"
            // becomes "example".
            if (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) return std::nullopt;
            c = static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        }
        if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '.' && c != '_') return std::nullopt;
        host.push_back(ascii_lower(c));
    }
    if (host.empty()) return std::nullopt;
    return host;
}

// "[...]" holding hex digits, ":" and the dots of an embedded IPv4 tail.
bool is_ipv6_literal(std::string_view text) {
    // "[::]" is the shortest form that can pass, and a colon is required inside, so "[1.2]" fails.
    if (text.size() < 4 || text.front() != '[' || text.back() != ']') return false;
    const std::string_view inside = text.substr(1, text.size() - 2);
    for (char c : inside)
        if (!is_hex(c) && c != ':' && c != '.') return false;
    return inside.find(':') != std::string_view::npos;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
    std::uint16_t value = 0;
    if (text.empty()) return std::nullopt;
    // Parsing straight into uint16_t makes 65536 an out-of-range error, and a sign or trailing
    // text like "80x" fails through from_chars or the end check.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_scheme(std::string_view text) {
    if (text.empty() || !is_alpha(text[0])) return false;
    for (char c : text)
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '\\') return std::nullopt;
    const auto colon = text.find(':');
    // The first colon ends the scheme, so "mailto:x" gets a scheme but then fails the "//" test.
    if (colon == std::string_view::npos || !is_scheme(text.substr(0, colon))) return std::nullopt;
    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);

    Url url;
    for (char c : text.substr(0, colon)) url.scheme.push_back(ascii_lower(c));
    const auto authority_end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authority_end);
    url.path = "/";
    if (authority_end != std::string_view::npos && rest[authority_end] == '/') {
        const std::string_view tail = rest.substr(authority_end);
        url.path = tail.substr(0, tail.find_first_of("?#"));
    }
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view host = authority;
    std::optional<std::string_view> port;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return std::nullopt;
        if (!after.empty()) port = after.substr(1);
        if (!is_ipv6_literal(host)) return std::nullopt;
        for (char c : host) url.host.push_back(ascii_lower(c));
    } else {
        // Everything after the first colon is port text, so "host:1:2" fails in parse_port.
        if (const auto port_colon = authority.find(':'); port_colon != std::string_view::npos) {
            host = authority.substr(0, port_colon);
            port = authority.substr(port_colon + 1);
        }
        auto name = parse_host_name(host);
        if (!name) return std::nullopt;
        url.host = std::move(*name);
    }
    // An empty port, as in "host:/", fails as well; with no colon the port stays nullopt.
    if (port) {
        url.port = parse_port(*port);
        if (!url.port) return std::nullopt;
    }
    return url;
}

}  // namespace shell
