/*
 * Serves the web view's custom scheme from a C++ handler. register_page_scheme hands WebKit a heap
 * copy of the handler, which the destroy notify frees, and marks the scheme secure and
 * CORS-enabled. For each request, serve_request asks the handler for a response by path. It wraps
 * the body in a memory stream and finishes with status 200, the content type, and optional CSP
 * headers.
 */
#include "shell/gtk/scheme.hpp"

#include <libsoup/soup.h>

namespace shell::gtk {
namespace {

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
    // The SchemeHandler allocated in register_page_scheme; it lives as long as the scheme's
    // registration.
    const auto& handler = *static_cast<SchemeHandler*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A null path becomes the empty string, so the handler always receives a string.
    SchemeResponse answer = handler(path ? path : "");

    const gsize size = answer.body.size();
    // g_bytes_new copies the body, so the stream does not depend on `answer` after this function
    // returns.
    GBytes* bytes = g_bytes_new(answer.body.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);

    // The length is the exact byte count of the body.
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    // The status is fixed here; the handler decides only the body, content type and CSP.
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    // The page may read response.headers; WebKit does not fill them from the content type.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
    // A CSP header is sent only when the handler set one.
    if (answer.csp) soup_message_headers_replace(headers, "Content-Security-Policy", answer.csp->c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // The request holds the response once finished, so our reference is dropped.
    g_object_unref(response);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const char* scheme, SchemeHandler handler) {
    webkit_web_context_register_uri_scheme(
        context, scheme, serve_request, new SchemeHandler(std::move(handler)),
        [](gpointer data) { delete static_cast<SchemeHandler*>(data); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace shell::gtk
