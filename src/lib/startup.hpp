#pragma once
// The life of the process: assembling the application, building the
// compiled-in context on its own thread, and running the event loop.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "shell/app.hpp"

namespace rollquill {

// The context is large and built by deep generated code: its thread gets 8 MiB.
inline constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

// The application as handed to the shell: the opener plug-in, the dialog
// plug-in, the setup step and the command router, in this order.
shell::Builder assemble_application();

// Builds the compiled-in context on a thread of its own with an 8 MiB stack
// and waits for it. Returns the context; "unable to create thread with 8MiB
// stack: <system error>" when the thread cannot be made; or, when the build
// failed, the line that says so (the thread has reported the failure itself).
std::variant<shell::Context, std::string> build_context_on_thread();

// The body of the context thread: the context, or nullopt after reporting
// the failure on the error stream.
std::optional<shell::Context> context_thread_body();

// Runs the application to its end and ends the process: 0 after Quit or the
// last window's close, 101 after any fatal start-up failure (reported on the
// error stream). Never returns.
[[noreturn]] void run_application();

// The program's entry after the language run time's start-up.
[[noreturn]] void main_entry();

}  // namespace rollquill
