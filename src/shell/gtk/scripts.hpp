#pragma once
// The page scripts the opener and dialog plug-ins inject at document start.

#include <string>
#include <string_view>

#include "shell/protocol.hpp"

namespace shell::gtk {

// Clicks on links that open outside the window go to the system's handler.
inline constexpr std::string_view opener_script = R"JS(
  const call = (cmd, args) => bridge()?.postMessage({ cmd, args });
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof Element && node.tagName === 'A');
    if (!link || !link.href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    const url = new URL(link.href, document.baseURI);
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    event.preventDefault();
    call('plugin:opener|open_url', { url: url.toString() })?.catch(() => {});
  }, true);
)JS";

// alert and confirm become native message boxes; both return promises of the
// parsed reply.
inline constexpr std::string_view dialog_script = R"JS(
  const call = (cmd, args) => bridge()?.postMessage({ cmd, args })?.then((reply) => JSON.parse(reply));
  window.alert = (message) => call('plugin:dialog|message', { message: String(message) });
  window.confirm = (message) => call('plugin:dialog|confirm', { message: String(message) });
)JS";

// A script's body run with `bridge()`, which finds the bridge's message
// handler when it is called.
inline std::string with_bridge(std::string_view body) {
    return "((bridge) => {" + std::string(body) + "})(() => window.webkit?.messageHandlers?.['" +
           std::string(bridge_name) + "']);";
}

}  // namespace shell::gtk
