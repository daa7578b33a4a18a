// Drops, the file dialog and batches as the user sees them: views, progress, notices,
// the calls made to the native side, and the console lines.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { answer, callsOf, computedStyle, emit, expectCall, launchBrowser, notices, openPage } from './harness';
import { MESSAGES } from '../messages';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

const at = { x: 40, y: 40 };
const view = (page: Page) => page.getByTestId('drop-zone').getAttribute('data-view');
const progress = (page: Page) =>
  page.evaluate(() => {
    const line = document.querySelector('[data-testid="file-progress"]')?.textContent ?? null;
    const circle = document.querySelector('[data-testid="drop-zone"] [role="progressbar"]');
    return { line, label: circle?.getAttribute('aria-label'), value: circle?.getAttribute('aria-valuenow') };
  });
// From the bottom of the part above the circle to the circle's top: it has no margin of its own.
const circleGap = (page: Page) =>
  page.evaluate(() => {
    const circle = document.querySelector('[data-testid="drop-zone"] [role="progressbar"]')!;
    return circle.getBoundingClientRect().top - circle.previousElementSibling!.getBoundingClientRect().bottom;
  });
// As shown once the 0.3 s transition is over: polled.
const zoneLook = (page: Page) =>
  page.getByTestId('drop-zone').evaluate((zone) => {
    const style = getComputedStyle(zone);
    return [style.backgroundColor, style.border, style.boxShadow, style.transform].join(' | ');
  });
const fixedReply = (name: string) => ({
  status: 'fixed',
  message: 'Converted copy written',
  output_path: `/home/u/${name}_fixed.vlproj`,
});

async function ready(options?: Parameters<typeof openPage>[1]) {
  const opened = await openPage(browser, options);
  await opened.page.getByRole('button', { name: MESSAGES.button_select_files }).waitFor();
  await expect.poll(async () => (await callsOf(opened.page, 'plugin:event|listen')).length).toBe(6);
  return opened;
}

/**
 * Records, in page milliseconds, when each notice text first appeared and when each
 * timer was set and fired.
 */
async function watchNotices(page: Page) {
  await page.evaluate(() => {
    const w = window as unknown as { __seen: Record<string, number>; __timers: Array<{ ms: number; fired?: number }> };
    w.__seen = {};
    w.__timers = [];
    const setTimer = window.setTimeout.bind(window);
    window.setTimeout = ((run: () => void, ms?: number) => {
      const timer: { ms: number; fired?: number } = { ms: ms ?? 0 };
      w.__timers.push(timer);
      return setTimer(() => {
        timer.fired = performance.now();
        run();
      }, ms);
    }) as typeof window.setTimeout;
    new MutationObserver(() => {
      for (const item of document.querySelectorAll('[data-notice]')) {
        const text = item.querySelector('[class*="message"]')?.textContent ?? '';
        w.__seen[text] ??= performance.now();
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
  return () =>
    page.evaluate(() => {
      const w = window as unknown as { __seen: Record<string, number>; __timers: Array<{ ms: number; fired?: number }> };
      return { seen: w.__seen, timers: w.__timers };
    });
}

describe('subscriptions', () => {
  it('listens to the four drag notifications of window main and to menu-open', async () => {
    const { page, context } = await ready();
    const listens = (await callsOf(page, 'plugin:event|listen')).map((c) => c.args);
    const main = { kind: 'Window', label: 'main' };
    expect(listens).toEqual(
      expect.arrayContaining([
        { event: 'menu-about', target: { kind: 'Any' }, handler: expect.any(Number) },
        { event: 'menu-open', target: { kind: 'Any' }, handler: expect.any(Number) },
        { event: 'drag-enter', target: main, handler: expect.any(Number) },
        { event: 'drag-over', target: main, handler: expect.any(Number) },
        { event: 'drag-drop', target: main, handler: expect.any(Number) },
        { event: 'drag-leave', target: main, handler: expect.any(Number) },
      ]),
    );
    await context.close();
  });
});

describe('drops', () => {
  it('refuses a drop of only other files, and ignores an empty drop', async () => {
    const { page, context, console } = await ready();
    await emit(page, 'drag-enter', { paths: ['/d/notes.txt'], position: at });
    await expect.poll(() => view(page)).toBe('dragging');
    await expect
      .poll(() => zoneLook(page))
      .toBe('rgb(227, 242, 253) | 3px dashed rgb(33, 150, 243) | rgba(33, 150, 243, 0.2) 0px 8px 24px 0px | matrix(1.02, 0, 0, 1.02, 0, 0)');
    expect(await page.getByRole('heading', { name: MESSAGES.status_drop_files_here }).count()).toBe(1);
    await emit(page, 'drag-over', { position: at });
    await emit(page, 'drag-drop', { position: at });
    await expect.poll(() => view(page)).toBe('idle');
    await expect
      .poll(() => zoneLook(page))
      .toBe('rgb(250, 250, 250) | 3px dashed rgb(208, 208, 208) | rgba(0, 0, 0, 0.08) 0px 2px 8px 0px | matrix(1, 0, 0, 1, 0, 0)');
    await emit(page, 'drag-drop', { paths: [], position: at });
    await page.waitForTimeout(100);
    expect(console.filter((line) => line.startsWith('Dropped file paths:'))).toEqual([]);
    expect(await notices(page)).toEqual([]);

    await emit(page, 'drag-drop', { paths: ['/d/notes.txt', '/d/image.png'], position: at });
    await expect.poll(() => notices(page)).toEqual([{ variant: 'negative', text: MESSAGES.toast_only_vlproj_files }]);
    expect(console.some((line) => line.startsWith('Dropped file paths:') && line.includes('/d/notes.txt'))).toBe(true);
    expect(await callsOf(page, 'process_vlproj_file')).toEqual([]);
    expect(await view(page)).toBe('idle');
    await context.close();
  });

  it('tells of the ignored files of a mixed drop and converts the project alone', async () => {
    const { page, context } = await ready();
    await emit(page, 'drag-drop', { paths: ['/d/readme.txt', '/d/Song.VLPROJ'], position: at });
    await expectCall(page, 'process_vlproj_file', 0);
    const [call] = await callsOf(page, 'process_vlproj_file');
    expect(call.args).toEqual({ filePath: '/d/Song.VLPROJ' });
    expect(await notices(page)).toEqual([{ variant: 'info', text: 'Converting 1 files; 1 ignored' }]);
    expect(await view(page)).toBe('processing');
    // A batch of one shows no progress line.
    expect(await progress(page)).toEqual({ line: null, label: 'Loading…', value: '0' });
    expect(await circleGap(page)).toBe(0);
    await answer(page, 'process_vlproj_file', 0, { status: 'error', message: 'Not a project file' });
    await expect.poll(() => notices(page)).toEqual([
      { variant: 'info', text: 'Converting 1 files; 1 ignored' },
      { variant: 'negative', text: 'Not a project file' },
    ]);
    expect(await view(page)).toBe('idle');
    await context.close();
  });

  it('runs a batch of three one file at a time and sums it up', async () => {
    const { page, context } = await ready();
    const seen = await watchNotices(page);
    const paths = ['/home/u/a.vlproj', '/home/u/b.vlproj', '/home/u/c.vlproj'];
    await emit(page, 'drag-drop', { paths, position: at });
    await expectCall(page, 'process_vlproj_file', 0);
    expect(await view(page)).toBe('processing');
    expect(await progress(page)).toEqual({ line: 'File 0 of 3', label: 'Loading…', value: '0' });
    expect(await circleGap(page)).toBe(0);
    expect(await computedStyle(page.getByTestId('file-progress'), ['color', 'font-size', 'margin-top'])).toEqual({
      color: 'rgb(102, 102, 102)',
      'font-size': '14px',
      'margin-top': '4px',
    });
    expect(await callsOf(page, 'process_vlproj_file')).toHaveLength(1);

    // Dragging over the window during the batch shows the dragging view for a while.
    await emit(page, 'drag-enter', { paths: ['/x.vlproj'], position: at });
    await expect.poll(() => view(page)).toBe('dragging');
    await emit(page, 'drag-leave');
    await expect.poll(() => view(page)).toBe('processing');

    await answer(page, 'process_vlproj_file', 0, fixedReply('a'));
    await expectCall(page, 'process_vlproj_file', 1);
    expect(await progress(page)).toMatchObject({ line: 'File 1 of 3' });
    expect(Number((await progress(page)).value)).toBeCloseTo(100 / 3, 5);
    expect((await callsOf(page, 'process_vlproj_file')).map((c) => c.args.filePath)).toEqual(paths.slice(0, 2));

    await answer(page, 'process_vlproj_file', 1, { status: 'error', message: 'The project document is damaged' });
    await expectCall(page, 'process_vlproj_file', 2);
    expect(await progress(page)).toMatchObject({ line: 'File 2 of 3' });
    await answer(page, 'process_vlproj_file', 2, fixedReply('c'));

    const summary = { variant: 'positive', text: '3 files processed: 2 converted, 1 error', action: 'Show in folder' };
    const error = { variant: 'negative', text: 'The project document is damaged' };
    await expect.poll(() => notices(page)).toEqual([summary, error]);
    // The error notice waits for a 100 ms timer set when the batch ended.
    const { seen: shownAt, timers } = await seen();
    const delays = timers.filter((t) => t.ms === 100);
    expect(delays).toHaveLength(1);
    expect(shownAt[error.text]).toBeGreaterThanOrEqual(delays[0].fired!);
    expect(await view(page)).toBe('idle');

    await page.getByRole('button', { name: 'Show in folder' }).click();
    await expectCall(page, 'plugin:opener|reveal_item_in_dir', 0);
    expect((await callsOf(page, 'plugin:opener|reveal_item_in_dir'))[0].args).toEqual({
      paths: ['/home/u/a_fixed.vlproj', '/home/u/c_fixed.vlproj'],
    });
    await page.mouse.move(5, 5);
    // Neither notice closes by itself.
    await page.waitForTimeout(6500);
    expect(await notices(page)).toEqual([summary, error]);
    await context.close();
  });

  it('counts a refused call as an error and goes on with the next file', async () => {
    const { page, context, console } = await ready();
    await emit(page, 'drag-drop', { paths: ['/d/a.vlproj', '/d/b.vlproj'], position: at });
    await answer(page, 'process_vlproj_file', 0, 'invalid args `filePath` for command `process_vlproj_file`', true);
    await answer(page, 'process_vlproj_file', 1, fixedReply('b'));
    await expect.poll(() => notices(page)).toEqual([
      { variant: 'positive', text: '2 files processed: 1 converted, 1 error', action: 'Show in folder' },
      { variant: 'negative', text: 'invalid args `filePath` for command `process_vlproj_file`' },
    ]);
    expect(console.some((line) => line.startsWith('Unexpected error processing file:'))).toBe(true);
    await context.close();
  });

  it('shows one fixed file by name and logs a failed reveal, keeping the notice', async () => {
    const { page, context, console } = await ready({ refuse: { 'plugin:opener|reveal_item_in_dir': 'no file manager' } });
    await emit(page, 'drag-drop', { paths: ['C:\\Users\\u\\a.vlproj'], position: at });
    await answer(page, 'process_vlproj_file', 0, {
      status: 'fixed',
      message: 'Converted copy written',
      output_path: 'C:\\Users\\u\\a_fixed.vlproj',
    });
    const notice = { variant: 'positive', text: 'a_fixed.vlproj: Converted copy written', action: 'Show in folder' };
    await expect.poll(() => notices(page)).toEqual([notice]);
    await page.getByRole('button', { name: 'Show in folder' }).click();
    await expect.poll(() => console.some((line) => line.startsWith('Failed to reveal file:'))).toBe(true);
    expect(console.join('\n')).toContain('no file manager');
    await page.getByRole('button', { name: 'Show in folder' }).click();
    await expectCall(page, 'plugin:opener|reveal_item_in_dir', 1);
    expect((await callsOf(page, 'plugin:opener|reveal_item_in_dir'))[1].args).toEqual({
      paths: ['C:\\Users\\u\\a_fixed.vlproj'],
    });
    expect(await notices(page)).toEqual([notice]);
    await context.close();
  });
});

describe('two batches at once', () => {
  it('runs both side by side on the shared state; the first to end brings the idle view back', async () => {
    const { page, context } = await ready();
    await emit(page, 'drag-drop', { paths: ['/1/a.vlproj', '/1/b.vlproj'], position: at });
    await expectCall(page, 'process_vlproj_file', 0);
    await emit(page, 'drag-drop', { paths: ['/2/c.vlproj', '/2/d.vlproj', '/2/e.vlproj'], position: at });
    await expectCall(page, 'process_vlproj_file', 1);
    expect(await progress(page)).toMatchObject({ line: 'File 0 of 3' });
    await answer(page, 'process_vlproj_file', 0, fixedReply('a'));
    await expectCall(page, 'process_vlproj_file', 2);
    // A reply of the first batch sets the count to that batch's own.
    expect(await progress(page)).toMatchObject({ line: 'File 1 of 3' });
    await answer(page, 'process_vlproj_file', 2, fixedReply('b'));
    await expect.poll(() => view(page)).toBe('idle');
    expect(await notices(page)).toEqual([
      { variant: 'positive', text: '2 files processed: 2 converted', action: 'Show in folder' },
    ]);
    await answer(page, 'process_vlproj_file', 1, { status: 'already_fixed', message: 'Already readable' });
    await answer(page, 'process_vlproj_file', 3, { status: 'already_fixed', message: 'Already readable' });
    await answer(page, 'process_vlproj_file', 4, { status: 'already_fixed', message: 'Already readable' });
    expect((await callsOf(page, 'process_vlproj_file')).map((c) => c.args.filePath)).toEqual([
      '/1/a.vlproj',
      '/2/c.vlproj',
      '/1/b.vlproj',
      '/2/d.vlproj',
      '/2/e.vlproj',
    ]);
    await expect.poll(() => notices(page)).toEqual([
      { variant: 'positive', text: '2 files processed: 2 converted', action: 'Show in folder' },
      { variant: 'info', text: '3 files processed: 3 already readable' },
    ]);
    await context.close();
  });
});

describe('the file dialog', () => {
  const dialogArgs = { options: { filters: [{ name: MESSAGES.file_dialog_filter_name, extensions: ['vlproj'] }], multiple: true } };

  it('does nothing when cancelled, and sends the chosen files unfiltered', async () => {
    const { page, context } = await ready();
    await page.getByRole('button', { name: MESSAGES.button_select_files }).click();
    await expectCall(page, 'plugin:dialog|open', 0);
    expect((await callsOf(page, 'plugin:dialog|open'))[0].args).toEqual(dialogArgs);
    await answer(page, 'plugin:dialog|open', 0, null);
    await page.waitForTimeout(200);
    expect(await callsOf(page, 'process_vlproj_file')).toEqual([]);
    expect(await notices(page)).toEqual([]);
    expect(await view(page)).toBe('idle');

    // The menu's Open... does the same as the button.
    await emit(page, 'menu-open');
    await expectCall(page, 'plugin:dialog|open', 1);
    await answer(page, 'plugin:dialog|open', 1, ['/d/one.vlproj', '/d/notes.txt']);
    await answer(page, 'process_vlproj_file', 0, { status: 'already_fixed', message: 'Already readable' });
    await answer(page, 'process_vlproj_file', 1, { status: 'error', message: 'Not a project file' });
    expect((await callsOf(page, 'process_vlproj_file')).map((c) => c.args.filePath)).toEqual([
      '/d/one.vlproj',
      '/d/notes.txt',
    ]);
    await expect.poll(() => notices(page)).toEqual([
      { variant: 'negative', text: '2 files processed: 1 already readable, 1 error' },
      { variant: 'negative', text: 'Not a project file' },
    ]);
    await context.close();
  });

  it('takes a single chosen path as a batch of one, and reports a failed dialog', async () => {
    const { page, context } = await ready();
    await watchNotices(page);
    await emit(page, 'menu-open');
    await answer(page, 'plugin:dialog|open', 0, '/d/single.vlproj');
    await answer(page, 'process_vlproj_file', 0, { status: 'already_fixed', message: 'Already readable' });
    await expect.poll(() => notices(page)).toEqual([{ variant: 'info', text: 'Already readable' }]);
    await page.mouse.move(5, 5);
    // Raised with 4000 ms, it still stands 4500 ms after it was shown, and then goes.
    const standingLater = await page.evaluate(async () => {
      const shownAt = (window as unknown as { __seen: Record<string, number> }).__seen['Already readable'];
      await new Promise((resolve) => setTimeout(resolve, shownAt + 4500 - performance.now()));
      return document.querySelectorAll('[data-notice]:not([data-exiting])').length;
    });
    expect(standingLater).toBe(1);
    await expect.poll(() => notices(page), { timeout: 3000 }).toEqual([]);
    await emit(page, 'menu-open');
    await answer(page, 'plugin:dialog|open', 1, 'Command plugin:dialog|open not allowed by ACL', true);
    await expect.poll(() => notices(page)).toEqual([
      { variant: 'negative', text: 'Command plugin:dialog|open not allowed by ACL' },
    ]);
    await context.close();
  });
});
