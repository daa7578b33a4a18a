#pragma once
// Page access rules: which of the shell's service commands a page may call.
// The check is a pure function over constant data.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/page_call.hpp"

namespace shell {

// Where an entry applies: our own pages, or remote pages whose address
// matches `url_pattern`.
struct ExecutionContext {
    enum class Kind { local, remote };
    Kind kind = Kind::local;
    std::string url_pattern;
};

// One way in which a command is granted (or denied).
struct CommandEntry {
    ExecutionContext context;
    std::vector<std::string> windows;   // glob patterns over window labels
    std::vector<std::string> webviews;  // glob patterns over web view labels
    std::optional<std::size_t> scope;   // key into AccessData::command_scopes
};

struct ScopeValues {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

// The shell's permission catalogue: per service, every permission with the
// commands it allows or denies, the named sets, and the default set.
struct Permission {
    std::string identifier;  // "allow-open", "deny-open", "allow-default-urls"
    std::vector<std::string> allow;
    std::vector<std::string> deny;
    std::vector<nlohmann::json> scope_allow;  // scope-only permissions carry these
};

struct PermissionSet {
    std::string identifier;
    std::vector<std::string> permissions;  // permission or set identifiers of the service
};

struct ServicePermissions {
    std::string service;  // "core" holds only sets over the core services
    std::vector<Permission> permissions;
    std::vector<PermissionSet> sets;
    std::vector<std::string> default_set;
};

using CommandTable = std::map<std::string, std::vector<CommandEntry>, std::less<>>;

struct AccessData {
    CommandTable allowed;  // full name "plugin:<service>|<command>" -> entries
    CommandTable denied;
    std::map<std::size_t, ScopeValues> command_scopes;
    std::map<std::string, ScopeValues, std::less<>> global_scopes;  // by service
    bool app_commands_subject = false;  // the program's own commands are never checked
    std::vector<ServicePermissions> catalogue;
};

// A "plugin:" name split at its first "|"; no "|" leaves the command empty.
struct PluginName {
    std::string_view service;
    std::string_view command;
};
// nullopt when `name` does not begin with the exact bytes "plugin:".
std::optional<PluginName> split_plugin_name(std::string_view name);

// Whole-text glob match, case-sensitive, "*" standing for any run of
// characters ("/" included).
bool glob_match(std::string_view pattern, std::string_view text);

// The entries of the allowed table that fit the call; empty when the name is
// denied, unknown, or no entry fits the origin and the labels.
std::vector<const CommandEntry*> check_access(const AccessData& access, std::string_view name,
                                              std::string_view window, std::string_view webview,
                                              const Origin& origin);

// Whether a call with these fitting entries goes on to its service. The
// channel fetch command is spared only for want of a fitting entry: denied or
// unlisted, it is refused like any other name.
bool is_admitted(const AccessData& access, std::string_view name,
                 const std::vector<const CommandEntry*>& entries);

// "Command <name> not allowed by ACL".
std::string acl_refusal(std::string_view name);

// The addresses under which the shell serves its own pages.
struct PageAddresses {
    std::string scheme;                           // "shell" (or "http" on Windows)
    std::string host;                             // "localhost" (or "shell.localhost")
    std::string base;                             // base address for pages, e.g. "shell://localhost/"
    std::vector<std::string> registered_schemes;  // the shell's own schemes, e.g. {"shell"}
};

// The page at `url` is local when its scheme and host are the page address's,
// it lies below `base`, or its host is "<registered scheme>.localhost".
Origin origin_of(std::string_view url, const PageAddresses& addresses);

// Whether `url` lies below `base`: the same scheme, host and port, and a path
// that begins with the base's path. The window navigates only there.
bool is_below_base(std::string_view url, const PageAddresses& addresses);

// The opener's URL scope: nullopt when `url` may be opened (by the system's
// default handler: naming a program is refused), else
// "Not allowed to open url <url>".
std::optional<std::string> check_open_url(const ScopeValues* scope, std::string_view url,
                                          const std::optional<std::string>& program);

}  // namespace shell
