// A batch converts its files one at a time and sums itself up in the right notices.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UIMessages } from '../../messages';
import type { NoticeRequest } from '../../notices/queue';
import { MESSAGES } from '../../../tests/messages';
import { batchNotices, displayPath, fileName, processFiles, type ProcessResult } from './batch';

const messages: UIMessages = MESSAGES;

const fixed = (name: string): ProcessResult => ({
  status: 'fixed',
  message: 'Converted copy written',
  output_path: `/p/${name}_fixed.vlproj`,
});
const already: ProcessResult = { status: 'already_fixed', message: 'Already readable' };
const error = (message: string): ProcessResult => ({ status: 'error', message });

const shape = (request: NoticeRequest) => ({
  variant: request.variant,
  text: request.text,
  timeout: request.timeout,
  action: request.action?.label,
});

describe('batchNotices', () => {
  it.each<[string, ProcessResult[], ReturnType<typeof shape>, string[]]>([
    [
      'one fixed file names the copy and offers to reveal it',
      [fixed('a')],
      { variant: 'positive', text: 'a_fixed.vlproj: Converted copy written', timeout: 6000, action: 'Show in folder' },
      [],
    ],
    ['one file that needs nothing', [already], { variant: 'info', text: 'Already readable', timeout: 4000, action: undefined }, []],
    ['one failed file', [error('Broken')], { variant: 'negative', text: 'Broken', timeout: 4000, action: undefined }, []],
    [
      'two fixed and one error',
      [fixed('a'), error('Broken'), fixed('b')],
      { variant: 'positive', text: '3 files processed: 2 converted, 1 error', timeout: 6000, action: 'Show in folder' },
      ['Broken'],
    ],
    [
      'two already fixed',
      [already, already],
      { variant: 'info', text: '2 files processed: 2 already readable', timeout: 6000, action: undefined },
      [],
    ],
    [
      'two errors, in batch order',
      [error('First'), error('Second')],
      { variant: 'negative', text: '2 files processed: 2 errors', timeout: 6000, action: undefined },
      ['First', 'Second'],
    ],
    [
      'every kind of outcome',
      [already, fixed('a'), error('E')],
      {
        variant: 'positive',
        text: '3 files processed: 1 converted, 1 already readable, 1 error',
        timeout: 6000,
        action: 'Show in folder',
      },
      ['E'],
    ],
    [
      'already fixed and errors',
      [already, error('E')],
      { variant: 'negative', text: '2 files processed: 1 already readable, 1 error', timeout: 6000, action: undefined },
      ['E'],
    ],
    ['an empty batch', [], { variant: 'info', text: '0 files processed', timeout: 6000, action: undefined }, []],
  ])('%s', (_name, results, notice, errorTexts) => {
    const summary = batchNotices(results, messages, () => {});
    expect(shape(summary.notice)).toEqual(notice);
    expect(summary.errors.map(shape)).toEqual(
      errorTexts.map((text) => ({ variant: 'negative', text, timeout: undefined, action: undefined })),
    );
  });

  it('reveals the fixed paths in batch order, as often as asked', () => {
    const reveal = vi.fn();
    const { notice } = batchNotices([fixed('a'), error('x'), fixed('b')], messages, reveal);
    notice.action!.run();
    notice.action!.run();
    expect(reveal.mock.calls).toEqual([
      [['/p/a_fixed.vlproj', '/p/b_fixed.vlproj'], false],
      [['/p/a_fixed.vlproj', '/p/b_fixed.vlproj'], false],
    ]);
    const single = batchNotices([fixed('c')], messages, reveal);
    single.notice.action!.run();
    expect(reveal).toHaveBeenLastCalledWith(['/p/c_fixed.vlproj'], true);
  });

  it('puts a total placeholder of the details text in as written', () => {
    const odd = { ...messages, toast_fixed_count: '{count} of {total}' };
    expect(batchNotices([fixed('a'), fixed('b')], odd, () => {}).notice.text).toBe('2 files processed: 2 of {total}');
  });
});

describe('fileName', () => {
  it.each([
    ['/home/u/a_fixed.vlproj', 'a_fixed.vlproj'],
    ['C:\\Users\\u\\b_fixed.vlproj', 'b_fixed.vlproj'],
    ['C:\\mixed/dir\\c.vlproj', 'c.vlproj'],
    ['/dir\\sub/d.vlproj', 'd.vlproj'],
    ['plain.vlproj', 'plain.vlproj'],
    ['/ends/with/', '/ends/with/'],
  ])('%s -> %s', (path, name) => {
    expect(fileName(path)).toBe(name);
  });
});

describe('displayPath', () => {
  it.each([
    ['/d\u0000\u00ff/n\u0000\u00e2\u0000\u0082.vlproj', '/d\ufffd/n\ufffd\ufffd.vlproj'],
    ['/tmp/\u00e9t\u00e9 \u65e5.vlproj', '/tmp/\u00e9t\u00e9 \u65e5.vlproj'],
    ['/a\u0000b', '/a\u0000b'],
  ])('%j -> %j', (path, shown) => {
    expect(displayPath(path)).toBe(shown);
  });

  it('shows an escaped name in the notice and reveals the path as it came', () => {
    const reveal = vi.fn();
    const outputPath = '/d\u0000\u00ff/n\u0000\u00ff_fixed.vlproj';
    const { notice } = batchNotices([{ status: 'fixed', message: 'Converted', output_path: outputPath }], messages, reveal);
    expect(notice.text).toBe('n\ufffd_fixed.vlproj: Converted');
    notice.action?.run();
    expect(reveal).toHaveBeenCalledWith([outputPath], true);
  });
});

describe('processFiles', () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it('sends one call at a time, turns a refused call into an error, then reports and resets', async () => {
    const events: string[] = [];
    const pending: Array<{ path: string; settle(ok: boolean): void }> = [];
    const notices: NoticeRequest[] = [];
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    const done = processFiles(['/p/a.vlproj', '/p/b.vlproj'], {
      convert: (path) =>
        new Promise<ProcessResult>((resolve, reject) => {
          events.push(`call ${path}`);
          pending.push({
            path,
            settle: (ok) => (ok ? resolve(fixed('a')) : reject('Command process_vlproj_file refused')),
          });
        }),
      onStart: (total) => events.push(`start ${total}`),
      onProgress: (processed) => events.push(`progress ${processed}`),
      onEnd: () => events.push('end'),
      notify: (request) => notices.push(request),
      reveal: () => {},
      messages,
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(events).toEqual(['start 2', 'call /p/a.vlproj']);
    pending[0].settle(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(events).toEqual(['start 2', 'call /p/a.vlproj', 'progress 1', 'call /p/b.vlproj']);
    expect(consoleError).toHaveBeenCalledWith('Unexpected error processing file:', 'Command process_vlproj_file refused');
    pending[1].settle(true);
    await done;
    expect(events.slice(-2)).toEqual(['progress 2', 'end']);
    expect(notices.map((n) => n.text)).toEqual(['2 files processed: 1 converted, 1 error']);
    await vi.advanceTimersByTimeAsync(99);
    expect(notices).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(notices.map(shape)[1]).toEqual({
      variant: 'negative',
      text: 'Command process_vlproj_file refused',
      timeout: undefined,
      action: undefined,
    });
    consoleError.mockRestore();
  });
});
