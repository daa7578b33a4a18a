#include "lib/commands.hpp"

#include <exception>
#include <stdexcept>
#include <string_view>

#include "shell/call_args.hpp"
#include "support/utf8.hpp"
#include "vlproj/vlproj.hpp"

namespace rollquill {

namespace {

constexpr std::string_view get_ui_messages_name = "get_ui_messages";
constexpr std::string_view process_vlproj_file_name = "process_vlproj_file";

const vlproj::Messages& messages_of(shell::App& app) {
    // The setup step stores the catalogue before the page can call.
    const auto* messages = app.try_state<vlproj::Messages>();
    if (!messages) throw std::logic_error("the message catalogue is not loaded");
    return *messages;
}

// Runs `body` and answers the call with its JSON, or refuses with the text of
// whatever it threw: nothing escapes into the worker thread.
template <class Body>
void run_task(shell::PageCall& call, Body body) {
    try {
        call.responder.reply(body());
    } catch (const std::exception& e) {
        call.responder.refuse(e.what());
    } catch (...) {
        call.responder.refuse("command failed");
    }
}

void run_get_ui_messages(shell::App& app, shell::PageCall call) {
    run_task(call, [&] { return get_ui_messages(app); });
}

void run_process_vlproj_file(shell::App& app, shell::PageCall call) {
    std::string file_path;
    try {
        file_path = call.args.at("filePath").get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        // The argument-error text ends with the JSON reader's message.
        call.responder.refuse(shell::invalid_args("filePath", process_vlproj_file_name, e.what()));
        return;
    }
    run_task(call, [&] { return process_vlproj_file(app, file_path); });
}

}  // namespace

std::string get_ui_messages(shell::App& app) {
    return vlproj::write_ui_messages(messages_of(app).ui);
}

std::string process_vlproj_file(shell::App& app, const std::string& file_path) {
    // Paths travel to and from the page with their stray bytes escaped.
    vlproj::ProcessResult result =
        vlproj::process_vlproj_file(messages_of(app), support::unescape_path_bytes(file_path));
    if (result.status == vlproj::ProcessStatus::fixed) result.output_path = support::escape_path_bytes(result.written_path);
    return vlproj::write_process_result(result);
}

bool dispatch_command(shell::App& app, shell::PageCall call) {
    void (*task)(shell::App&, shell::PageCall) = nullptr;
    if (call.name == get_ui_messages_name) task = run_get_ui_messages;
    else if (call.name == process_vlproj_file_name) task = run_process_vlproj_file;
    else return false;
    // The call moves whole into the task; the spawn is not waited for.
    app.runtime().spawn([&app, task, call = std::move(call)]() mutable { task(app, std::move(call)); });
    return true;
}

}  // namespace rollquill
