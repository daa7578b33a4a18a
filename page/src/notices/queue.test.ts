// Notices close by themselves after max(timeout, 5 s) unless they carry an action or no
// timeout, and every countdown waits while the pointer or the focus is on the notices.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EXIT_MS, NoticeQueue, autoCloseDelay, type NoticeRequest } from './queue';

const standing = (queue: NoticeQueue) => queue.getSnapshot().filter((n) => !n.exiting).map((n) => n.text);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('autoCloseDelay', () => {
  const run = () => {};
  it.each<[string, NoticeRequest, number | undefined]>([
    ['3000 ms stays 5000 ms', { variant: 'negative', text: '', timeout: 3000 }, 5000],
    ['4000 ms stays 5000 ms', { variant: 'info', text: '', timeout: 4000 }, 5000],
    ['5000 ms stays 5000 ms', { variant: 'negative', text: '', timeout: 5000 }, 5000],
    ['6000 ms stays 6000 ms', { variant: 'info', text: '', timeout: 6000 }, 6000],
    ['an action keeps it open', { variant: 'positive', text: '', timeout: 6000, action: { label: 'x', run } }, undefined],
    ['no timeout keeps it open', { variant: 'negative', text: '' }, undefined],
  ])('%s', (_name, request, expected) => {
    expect(autoCloseDelay(request)).toBe(expected);
  });
});

describe('NoticeQueue', () => {
  it('closes a notice after the larger of its timeout and 5000 ms, then removes it', () => {
    const queue = new NoticeQueue();
    queue.add({ variant: 'negative', text: 'short', timeout: 3000 });
    queue.add({ variant: 'info', text: 'long', timeout: 6000 });
    vi.advanceTimersByTime(4999);
    expect(standing(queue)).toEqual(['short', 'long']);
    vi.advanceTimersByTime(1);
    expect(standing(queue)).toEqual(['long']);
    expect(queue.getSnapshot().map((n) => n.text)).toEqual(['short', 'long']);
    vi.advanceTimersByTime(EXIT_MS);
    expect(queue.getSnapshot().map((n) => n.text)).toEqual(['long']);
    vi.advanceTimersByTime(6000 - 5000 - EXIT_MS - 1);
    expect(standing(queue)).toEqual(['long']);
    vi.advanceTimersByTime(1);
    expect(standing(queue)).toEqual([]);
  });

  it('never closes a notice with an action or without a timeout by itself', () => {
    const queue = new NoticeQueue();
    const run = vi.fn();
    queue.add({ variant: 'positive', text: 'fixed', timeout: 6000, action: { label: 'Show', run } });
    queue.add({ variant: 'negative', text: 'error' });
    vi.advanceTimersByTime(60 * 60 * 1000);
    expect(standing(queue)).toEqual(['fixed', 'error']);
  });

  it('pauses every countdown while paused and resumes with the time left', () => {
    const queue = new NoticeQueue();
    queue.add({ variant: 'info', text: 'a', timeout: 5000 });
    vi.advanceTimersByTime(2000);
    queue.add({ variant: 'info', text: 'b', timeout: 6000 });
    vi.advanceTimersByTime(1000);
    queue.setHovered(true);
    vi.advanceTimersByTime(60000);
    expect(standing(queue)).toEqual(['a', 'b']);
    // Focus keeps the pause when the pointer leaves.
    queue.setFocused(true);
    queue.setHovered(false);
    vi.advanceTimersByTime(60000);
    expect(standing(queue)).toEqual(['a', 'b']);
    queue.setFocused(false);
    vi.advanceTimersByTime(1999);
    expect(standing(queue)).toEqual(['a', 'b']);
    vi.advanceTimersByTime(1);
    expect(standing(queue)).toEqual(['b']);
    vi.advanceTimersByTime(5000 - 2000 - 1);
    expect(standing(queue)).toEqual(['b']);
    vi.advanceTimersByTime(1);
    expect(standing(queue)).toEqual([]);
  });

  it('starts the countdown of a notice raised while paused only when the pause ends', () => {
    const queue = new NoticeQueue();
    queue.setHovered(true);
    queue.add({ variant: 'info', text: 'a', timeout: 5000 });
    vi.advanceTimersByTime(10000);
    queue.setHovered(false);
    vi.advanceTimersByTime(4999);
    expect(standing(queue)).toEqual(['a']);
    vi.advanceTimersByTime(1);
    expect(standing(queue)).toEqual([]);
  });

  it('slides the newest notice out and fades the others', () => {
    const queue = new NoticeQueue();
    const a = queue.add({ variant: 'info', text: 'a' });
    const b = queue.add({ variant: 'info', text: 'b' });
    queue.close(a);
    queue.close(b);
    expect(queue.getSnapshot().map((n) => n.exiting)).toEqual(['fade', 'slide']);
  });
});
