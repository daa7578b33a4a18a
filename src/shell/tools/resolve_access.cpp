// Build step: resolves a grant against the shell's permission catalogue and
// writes a C++ source whose function returns the resulting access data (the
// allowed and denied tables, the scopes) together with the catalogue.
//
//   resolve_access <catalogue.json> <grant.json> <output.cpp> <qualified function name>
//
// Exits 0 after writing the output, 1 with a message on the error stream when
// an input cannot be read or parsed or the grant names an unknown permission.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

json read_json(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    try {
        return json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

std::string dashed(std::string text) {
    for (char& c : text)
        if (c == '_') c = '-';
    return text;
}

struct Permission {
    std::vector<std::string> allow, deny;
    json scope;  // {"allow": [...], "deny": [...]} or null
};

struct Service {
    bool core = false;
    std::map<std::string, Permission> permissions;
    std::map<std::string, std::vector<std::string>> sets;
};

struct Catalogue {
    std::map<std::string, std::vector<std::string>> core_sets;
    std::map<std::string, Service> services;
};

Catalogue load_catalogue(const json& data) {
    Catalogue catalogue;
    for (const auto& [name, members] : data.at("core").at("sets").items())
        catalogue.core_sets[name] = members.get<std::vector<std::string>>();
    for (const auto& [name, entry] : data.at("services").items()) {
        Service service;
        service.core = entry.value("core", false);
        for (const std::string& command : entry.at("commands").get<std::vector<std::string>>()) {
            service.permissions["allow-" + dashed(command)].allow.push_back(command);
            service.permissions["deny-" + dashed(command)].deny.push_back(command);
        }
        if (entry.contains("permissions"))
            for (const auto& [id, p] : entry.at("permissions").items()) {
                Permission& permission = service.permissions[id];
                permission.allow = p.value("allow", std::vector<std::string>{});
                permission.deny = p.value("deny", std::vector<std::string>{});
                permission.scope = p.value("scope", json());
            }
        for (const auto& [id, members] : entry.at("sets").items())
            service.sets[id] = members.get<std::vector<std::string>>();
        catalogue.services[name] = std::move(service);
    }
    return catalogue;
}

struct Resolved {
    std::set<std::string> allowed, denied;  // full names
    std::map<std::string, std::vector<json>> global_allow, global_deny;
};

class Resolver {
public:
    explicit Resolver(const Catalogue& catalogue) : catalogue_(catalogue) {}

    // "core:default", "core:<service>:<id>" or "<service>:<id>".
    void grant(const std::string& reference) {
        const auto first = reference.find(':');
        if (first == std::string::npos) throw std::runtime_error("unknown permission " + reference);
        const std::string head = reference.substr(0, first), rest = reference.substr(first + 1);
        if (head == "core" && rest.find(':') == std::string::npos) {
            const auto set = catalogue_.core_sets.find(rest);
            if (set == catalogue_.core_sets.end()) throw std::runtime_error("unknown permission " + reference);
            for (const std::string& member : set->second) grant(member);
            return;
        }
        const bool core = head == "core";
        const std::string service = core ? rest.substr(0, rest.find(':')) : head;
        const std::string id = core ? rest.substr(rest.find(':') + 1) : rest;
        const auto found = catalogue_.services.find(service);
        if (found == catalogue_.services.end() || found->second.core != core)
            throw std::runtime_error("unknown permission " + reference);
        grant_in(service, found->second, id, reference);
    }

    Resolved result;

private:
    void grant_in(const std::string& name, const Service& service, const std::string& id,
                  const std::string& reference) {
        if (const auto set = service.sets.find(id); set != service.sets.end()) {
            for (const std::string& member : set->second) grant_in(name, service, member, reference);
            return;
        }
        const auto permission = service.permissions.find(id);
        if (permission == service.permissions.end())
            throw std::runtime_error("unknown permission " + id + " in " + reference);
        const Permission& p = permission->second;
        for (const std::string& command : p.allow) result.allowed.insert("plugin:" + name + "|" + command);
        for (const std::string& command : p.deny) result.denied.insert("plugin:" + name + "|" + command);
        if (!p.scope.is_null()) {
            if (!p.allow.empty() || !p.deny.empty())
                throw std::runtime_error("command scopes are not supported: " + id);
            for (const json& value : p.scope.value("allow", json::array())) result.global_allow[name].push_back(value);
            for (const json& value : p.scope.value("deny", json::array())) result.global_deny[name].push_back(value);
        }
    }

    const Catalogue& catalogue_;
};

std::string literal(const json& value) { return json(value.dump()).dump(); }
std::string literal(const std::string& text) { return json(text).dump(); }

std::string list(const std::vector<std::string>& texts) {
    std::string out = "{";
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + literal(texts[i]);
    return out + "}";
}

std::string generate(const Catalogue& catalogue, const json& grant, const Resolved& resolved,
                     const std::string& function) {
    std::ostringstream out;
    out << "// Generated by resolve_access from the permission catalogue and the grant "
        << literal(grant.value("identifier", std::string())) << ". Do not edit.\n"
        << "#include \"shell/access.hpp\"\n\n";
    const auto colons = function.rfind("::");
    const std::string space = colons == std::string::npos ? "" : function.substr(0, colons);
    const std::string name = colons == std::string::npos ? function : function.substr(colons + 2);
    if (!space.empty()) out << "namespace " << space << " {\n\n";
    out << "shell::AccessData " << name << "() {\n"
        << "    using shell::CommandEntry;\n    using shell::ExecutionContext;\n"
        << "    shell::AccessData data;\n"
        << "    const std::vector<std::string> windows = "
        << list(grant.value("windows", std::vector<std::string>{})) << ";\n"
        << "    const std::vector<std::string> webviews = "
        << list(grant.value("webviews", std::vector<std::string>{})) << ";\n"
        << "    std::vector<CommandEntry> entries;\n";
    if (grant.value("local", true))
        out << "    entries.push_back({{ExecutionContext::Kind::local, {}}, windows, webviews, std::nullopt});\n";
    for (const std::string& url : grant.value("remote", std::vector<std::string>{}))
        out << "    entries.push_back({{ExecutionContext::Kind::remote, " << literal(url)
            << "}, windows, webviews, std::nullopt});\n";
    for (const std::string& command : resolved.allowed)
        out << "    data.allowed.emplace(" << literal(command) << ", entries);\n";
    for (const std::string& command : resolved.denied)
        out << "    data.denied.emplace(" << literal(command) << ", entries);\n";
    std::set<std::string> scoped;
    for (const auto& [service, values] : resolved.global_allow) scoped.insert(service);
    for (const auto& [service, values] : resolved.global_deny) scoped.insert(service);
    for (const std::string& service : scoped) {
        out << "    {\n        shell::ScopeValues& scope = data.global_scopes[" << literal(service) << "];\n";
        if (auto it = resolved.global_allow.find(service); it != resolved.global_allow.end())
            for (const json& value : it->second)
                out << "        scope.allow.push_back(nlohmann::json::parse(" << literal(value) << "));\n";
        if (auto it = resolved.global_deny.find(service); it != resolved.global_deny.end())
            for (const json& value : it->second)
                out << "        scope.deny.push_back(nlohmann::json::parse(" << literal(value) << "));\n";
        out << "    }\n";
    }
    out << "    data.app_commands_subject = false;\n\n"
        << "    // The catalogue itself, as the shell knows it.\n"
        << "    auto& catalogue = data.catalogue;\n";
    {
        out << "    catalogue.push_back({\"core\", {}, {}, {}});\n";
        for (const auto& [set, members] : catalogue.core_sets) {
            out << "    catalogue.back().sets.push_back({" << literal(set) << ", " << list(members) << "});\n";
            if (set == "default") out << "    catalogue.back().default_set = " << list(members) << ";\n";
        }
    }
    for (const auto& [service_name, service] : catalogue.services) {
        out << "    catalogue.push_back({" << literal(service_name) << ", {}, {}, {}});\n";
        for (const auto& [id, p] : service.permissions) {
            out << "    catalogue.back().permissions.push_back({" << literal(id) << ", " << list(p.allow)
                << ", " << list(p.deny) << ", {}});\n";
            if (!p.scope.is_null())
                for (const json& value : p.scope.value("allow", json::array()))
                    out << "    catalogue.back().permissions.back().scope_allow.push_back(nlohmann::json::parse("
                        << literal(value) << "));\n";
        }
        for (const auto& [set, members] : service.sets) {
            out << "    catalogue.back().sets.push_back({" << literal(set) << ", " << list(members) << "});\n";
            if (set == "default") out << "    catalogue.back().default_set = " << list(members) << ";\n";
        }
    }
    out << "    return data;\n}\n";
    if (!space.empty()) out << "\n}  // namespace " << space << "\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: resolve_access <catalogue.json> <grant.json> <output.cpp> <function>\n";
        return 1;
    }
    try {
        const Catalogue catalogue = load_catalogue(read_json(argv[1]));
        const json grant = read_json(argv[2]);
        Resolver resolver(catalogue);
        for (const std::string& reference : grant.at("permissions").get<std::vector<std::string>>())
            resolver.grant(reference);
        const std::string text = generate(catalogue, grant, resolver.result, argv[4]);
        const std::string partial = std::string(argv[3]) + ".part";
        {
            std::ofstream out(partial, std::ios::trunc);
            out << text;
            if (!out.flush()) throw std::runtime_error("cannot write " + partial);
        }
        std::filesystem::rename(partial, argv[3]);
    } catch (const std::exception& e) {
        std::cerr << "resolve_access: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
