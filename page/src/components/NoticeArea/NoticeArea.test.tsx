// A notice area pauses the countdowns while the pointer or the focus is on it, runs a
// notice's action without closing it, and lets the keyboard in at the newest notice.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { MantineProvider } from '@mantine/core';
import { EXIT_MS, NoticeQueue } from '../../notices/queue';
import { NoticeArea, newestNoticeControl } from './NoticeArea';

const standing = (queue: NoticeQueue) => queue.getSnapshot().filter((n) => !n.exiting).map((n) => n.text);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('NoticeArea', () => {
  const renderArea = (queue: NoticeQueue) =>
    render(
      <MantineProvider>
        <NoticeArea queue={queue} />
      </MantineProvider>,
    );

  it('pauses while the pointer is over a notice and while the focus is inside', () => {
    const queue = new NoticeQueue();
    renderArea(queue);
    act(() => void queue.add({ variant: 'info', text: 'first', timeout: 5000 }));
    act(() => void queue.add({ variant: 'info', text: 'second', timeout: 5000 }));
    const first = screen.getByText('first').closest('[data-variant]')!;
    act(() => void vi.advanceTimersByTime(1000));
    fireEvent.mouseEnter(first);
    act(() => void vi.advanceTimersByTime(20000));
    fireEvent.mouseLeave(first);
    const closeButtons = screen.getAllByRole('button', { name: 'Close' });
    act(() => closeButtons[1].focus());
    act(() => void vi.advanceTimersByTime(20000));
    expect(screen.getByText('second')).toBeTruthy();
    act(() => closeButtons[1].blur());
    act(() => void vi.advanceTimersByTime(3999));
    expect(standing(queue)).toEqual(['first', 'second']);
    act(() => void vi.advanceTimersByTime(1 + EXIT_MS));
    expect(screen.queryByText('first')).toBeNull();
    expect(screen.queryByText('second')).toBeNull();
  });

  it('runs the action and keeps the notice open, and closes it by its close button', () => {
    const queue = new NoticeQueue();
    const run = vi.fn();
    renderArea(queue);
    act(() => void queue.add({ variant: 'positive', text: 'done', timeout: 6000, action: { label: 'Show', run } }));
    fireEvent.click(screen.getByRole('button', { name: 'Show' }));
    fireEvent.click(screen.getByRole('button', { name: 'Show' }));
    expect(run).toHaveBeenCalledTimes(2);
    expect(standing(queue)).toEqual(['done']);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    act(() => void vi.advanceTimersByTime(EXIT_MS));
    expect(screen.queryByText('done')).toBeNull();
  });

  it('lets the keyboard in at the newest notice that is not on its way out', () => {
    const queue = new NoticeQueue();
    const { container } = renderArea(queue);
    const area = container.ownerDocument.querySelector<HTMLElement>('section[aria-label="Notifications"]')!;
    expect(newestNoticeControl(area)).toBeNull();
    act(() => void queue.add({ variant: 'info', text: 'older' }));
    let newer = 0;
    act(() => void (newer = queue.add({ variant: 'positive', text: 'newer', action: { label: 'Show', run: () => {} } })));
    expect(newestNoticeControl(area)?.textContent).toBe('Show');
    act(() => queue.close(newer));
    const entry = newestNoticeControl(area)!;
    expect(entry.getAttribute('aria-label')).toBe('Close');
    expect(entry.closest('[data-notice]')?.textContent).toContain('older');
  });
});
