// The built page starts on its loading view and keeps to it when the texts never come.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { inject } from 'vitest';
import type { Browser } from 'playwright-core';
import { callsOf, launchBrowser, openPage } from './harness';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

describe('the built page', () => {
  it('is an index page, one script and one stylesheet, in the fixed order', () => {
    const dist = inject('distDir');
    const assets = readdirSync(join(dist, 'assets')).sort();
    expect(assets).toHaveLength(2);
    const script = assets.find((name) => /^index-[\w-]+\.js$/.test(name));
    const style = assets.find((name) => /^index-[\w-]+\.css$/.test(name));
    expect(script).toBeDefined();
    expect(style).toBeDefined();
    const html = readFileSync(join(dist, 'index.html'), 'utf8');
    const order = [
      /^<!--[^]*?-->\s*<!doctype html>/i,
      /<html lang="en">/,
      /<meta charset="UTF-8" \/>/,
      /<link rel="icon" type="image\/svg\+xml" href="\/[^"]+\.svg" \/>/,
      /<meta name="viewport" content="width=device-width, initial-scale=1.0" \/>/,
      /<title>Velmora 12 Rollquill<\/title>/,
      new RegExp(`<script type="module" crossorigin src="/assets/${script}"></script>`),
      new RegExp(`<link rel="stylesheet" crossorigin href="/assets/${style}">`),
      /<body>\s*<div id="root"><\/div>\s*<\/body>/,
    ];
    let from = 0;
    for (const pattern of order) {
      const match = pattern.exec(html.slice(from));
      expect(match, String(pattern)).not.toBeNull();
      from += match!.index + match![0].length;
    }
    const icon = /href="\/([^"]+\.svg)"/.exec(html)![1];
    expect(assets).not.toContain(icon);
  });

  it('shows the loading view until the texts arrive, and stays there when they fail', async () => {
    const { page, context, console } = await openPage(browser, { auto: {} });
    const loading = page.getByRole('progressbar', { name: 'Loading…' });
    await expect.poll(() => loading.count()).toBe(1);
    await expect.poll(() => page.getByRole('heading', { name: 'Loading...' }).count()).toBe(1);
    const [call] = await callsOf(page, 'get_ui_messages');
    expect(call.args).toEqual({});
    await page.evaluate((index) => window.__fake.reject(index, 'Command get_ui_messages not found'), call.index);
    await expect.poll(() => console.some((line) => line.startsWith('Failed to load UI messages:'))).toBe(true);
    expect(console.join('\n')).toContain('Command get_ui_messages not found');
    await page.waitForTimeout(200);
    expect(await loading.count()).toBe(1);
    expect(await callsOf(page, 'get_ui_messages')).toHaveLength(1);
    await context.close();
  });

  it('sets the loading circle off from its heading by 24 px, or 30 px where no fine pointer exists', async () => {
    for (const [hasTouch, gap] of [
      [false, 24],
      [true, 30],
    ] as const) {
      const { page, context } = await openPage(browser, { auto: {}, hasTouch });
      await page.getByRole('progressbar', { name: 'Loading…' }).waitFor();
      const [heading, circle] = await Promise.all(
        [page.getByRole('heading', { name: 'Loading...' }), page.getByRole('progressbar', { name: 'Loading…' })].map(
          async (part) => (await part.boundingBox())!,
        ),
      );
      expect(circle.y - (heading.y + heading.height)).toBeCloseTo(gap, 1);
      await context.close();
    }
  });
});
