// A component subscribes once for its whole life, its latest handler gets each notification,
// and the subscription ends when it goes away, even if it was still being made then.
import { describe, expect, it } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import type { UnlistenFn } from '../../shell/bridge';
import { useSubscription } from './use-subscription';

// A source of notifications whose subscriptions resolve when the test says so.
function fakeSource() {
  const source = {
    started: 0,
    ended: 0,
    notify: undefined as ((value: number) => void) | undefined,
    finish: undefined as (() => void) | undefined,
    start: (notify: (value: number) => void) => {
      source.started++;
      return new Promise<UnlistenFn>((resolve) => {
        source.finish = () => {
          source.notify = notify;
          resolve(() => {
            source.ended++;
            source.notify = undefined;
          });
        };
      });
    },
  };
  return source;
}

describe('useSubscription', () => {
  it('subscribes once and hands each notification to the handler of the latest render', async () => {
    const source = fakeSource();
    const seen: string[] = [];
    const { rerender, unmount } = renderHook(
      ({ name }) => useSubscription(source.start, (value) => seen.push(`${name} ${value}`)),
      { initialProps: { name: 'first' } },
    );
    await act(async () => source.finish!());
    source.notify!(1);
    rerender({ name: 'second' });
    rerender({ name: 'third' });
    source.notify!(2);
    expect(seen).toEqual(['first 1', 'third 2']);
    expect(source.started).toBe(1);
    unmount();
    expect(source.ended).toBe(1);
  });

  it('ends a subscription that resolves only after the component went away', async () => {
    const source = fakeSource();
    const { unmount } = renderHook(() => useSubscription(source.start, () => {}));
    unmount();
    expect(source.ended).toBe(0);
    await act(async () => source.finish!());
    expect(source.ended).toBe(1);
    expect(source.notify).toBeUndefined();
  });
});
