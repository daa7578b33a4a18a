// Pictures of the page's views at the window's size, for a person to look at.
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { answer, emit, launchBrowser, notices, openPage } from './harness';
import { MESSAGES } from '../messages';

const OUT = fileURLToPath(new URL('../../test-results/screens/', import.meta.url));

let browser: Browser;
beforeAll(async () => {
  mkdirSync(OUT, { recursive: true });
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

// Lets the 0.3 s transitions and slides finish first.
async function shot(page: Page, name: string) {
  await page.waitForTimeout(500);
  await page.screenshot({ path: `${OUT}${name}.png` });
}

const at = { x: 10, y: 10 };
const fixed = (name: string) => ({ status: 'fixed', message: 'Converted copy written', output_path: `/p/${name}_fixed.vlproj` });
const damaged = { status: 'error', message: 'The project file could not be read: invalid gzip header. The file may be damaged.' };

it('shows the loading view', async () => {
  const { page, context } = await openPage(browser, { auto: {} });
  await page.getByRole('progressbar', { name: 'Loading…' }).waitFor();
  await shot(page, 'loading');
  await context.close();
});

it('shows the idle, dragging, processing and finished views, and the About dialog over notices', async () => {
  const { page, context, console } = await openPage(browser);
  await page.getByRole('button', { name: MESSAGES.button_select_files }).waitFor();
  await shot(page, 'idle');

  await emit(page, 'drag-enter', { paths: ['/p/a.vlproj'], position: at });
  await shot(page, 'dragging');
  await emit(page, 'drag-leave', null);

  await emit(page, 'drag-drop', { paths: ['/p/a.vlproj', '/p/b.vlproj', '/p/c.vlproj'], position: at });
  await shot(page, 'processing-0');
  await answer(page, 'process_vlproj_file', 0, fixed('a'));
  await shot(page, 'processing-1-of-3');
  await answer(page, 'process_vlproj_file', 1, fixed('b'));
  await answer(page, 'process_vlproj_file', 2, damaged);
  await expect.poll(async () => (await notices(page)).length).toBe(2);
  await shot(page, 'finished');

  await emit(page, 'menu-about');
  await page.getByRole('dialog').waitFor();
  await shot(page, 'about');
  await page.keyboard.press('F6');
  await shot(page, 'about-focus-in-notices');
  expect(console.filter((line) => line.startsWith('pageerror'))).toEqual([]);
  await context.close();
});

it('shows a stack of notices taller than the window', async () => {
  const { page, context } = await openPage(browser);
  await page.getByRole('button', { name: MESSAGES.button_select_files }).waitFor();
  const paths = Array.from({ length: 9 }, (_, i) => `/p/${i}.vlproj`);
  await emit(page, 'drag-drop', { paths, position: at });
  for (let i = 0; i < paths.length; i++) await answer(page, 'process_vlproj_file', i, { ...damaged, message: `${i}: ${damaged.message}` });
  await expect.poll(async () => (await notices(page)).length).toBe(paths.length + 1);
  await shot(page, 'notices');
  await context.close();
});
