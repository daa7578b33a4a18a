#pragma once
// Serving the page from a custom URI scheme of the web view.

#include <functional>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

namespace shell::gtk {

struct SchemeResponse {
    std::string body;
    std::string content_type;
    std::optional<std::string> csp;  // a Content-Security-Policy header, when set
};

// Answers one request by its URI path (without query or fragment, still
// percent-encoded). Runs on the main thread.
using SchemeHandler = std::function<SchemeResponse(const std::string& path)>;

// Registers `scheme` on `context`; call once per context, before the first load.
// The scheme is marked secure and CORS-enabled, never local: a local scheme
// refuses the page's crossorigin module script.
void register_page_scheme(WebKitWebContext* context, const char* scheme, SchemeHandler handler);

}  // namespace shell::gtk
