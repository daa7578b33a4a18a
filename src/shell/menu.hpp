#pragma once
// The native menu bar as plain data; the backend turns it into widgets.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace shell {

struct MenuItem {
    std::string id;
    std::string text;
    std::optional<std::string> accelerator;  // "CmdOrCtrl+O"
    bool enabled = true;
};

// The shell's predefined separator: no id, no text.
struct MenuSeparator {};

using MenuEntry = std::variant<MenuItem, MenuSeparator>;

struct Submenu {
    std::string text;
    std::vector<MenuEntry> entries;
};

struct MenuBar {
    std::vector<Submenu> submenus;
};

struct MenuEvent {
    std::string id;
};

}  // namespace shell
