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

// The body of the context thread: the context, or nullopt after reporting
// the failure on the error stream.
std::optional<shell::Context> context_thread_body();

using ContextBody = std::optional<shell::Context> (*)();

// Runs `body` on a thread of its own named "context", with a stack of `stack`
// bytes, and waits for it. Returns the context; "unable to create thread with
// 8MiB stack: <system error>" when the thread cannot be made; or, when the
// body failed, the line that says so (the body has reported the failure).
std::variant<shell::Context, std::string> build_context_on_thread(ContextBody body = context_thread_body,
                                                                  std::size_t stack = context_thread_stack);

// Runs the application to its end and ends the process: 0 after Quit or the
// last window's close, 101 after any fatal start-up failure (reported on the
// error stream). Never returns.
[[noreturn]] void run_application();

// The program's entry after the language run time's start-up.
[[noreturn]] void main_entry();

}  // namespace rollquill
