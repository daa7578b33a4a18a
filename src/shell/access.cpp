/*
 * Decides whether a page may call a service command. The name is split, checked against the denied
 * table, and then each allowed entry is kept when its execution context fits the page origin and a
 * window or webview glob matches. Origins come from page URLs compared against the shell's own
 * addresses. The opener's URL scope is checked separately, with deny entries outranking allow
 * entries.
 */
#include "shell/access.hpp"

#include "shell/url.hpp"
#include "support/utf8.hpp"

namespace shell {

std::optional<PluginName> split_plugin_name(std::string_view name) {
    if (!name.starts_with(plugin_prefix)) return std::nullopt;
    std::string_view rest = name.substr(plugin_prefix.size());
    const auto bar = rest.find('|');
    // For example "plugin:opener|open" gives service "opener" and command "open"; "plugin:opener"
    // gives an empty command.
    if (bar == std::string_view::npos) return PluginName{rest, {}};
    return PluginName{rest.substr(0, bar), rest.substr(bar + 1)};
}

bool glob_match(std::string_view pattern, std::string_view text) {
    // Greedy matching with one backtrack point: the last "*" seen.
    std::size_t p = 0, t = 0;
    // star is the index of the last '*' seen and resume the text position it currently absorbs up
    // to; npos means no star yet.
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // On a mismatch after a star, the star absorbs one more character and the pattern
            // restarts just after it: for "a*c" on "abbc" the star grows past each b until c
            // aligns.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

namespace {

bool context_fits(const ExecutionContext& context, const Origin& origin) {
    // Local entries fit only local origins; remote entries need a remote origin whose URL matches,
    // so a local page never satisfies a remote entry.
    if (context.kind == ExecutionContext::Kind::local) return origin.is_local();
    return !origin.is_local() && glob_match(context.url_pattern, origin.url);
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
    for (const std::string& pattern : patterns)
        if (glob_match(pattern, label)) return true;
    return false;
}

}  // namespace

std::vector<const CommandEntry*> check_access(const AccessData& access, std::string_view name,
                                              std::string_view window, std::string_view webview,
                                              const Origin& origin) {
    std::vector<const CommandEntry*> fitting;
    if (!split_plugin_name(name)) return fitting;
    // A denial outranks any allowed entry under the same name.
    if (access.denied.contains(name)) return fitting;
    const auto allowed = access.allowed.find(name);
    if (allowed == access.allowed.end()) return fitting;
    for (const CommandEntry& entry : allowed->second) {
        if (!context_fits(entry.context, origin)) continue;
        // An entry fits when its webview labels or its window labels match; an entry with both
        // lists empty never fits.
        if (any_matches(entry.webviews, webview) || any_matches(entry.windows, window))
            fitting.push_back(&entry);
    }
    return fitting;
}

bool is_admitted(const AccessData& access, std::string_view name,
                 const std::vector<const CommandEntry*>& entries) {
    if (!entries.empty()) return true;
    // With no fitting entry only the channel fetch command still passes, and only when it is
    // listed as allowed and not denied, whatever its entries say about labels or origin.
    return name == channel_fetch_command && !access.denied.contains(name) && access.allowed.contains(name);
}

std::string acl_refusal(std::string_view name) {
    return "Command " + std::string(name) + " not allowed by ACL";
}

namespace {

bool is_below(const Url& page, std::string_view base_url) {
    const auto base = parse_url(base_url);
    if (!base) return false;
    if (page.scheme != base->scheme || page.host != base->host || page.port != base->port) return false;
    const std::string_view path = page.path, base_path = base->path;
    if (!path.starts_with(base_path)) return false;
    // Base "/app" admits "/app" and "/app/x" but not "/apple"; a base ending in '/' admits any
    // path with that prefix.
    return base_path.ends_with('/') || path.size() == base_path.size() || path[base_path.size()] == '/';
}

}  // namespace

bool is_below_base(std::string_view url, const PageAddresses& addresses) {
    const auto page = parse_url(url);
    return page && is_below(*page, addresses.base);
}

Origin origin_of(std::string_view url, const PageAddresses& addresses) {
    const auto page = parse_url(url);
    if (!page) return Origin::remote(std::string(url));
    if (page->scheme == support::ascii_lower(addresses.scheme) && page->host == support::ascii_lower(addresses.host))
        return Origin::local();
    if (is_below(*page, addresses.base)) return Origin::local();
    // Pages served as "http://<scheme>.localhost": only on the loopback name,
    // so that a remote host whose first label happens to match stays remote.
    for (const std::string& registered : addresses.registered_schemes)
        if (page->host == support::ascii_lower(registered) + ".localhost") return Origin::local();
    return Origin::remote(std::string(url));
}

namespace {

bool url_entry_fits(const nlohmann::json& entry, std::string_view url,
                    const std::optional<std::string>& program) {
    if (!entry.is_object()) return false;
    const auto pattern = entry.find("url");
    if (pattern == entry.end() || !pattern->is_string()) return false;
    if (!glob_match(pattern->get_ref<const std::string&>(), url)) return false;
    // With no program named, the URL pattern alone decides; a named program also needs an equal
    // "app" string in the entry.
    if (!program) return true;
    const auto app = entry.find("app");
    return app != entry.end() && app->is_string() && app->get_ref<const std::string&>() == *program;
}

}  // namespace

std::optional<std::string> check_open_url(const ScopeValues* scope, std::string_view url,
                                          const std::optional<std::string>& program) {
    bool allowed = false;
    if (scope) {
        for (const nlohmann::json& entry : scope->deny)
            if (url_entry_fits(entry, url, std::nullopt)) return "Not allowed to open url " + std::string(url);
        for (const nlohmann::json& entry : scope->allow)
            if (url_entry_fits(entry, url, program)) allowed = true;
    }
    // A null scope, or no fitting allow entry, refuses.
    if (allowed) return std::nullopt;
    return "Not allowed to open url " + std::string(url);
}

}  // namespace shell
