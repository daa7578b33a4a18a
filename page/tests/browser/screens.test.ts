// Pictures of the page's views at the window's size, for a person to look at.
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { callsOf, emit, launchBrowser, openPage } from './harness';

const OUT = fileURLToPath(new URL('../../test-results/screens/', import.meta.url));

let browser: Browser;
beforeAll(async () => {
  mkdirSync(OUT, { recursive: true });
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

it('shows the idle, dragging, processing and finished views', async () => {
  const { page, context, console } = await openPage(browser);
  await page.getByRole('button', { name: 'Choose files...' }).waitFor();
  await page.waitForTimeout(400);
  await page.screenshot({ path: `${OUT}idle.png` });

  await emit(page, 'drag-enter', { paths: ['/p/a.vlproj'], position: { x: 10, y: 10 } });
  await page.waitForTimeout(400);
  await page.screenshot({ path: `${OUT}dragging.png` });
  await emit(page, 'drag-leave', null);

  await emit(page, 'drag-drop', {
    paths: ['/p/a.vlproj', '/p/b.vlproj', '/p/c.vlproj'],
    position: { x: 10, y: 10 },
  });
  await expect.poll(async () => (await callsOf(page, 'process_vlproj_file')).length).toBe(1);
  const [first] = await callsOf(page, 'process_vlproj_file');
  await page.evaluate(
    (i) => window.__fake.resolve(i, { status: 'fixed', message: 'Converted copy written', output_path: '/p/a_fixed.vlproj' }),
    first.index,
  );
  await expect.poll(async () => (await callsOf(page, 'process_vlproj_file')).length).toBe(2);
  await page.waitForTimeout(400);
  await page.screenshot({ path: `${OUT}processing.png` });
  const [, second] = await callsOf(page, 'process_vlproj_file');
  await page.evaluate(
    (i) => window.__fake.resolve(i, { status: 'fixed', message: 'Converted copy written', output_path: '/p/b_fixed.vlproj' }),
    second.index,
  );
  await expect.poll(async () => (await callsOf(page, 'process_vlproj_file')).length).toBe(3);
  const [, , third] = await callsOf(page, 'process_vlproj_file');
  await page.evaluate(
    (i) =>
      window.__fake.resolve(i, {
        status: 'error',
        message: 'The project file could not be read: invalid gzip header. The file may be damaged.',
      }),
    third.index,
  );
  await page.waitForTimeout(600);
  await page.screenshot({ path: `${OUT}finished.png` });
  await emit(page, 'menu-about');
  await page.getByRole('dialog').waitFor();
  await page.waitForTimeout(500);
  await page.screenshot({ path: `${OUT}about.png` });
  expect(console.filter((line) => line.startsWith('pageerror'))).toEqual([]);
  await context.close();
});
