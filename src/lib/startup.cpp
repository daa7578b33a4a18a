/*
 * Starts the process. The builder is assembled first, then the compiled-in context is built on a
 * thread of its own with a large stack and joined, and then the app is built on the platform
 * backend and its event loop runs. A failure before the loop is printed to the error stream and
 * ends the process with 101; otherwise the loop's code ends it, through _exit, so no destructors
 * run.
 */
#include "lib/startup.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "lib/commands.hpp"
#include "lib/context.hpp"
#include "lib/setup.hpp"
#include "support/platform.hpp"

namespace rollquill {
namespace {

constexpr int fatal_exit_code = 101;

// Ends the process at once: running command tasks are not waited for, and
// nothing of the start-up is torn down.
[[noreturn]] void end_process(int code) {
    // Flushed by hand because _exit skips the stdio buffers that exit would flush.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

[[noreturn]] void fatal(const std::string& report) {
    std::fprintf(stderr, "%s\n", report.c_str());
    end_process(fatal_exit_code);
}

void* context_thread_entry(void* body) {
    pthread_setname_np(pthread_self(), "context");
    // The function pointer arrives through pthread's void* argument. The context moves to the heap
    // so it can come back through the join result, where null means failure.
    std::optional<shell::Context> context = reinterpret_cast<ContextBody>(body)();
    return context ? new shell::Context(std::move(*context)) : nullptr;
}

}  // namespace

shell::Builder assemble_application() {
    shell::Builder builder;
    builder.plugin(shell::opener_plugin())
        .plugin(shell::dialog_plugin())
        .setup(setup_application)
        .invoke_handler(dispatch_command);
    return builder;
}

std::optional<shell::Context> context_thread_body() {
    try {
        return build_generated_context();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "thread 'context' failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "thread 'context' failed with an unknown error\n");
    }
    return std::nullopt;
}

std::variant<shell::Context, std::string> build_context_on_thread(ContextBody body, std::size_t stack) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // A failed stack-size request skips thread creation and reports the same text as a failed
    // create.
    int rc = pthread_attr_setstacksize(&attributes, stack);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attributes, context_thread_entry, reinterpret_cast<void*>(body));
    pthread_attr_destroy(&attributes);
    if (rc != 0) return "unable to create thread with 8MiB stack: " + support::os_error_text(rc);

    void* result = nullptr;
    pthread_join(thread, &result);
    if (!result) return std::string("the compiled-in application context failed during its creation");
    auto* context = static_cast<shell::Context*>(result);
    // After the join this side alone owns the heap context, so it is moved out and freed here.
    shell::Context moved = std::move(*context);
    delete context;
    return moved;
}

void run_application() {
    shell::Builder builder = assemble_application();
    auto context = build_context_on_thread();
    if (auto* report = std::get_if<std::string>(&context)) fatal(*report);

    auto built = builder.build(std::get<shell::Context>(std::move(context)), shell::make_platform_backend());
    if (auto* error = std::get_if<std::string>(&built)) fatal("error while running the application: " + *error);

    // The app is never torn down: the process ends from the event loop's end.
    shell::App& app = *std::get<std::unique_ptr<shell::App>>(built).release();
    end_process(app.run());
}

void main_entry() { run_application(); }

}  // namespace rollquill
