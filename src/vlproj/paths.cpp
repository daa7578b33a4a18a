#include "vlproj/paths.hpp"

#include "support/utf8.hpp"

namespace vlproj {

namespace {

bool is_separator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::windows && c == '\\');
}

bool is_drive_prefix(std::string_view path, PathStyle style) {
    if (style != PathStyle::windows || path.size() < 2 || path[1] != ':') return false;
    const char letter = path[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

// Where a path's components begin, and how its last one stands.
struct Layout {
    std::size_t prefix = 0;       // a drive such as "C:"
    bool root = false;            // a separator right after the prefix
    bool leading_dot = false;     // a "." first component of a relative path
    std::size_t before_body = 0;  // bytes before the first name component
};

Layout layout_of(std::string_view path, PathStyle style) {
    Layout layout;
    if (is_drive_prefix(path, style)) layout.prefix = 2;
    std::size_t at = layout.prefix;
    if (at < path.size() && is_separator(path[at], style)) {
        layout.root = true;
        ++at;
    } else if (at < path.size() && path[at] == '.' &&
               (at + 1 == path.size() || is_separator(path[at + 1], style))) {
        layout.leading_dot = true;
        ++at;
    }
    layout.before_body = at;
    return layout;
}

// The last component of the body that is neither empty nor "."; its bounds
// are [begin, end), and found is false when the body holds none.
struct LastComponent {
    bool found = false;
    std::size_t begin = 0;
    std::size_t end = 0;
};

LastComponent last_component(std::string_view path, const Layout& layout, PathStyle style) {
    std::size_t end = path.size();
    while (end > layout.before_body) {
        std::size_t begin = end;
        while (begin > layout.before_body && !is_separator(path[begin - 1], style)) --begin;
        const std::string_view name = path.substr(begin, end - begin);
        if (!name.empty() && name != ".") return {true, begin, end};
        end = begin > layout.before_body ? begin - 1 : begin;
    }
    return {};
}

// `path` cut at `end`, without the separators and "." components that then
// trail it (never cutting into the prefix, root or leading ".").
std::string_view trim_trailing(std::string_view path, std::size_t end, const Layout& layout,
                               PathStyle style) {
    for (;;) {
        while (end > layout.before_body && is_separator(path[end - 1], style)) --end;
        if (end > layout.before_body && path[end - 1] == '.' &&
            (end - 1 == layout.before_body || is_separator(path[end - 2], style))) {
            --end;
            continue;
        }
        return path.substr(0, end);
    }
}

}  // namespace

std::optional<std::string_view> file_name(std::string_view path, PathStyle style) {
    const Layout layout = layout_of(path, style);
    const LastComponent last = last_component(path, layout, style);
    if (!last.found) return std::nullopt;
    const std::string_view name = path.substr(last.begin, last.end - last.begin);
    if (name == "..") return std::nullopt;
    return name;
}

std::optional<std::string_view> extension(std::string_view path, PathStyle style) {
    const auto name = file_name(path, style);
    if (!name) return std::nullopt;
    const std::size_t dot = name->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name->substr(dot + 1);
}

std::optional<std::string_view> stem(std::string_view path, PathStyle style) {
    const auto name = file_name(path, style);
    if (!name) return std::nullopt;
    const std::size_t dot = name->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name->substr(0, dot);
}

std::optional<std::string_view> folder_part(std::string_view path, PathStyle style) {
    const Layout layout = layout_of(path, style);
    const LastComponent last = last_component(path, layout, style);
    if (last.found) return trim_trailing(path, last.begin, layout, style);
    // Only a "." remains to remove; a root or drive has no folder part.
    if (layout.leading_dot) return path.substr(0, layout.prefix);
    return std::nullopt;
}

std::string join_path(std::string_view folder, std::string_view name, PathStyle style) {
    std::string joined(folder);
    const bool bare_drive = is_drive_prefix(folder, style) && folder.size() == 2;
    if (!folder.empty() && !is_separator(folder.back(), style) && !bare_drive)
        joined.push_back(style == PathStyle::windows ? '\\' : '/');
    joined.append(name);
    return joined;
}

std::optional<std::string> stem_text(std::optional<std::string_view> stem) {
    if (!stem || !support::is_valid_utf8(*stem)) return std::nullopt;
    return std::string(*stem);
}

std::string path_text(std::string_view path) { return support::lossy_utf8(path); }

}  // namespace vlproj
