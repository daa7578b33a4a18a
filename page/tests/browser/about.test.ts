// The main view, the About dialog from the menu event, and the light scheme in every case.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { answer, callsOf, emit, launchBrowser, notices, openPage } from './harness';
import { MESSAGES } from '../messages';
import { appVersion } from '../../app-version';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

const dialog = (page: Page) => page.getByRole('dialog');

async function expectAboutContent(page: Page) {
  await dialog(page).waitFor();
  expect(await dialog(page).getByRole('heading', { level: 2 }).textContent()).toBe(MESSAGES.app_title);
  const text = await dialog(page).innerText();
  expect(text).toContain(`Version: ${appVersion()}`);
  expect(await dialog(page).locator('strong').textContent()).toBe('Version:');
  expect(text).toContain(MESSAGES.app_description);
  expect(text).toMatch(/©.*All rights reserved\./);
  expect(await dialog(page).getByRole('button').allTextContents()).toEqual(['OK']);
}

describe('the main view', () => {
  it('shows the title block above the idle drop zone, and never scrolls', async () => {
    const { page, context } = await openPage(browser);
    expect(await page.getByRole('heading', { level: 1 }).textContent()).toBe(MESSAGES.app_title);
    const body = await page.locator('body').innerText();
    for (const text of [
      MESSAGES.app_description,
      MESSAGES.app_instructions,
      MESSAGES.status_drop_vlproj_here,
      MESSAGES.status_or_click_below,
    ]) {
      expect(body).toContain(text);
    }
    await page.getByRole('button', { name: MESSAGES.button_select_files }).waitFor();
    const picture = page.getByTestId('drop-illustration');
    expect(await picture.getAttribute('aria-hidden')).toBe('true');
    expect(await picture.evaluate((svg) => [svg.getAttribute('width'), svg.getAttribute('height'), svg.querySelectorAll('path').length])).toEqual(['191.2', '97.9', 3]);

    await page.setViewportSize({ width: 420, height: 260 });
    await page.mouse.wheel(0, 2000);
    await page.keyboard.press('End');
    await page.waitForTimeout(100);
    expect(await page.evaluate(() => [window.scrollY, document.scrollingElement!.scrollTop])).toEqual([0, 0]);
    await context.close();
  });

  it('spaces the zone by 24 px, or 30 px where no fine pointer exists', async () => {
    for (const [hasTouch, size] of [
      [false, '24px'],
      [true, '30px'],
    ] as const) {
      const { page, context } = await openPage(browser, { hasTouch });
      const button = page.getByRole('button', { name: MESSAGES.button_select_files });
      await button.waitFor();
      expect(await page.getByTestId('drop-zone').evaluate((zone) => getComputedStyle(zone).paddingTop)).toBe(size);
      expect(await button.evaluate((b) => getComputedStyle(b).marginTop)).toBe(size);
      await context.close();
    }
  });

  it('shows the light scheme when the system prefers dark', async () => {
    const { page, context } = await openPage(browser, { colorScheme: 'dark' });
    await page.getByRole('button', { name: MESSAGES.button_select_files }).waitFor();
    expect(await page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches)).toBe(true);
    expect(await page.evaluate(() => document.documentElement.dataset.mantineColorScheme)).toBe('light');
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe('rgb(255, 255, 255)');
    await context.close();
  });
});

describe('the About dialog', () => {
  it('opens on menu-about, once however often chosen, and closes by OK and by Escape only', async () => {
    const { page, context } = await openPage(browser);
    await page.getByRole('button', { name: MESSAGES.button_select_files }).waitFor();
    const [listen] = (await callsOf(page, 'plugin:event|listen')).filter((c) => c.args.event === 'menu-about');
    expect(listen.args).toMatchObject({ event: 'menu-about', target: { kind: 'Any' } });

    await emit(page, 'menu-about');
    await expectAboutContent(page);
    await emit(page, 'menu-about');
    await page.waitForTimeout(100);
    expect(await dialog(page).count()).toBe(1);
    expect(await page.locator('[inert]').count()).toBe(1);

    // A click outside leaves it open.
    await page.mouse.click(20, 580);
    await page.waitForTimeout(300);
    expect(await dialog(page).count()).toBe(1);

    await page.keyboard.press('Escape');
    await dialog(page).waitFor({ state: 'detached' });
    expect(await page.locator('[inert]').count()).toBe(0);

    await emit(page, 'menu-about');
    await dialog(page).getByRole('button', { name: 'OK' }).click();
    await dialog(page).waitFor({ state: 'detached' });
    await context.close();
  });

  it('chosen while loading, opens once the texts arrive', async () => {
    const { page, context } = await openPage(browser, { auto: {} });
    await page.getByRole('progressbar', { name: 'Loading…' }).waitFor();
    expect(await emit(page, 'menu-about')).toBe(1);
    await page.waitForTimeout(200);
    expect(await dialog(page).count()).toBe(0);
    await answer(page, 'get_ui_messages', 0, MESSAGES);
    await expectAboutContent(page);
    await context.close();
  });

  it('keeps the notices above it and usable, and the page behind it out of reach', async () => {
    const { page, context } = await openPage(browser);
    await page.getByRole('button', { name: MESSAGES.button_select_files }).waitFor();
    await emit(page, 'menu-about');
    await dialog(page).waitFor();
    await emit(page, 'drag-drop', { paths: ['/p/notes.txt'], position: { x: 1, y: 1 } });
    await expect.poll(() => notices(page)).toEqual([{ variant: 'negative', text: MESSAGES.toast_only_vlproj_files }]);
    // The page's own button is covered and inert.
    const choose = page.getByRole('button', { name: MESSAGES.button_select_files });
    expect(await choose.evaluate((button) => button.closest('[inert]') !== null)).toBe(true);
    const close = page.locator('section[aria-label="Notifications"]').getByRole('button', { name: 'Close' });
    const box = (await close.boundingBox())!;
    const hit = await page.evaluate(
      ([x, y]) => document.elementFromPoint(x, y)?.closest('section[aria-label="Notifications"]') !== null,
      [box.x + box.width / 2, box.y + box.height / 2],
    );
    expect(hit).toBe(true);
    await close.click();
    await expect.poll(() => notices(page)).toEqual([]);
    expect(await dialog(page).count()).toBe(1);
    await context.close();
  });
});
