#pragma once
// The compiled-in application context of Rollquill.

#include <string_view>

#include "rollquill_version.h"
#include "shell/context.hpp"

namespace rollquill {

inline constexpr std::string_view product_title = "Velmora 12 Rollquill";
inline constexpr std::string_view app_version = ROLLQUILL_VERSION_TEXT;
inline constexpr std::string_view app_identifier = "com.torvane.rollquill";
inline constexpr std::string_view main_window_label = "main";

// Builds the context from constants only: no file, environment variable or
// registry value is read. Throws std::logic_error if a built-in address or
// version does not parse (they always do).
shell::Context build_generated_context();

// Generated at build time: the embedded page (dist/) and the page access
// rules that the main window's grant resolves to.
const shell::AssetTable& page_assets();
shell::AccessData generated_access_data();

}  // namespace rollquill
