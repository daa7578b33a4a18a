#pragma once
// The system error codes that tests expect, for the platform being built.

namespace system_codes {

#ifdef _WIN32
inline constexpr int not_found = 2;    // ERROR_FILE_NOT_FOUND
inline constexpr int folder_not_found = 3;  // ERROR_PATH_NOT_FOUND: a folder on the way missing
inline constexpr int exists = 80;      // ERROR_FILE_EXISTS
inline constexpr int is_folder = 5;    // ERROR_ACCESS_DENIED: a folder opened as a file
inline constexpr int disk_full = 112;  // ERROR_DISK_FULL
#else
inline constexpr int not_found = 2;   // ENOENT
inline constexpr int folder_not_found = 2;  // ENOENT
inline constexpr int exists = 17;     // EEXIST
inline constexpr int is_folder = 21;  // EISDIR
inline constexpr int disk_full = 28;  // ENOSPC
#endif

}  // namespace system_codes
