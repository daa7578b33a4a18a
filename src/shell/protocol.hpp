#pragma once
// Names that the page's side of the bridge spells too (page/src/shell/protocol.ts);
// a test checks that both sides agree.

namespace shell {

// The page's script message handler: window.webkit.messageHandlers.<bridge_name>.
inline constexpr char bridge_name[] = "rollquill";
// The page's global object from callback id to callback, which events call.
inline constexpr char callbacks_global[] = "__rollquill_callbacks";

}  // namespace shell
