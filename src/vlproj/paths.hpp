#pragma once
// Path rules for the project file and its converted copy, as pure functions
// over path texts. Windows style separates with "\" and "/" and knows drive
// prefixes such as "C:"; POSIX style separates with "/" only.

#include <optional>
#include <string>
#include <string_view>

namespace vlproj {

enum class PathStyle { windows, posix };

#ifdef _WIN32
inline constexpr PathStyle native_path_style = PathStyle::windows;
#else
inline constexpr PathStyle native_path_style = PathStyle::posix;
#endif

// The last component of `path` when it is a name: none when the path ends in
// "..", or is only a root, a drive or ".". Trailing separators and "."
// components do not count.
std::optional<std::string_view> file_name(std::string_view path, PathStyle style);

// The text after the last "." of the file name; none when the name has no
// ".", when its only "." is its first character, or when there is no name.
std::optional<std::string_view> extension(std::string_view path, PathStyle style);

// The file name without its extension and the extension's dot.
std::optional<std::string_view> stem(std::string_view path, PathStyle style);

// The path without its last component (empty for a bare file name, meaning
// the current folder); none when the path has no component to remove.
std::optional<std::string_view> folder_part(std::string_view path, PathStyle style);

// `folder` and `name` joined: a separator ("\" or "/") goes between them
// unless the folder is empty, already ends in a separator, or is a bare
// drive such as "C:".
std::string join_path(std::string_view folder, std::string_view name, PathStyle style);

// The stem as text, or none when it is absent or not valid UTF-8.
std::optional<std::string> stem_text(std::optional<std::string_view> stem);

// A path written out as text for people: each byte that is not part of valid
// UTF-8 shown as U+FFFD, the way GLib shows such file names.
std::string path_text(std::string_view path);

}  // namespace vlproj
