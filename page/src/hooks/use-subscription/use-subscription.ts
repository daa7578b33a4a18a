import { useEffect, useRef } from 'react';
import { subscribe, type UnlistenFn } from '../../shell/bridge';

/**
 * Subscribes through `start` once, for as long as the component lives, and hands every
 * notification to the latest `handler`, so a handler that reads state stays current
 * without a new subscription on each render.
 */
export function useSubscription<T>(
  start: (notify: (value: T) => void) => Promise<UnlistenFn>,
  handler: (value: T) => void,
): void {
  const latest = useRef(handler);
  useEffect(() => {
    latest.current = handler;
  });
  const begin = useRef(start);
  useEffect(() => subscribe(() => begin.current((value) => latest.current(value))), []);
}
