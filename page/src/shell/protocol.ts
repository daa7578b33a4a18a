// Names that the native side spells too (src/shell/protocol.hpp and the
// window label in src/lib/context.hpp); a native test checks that both sides agree.
export const BRIDGE_NAME = 'rollquill';
export const CALLBACKS_GLOBAL = '__rollquill_callbacks';
export const MAIN_WINDOW_LABEL = 'main';
