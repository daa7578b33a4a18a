// A stand-in for the native side, installed into the page before its script runs.
// It speaks the bridge protocol: calls through the `rollquill` message handler with JSON
// text replies, events
// by calling `window.__rollquill_callbacks[id]` as the native side does.

export interface FakeCall {
  cmd: string;
  args: Record<string, unknown>;
  settled: boolean;
}

export interface FakeBridge {
  calls: FakeCall[];
  /** Replies given at once, by command name; commands without one stay pending. */
  auto: Record<string, unknown>;
  /** Refusals given at once, by command name. */
  refuse: Record<string, unknown>;
  resolve(index: number, value: unknown): void;
  reject(index: number, refusal: unknown): void;
  emit(event: string, payload: unknown): number;
  listeners(): Array<{ event: string; target: unknown; handler: number; eventId: number }>;
}

declare global {
  interface Window {
    __fake: FakeBridge;
  }
}

export function installFakeBridge(config: { auto: Record<string, unknown>; refuse: Record<string, unknown> }) {
  const pending = new Map<number, { resolve(value: unknown): void; reject(error: Error): void }>();
  let nextEventId = 100;
  const listeners: Array<{ event: string; target: unknown; handler: number; eventId: number }> = [];
  const calls: FakeCall[] = [];

  const fake: FakeBridge = {
    calls,
    auto: config.auto,
    refuse: config.refuse,
    resolve(index, value) {
      calls[index].settled = true;
      pending.get(index)!.resolve(JSON.stringify(value));
    },
    reject(index, refusal) {
      calls[index].settled = true;
      pending.get(index)!.reject(new Error(JSON.stringify(refusal)));
    },
    emit(event, payload) {
      let delivered = 0;
      for (const listener of listeners.filter((l) => l.event === event)) {
        const callbacks = (window as unknown as { __rollquill_callbacks?: Record<number, (e: unknown) => void> })
          .__rollquill_callbacks;
        const callback = callbacks?.[listener.handler];
        if (callback) {
          callback({ event, id: listener.eventId, payload });
          delivered++;
        }
      }
      return delivered;
    },
    listeners: () => listeners.slice(),
  };

  const postMessage = (message: { cmd: string; args: Record<string, unknown> }) => {
    const index = calls.length;
    const call: FakeCall = { cmd: message.cmd, args: message.args, settled: false };
    calls.push(call);
    if (message.cmd === 'plugin:event|listen') {
      const args = message.args as { event: string; target: unknown; handler: number };
      const eventId = nextEventId++;
      listeners.push({ event: args.event, target: args.target, handler: args.handler, eventId });
      call.settled = true;
      return Promise.resolve(JSON.stringify(eventId));
    }
    if (message.cmd === 'plugin:event|unlisten') {
      const args = message.args as { event: string; eventId: number };
      const at = listeners.findIndex((l) => l.event === args.event && l.eventId === args.eventId);
      if (at >= 0) listeners.splice(at, 1);
      call.settled = true;
      return Promise.resolve('null');
    }
    if (message.cmd in fake.refuse) {
      call.settled = true;
      return Promise.reject(new Error(JSON.stringify(fake.refuse[message.cmd])));
    }
    if (message.cmd in fake.auto) {
      call.settled = true;
      return Promise.resolve(JSON.stringify(fake.auto[message.cmd]));
    }
    return new Promise((resolve, reject) => pending.set(index, { resolve, reject }));
  };

  (window as unknown as { webkit: unknown }).webkit = { messageHandlers: { rollquill: { postMessage } } };
  window.__fake = fake;
}
