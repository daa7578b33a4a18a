// Page side of the native bridge: commands with JSON replies and native events.
// The wire format is described in PROTOCOL.md beside this file.

import { BRIDGE_NAME, CALLBACKS_GLOBAL, MAIN_WINDOW_LABEL } from './protocol';

export type EventTarget = { kind: 'Any' } | { kind: 'Window'; label: string };

export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

type Callback = (event: ShellEvent<unknown>) => void;

interface MessageHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
    [CALLBACKS_GLOBAL]?: Record<number, Callback | undefined>;
  }
}

// A refusal arrives as an Error whose message is the refusal as JSON text.
function unwrapRefusal(error: unknown): unknown {
  if (!(error instanceof Error)) return error;
  try {
    return JSON.parse(error.message);
  } catch {
    return error.message;
  }
}

/** Calls a native command; resolves with its JSON reply, rejects with the refusal. */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.[BRIDGE_NAME];
  if (!handler) throw new Error('The native bridge is not available');
  try {
    return (await handler.postMessage({ cmd, args })) as T;
  } catch (error) {
    throw unwrapRefusal(error);
  }
}

let nextCallbackId = 1;

function registerCallback(callback: Callback): number {
  const registry = (window[CALLBACKS_GLOBAL] ??= {});
  const id = nextCallbackId++;
  registry[id] = callback;
  return id;
}

function unregisterCallback(id: number): void {
  const registry = window[CALLBACKS_GLOBAL];
  if (registry) delete registry[id];
}

export type UnlistenFn = () => void;

/** Subscribes to a native event; resolves with the function that ends the subscription. */
export async function listen<T>(
  event: string,
  handler: (event: ShellEvent<T>) => void,
  target: EventTarget = { kind: 'Any' },
): Promise<UnlistenFn> {
  const callbackId = registerCallback(handler as Callback);
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', { event, target, handler: callbackId });
  } catch (error) {
    unregisterCallback(callbackId);
    throw error;
  }
  return () => {
    unregisterCallback(callbackId);
    invoke('plugin:event|unlisten', { event, eventId }).catch(() => {});
  };
}

/**
 * Runs `subscribe` now and returns a cleanup that ends the subscription even when it
 * resolves after the cleanup was asked for (as in a React effect).
 */
export function subscribe(start: () => Promise<UnlistenFn>): () => void {
  let stopped = false;
  let stop: UnlistenFn | undefined;
  start().then(
    (unlisten) => {
      if (stopped) unlisten();
      else stop = unlisten;
    },
    () => {},
  );
  return () => {
    stopped = true;
    stop?.();
  };
}

export interface Position {
  x: number;
  y: number;
}

export type DragNotification =
  | { type: 'enter'; paths: string[]; position: Position }
  | { type: 'over'; position: Position }
  | { type: 'drop'; paths?: string[]; position: Position }
  | { type: 'leave' };

/** Subscribes to the window's four native drag notifications. */
export async function onDragDropEvent(
  handler: (notification: DragNotification) => void,
): Promise<UnlistenFn> {
  const target: EventTarget = { kind: 'Window', label: MAIN_WINDOW_LABEL };
  type Payload = { paths?: string[]; position?: Position } | null;
  const kinds = ['enter', 'over', 'drop', 'leave'] as const;
  const unlistens: UnlistenFn[] = [];
  try {
    for (const type of kinds) {
      unlistens.push(
        await listen<Payload>(
          `drag-${type}`,
          ({ payload }) => handler({ type, ...(payload ?? {}) } as DragNotification),
          target,
        ),
      );
    }
  } catch (error) {
    unlistens.forEach((unlisten) => unlisten());
    throw error;
  }
  return () => unlistens.forEach((unlisten) => unlisten());
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** The native file-open dialog: null when cancelled, else the chosen path or paths. */
export function openDialog(options: {
  filters: DialogFilter[];
  multiple: boolean;
}): Promise<string | string[] | null> {
  return invoke('plugin:dialog|open', { options });
}

/** Shows the given files selected in the file manager. */
export function revealItemsInDir(paths: string[]): Promise<void> {
  return invoke('plugin:opener|reveal_item_in_dir', { paths });
}
