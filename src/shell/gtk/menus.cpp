/*
 * Builds a GTK menu bar from a MenuBar description, and parses accelerator text into a key and a
 * modifier mask. Every item gets an ItemData holding the shared choice handler and its own id, so
 * activating any item calls the one on_choice with that item's id. The handler lives as long as
 * any item still holds it. The bar is returned with its own reference, and a bad accelerator drops
 * the partly built bar and returns a Failure.
 */
#include "shell/gtk/menus.hpp"

#include <memory>

namespace shell::gtk {
namespace {

using ChoiceHandler = std::function<void(const std::string&)>;

// Created per item, and deleted by the closure's destroy notify.
struct ItemData {
    std::shared_ptr<ChoiceHandler> on_choice;
    std::string id;
};

std::optional<GdkModifierType> modifier_named(const std::string& name) {
    // All six names map to the Control mask.
    if (name == "CmdOrCtrl" || name == "CommandOrControl" || name == "Ctrl" || name == "Control" ||
        name == "Cmd" || name == "Command")
        return GDK_CONTROL_MASK;
    if (name == "Shift") return GDK_SHIFT_MASK;
    if (name == "Alt" || name == "Option") return GDK_MOD1_MASK;
    if (name == "Super" || name == "Meta") return GDK_SUPER_MASK;
    return std::nullopt;
}

}  // namespace

// Example: "CmdOrCtrl+Shift+S" gives Control|Shift with key "s". A trailing "+", an empty part as
// in "Ctrl++", or an unknown modifier all give nullopt. A repeated modifier is simply OR-ed in
// again.
std::optional<Accelerator> parse_accelerator(const std::string& text) {
    Accelerator result{0, GdkModifierType(0)};
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        // npos as the length takes the rest of the text as the key name.
        const std::string part = text.substr(start, plus == std::string::npos ? plus : plus - start);
        if (plus == std::string::npos) {
            if (part.empty()) return std::nullopt;
            std::string name = part;
            // A single character is lowercased, so "S" names the same key as "s"; longer names
            // such as "F5" pass unchanged.
            if (name.size() == 1) name[0] = static_cast<char>(g_ascii_tolower(name[0]));
            result.key = gdk_keyval_from_name(name.c_str());
            // Unknown key names come back as VoidSymbol or 0.
            if (result.key == GDK_KEY_VoidSymbol || result.key == 0) return std::nullopt;
            return result;
        }
        const auto modifier = modifier_named(part);
        if (!modifier) return std::nullopt;
        result.modifiers = GdkModifierType(result.modifiers | *modifier);
        start = plus + 1;
    }
}

Result<GtkWidget*> build_menu_bar(const MenuBar& menus, GtkAccelGroup* accelerators,
                                  std::function<void(const std::string& id)> on_choice) {
    auto handler = std::make_shared<ChoiceHandler>(std::move(on_choice));
    GtkWidget* bar = gtk_menu_bar_new();
    // The sunk reference belongs to the caller, and the unref on failure frees the partly built
    // bar.
    g_object_ref_sink(bar);
    for (const Submenu& submenu : menus.submenus) {
        GtkWidget* menu = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
        for (const MenuEntry& entry : submenu.entries) {
            // Any entry that is not a MenuItem becomes a separator.
            const auto* choice = std::get_if<MenuItem>(&entry);
            if (!choice) {
                gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
                continue;
            }
            GtkWidget* item = gtk_menu_item_new_with_label(choice->text.c_str());
            if (const std::string text = choice->accelerator.value_or(""); !text.empty()) {
                const auto accelerator = parse_accelerator(text);
                if (!accelerator) {
                    g_object_unref(bar);
                    return Failure{"unknown accelerator \"" + text + "\""};
                }
                // GTK_ACCEL_VISIBLE shows the shortcut next to the item's label.
                gtk_widget_add_accelerator(item, "activate", accelerators, accelerator->key,
                                           accelerator->modifiers, GTK_ACCEL_VISIBLE);
            }
            g_signal_connect_data(
                item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                    auto* item = static_cast<ItemData*>(data);
                    (*item->on_choice)(item->id);
                }),
                new ItemData{handler, choice->id},
                [](gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }, GConnectFlags{});
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        }
        GtkWidget* top = gtk_menu_item_new_with_label(submenu.text.c_str());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    }
    // The whole tree is shown here, so the caller only has to pack the bar.
    gtk_widget_show_all(bar);
    return bar;
}

}  // namespace shell::gtk
