// The main view, the About dialog from the menu event, and the light scheme in every case.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Locator, Page } from 'playwright-core';
import { answer, callsOf, computedStyle, emit, expectCall, launchBrowser, notices, openPage } from './harness';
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

/** Where the keyboard focus is: its region and the text of the focused control. */
const focus = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    const region = active?.closest('[role="dialog"]')
      ? 'dialog'
      : active?.closest('section[aria-label="Notifications"]')
        ? 'notices'
        : 'elsewhere';
    return `${region}: ${active?.getAttribute('aria-label') ?? active?.textContent}`;
  });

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

  it('gives the title block and the About dialog their fixed spacing, sizes and colours', async () => {
    const { page, context } = await openPage(browser);
    await page.getByRole('heading', { level: 1 }).waitFor();
    // Found inside the layout, which turns inert behind the dialog.
    const column = page.getByTestId('drop-zone').locator('..');
    const title = column.locator('h1');
    const description = column.getByText(MESSAGES.app_description);
    const cases: Array<[string, Locator, Record<string, string>]> = [
      ['the view', column.locator('..'), { width: '800px', height: '600px' }],
      ['the column', column, { 'row-gap': '24px', padding: '16px 0px 48px', 'align-items': 'center', 'justify-content': 'flex-start' }],
      ['the title', title, { 'text-align': 'center', 'margin-bottom': '8px' }],
      [
        'the drop zone',
        page.getByTestId('drop-zone'),
        {
          display: 'flex',
          'align-items': 'center',
          'justify-content': 'center',
          'text-align': 'center',
          'min-width': '500px',
          'min-height': '300px',
          'border-radius': '16px',
          'transition-property': 'all',
          'transition-duration': '0.3s',
          'transition-timing-function': 'cubic-bezier(0.4, 0, 0.2, 1)',
        },
      ],
      ['the zone column', page.getByTestId('drop-zone').locator('> div'), { display: 'flex', 'flex-direction': 'column', 'row-gap': '24px', 'align-items': 'center' }],
      ['the text block', description.locator('..'), { 'text-align': 'center', 'max-width': '600px' }],
      ['the description', description, { margin: '8px 0px' }],
      ['the instructions', column.getByText(MESSAGES.app_instructions), { margin: '8px 0px' }],
    ];
    await emit(page, 'menu-about');
    await dialog(page).waitFor();
    const about = dialog(page).getByText(MESSAGES.app_description);
    cases.push(
      ['the version line', dialog(page).locator('strong').locator('..'), { 'margin-top': '16px', 'margin-bottom': '8px' }],
      ['the dialog description', about, { 'margin-top': '8px', 'line-height': '24px', 'font-size': '16px' }],
      ['the rights notice', dialog(page).getByText(/All rights reserved/), { 'margin-top': '16px', 'font-size': '14px', color: 'rgb(102, 102, 102)' }],
    );
    for (const [name, locator, expected] of cases) {
      expect(await computedStyle(locator, Object.keys(expected)), name).toEqual(expected);
    }
    await context.close();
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

  it('takes the keyboard to the notices and back with F6, both ways', async () => {
    const { page, context } = await openPage(browser);
    await page.getByRole('button', { name: MESSAGES.button_select_files }).waitFor();
    await emit(page, 'menu-about');
    await expect.poll(() => focus(page)).toBe('dialog: OK');
    // Without notices there is nowhere else to go.
    await page.keyboard.press('F6');
    expect(await focus(page)).toBe('dialog: OK');

    await emit(page, 'drag-drop', { paths: ['/p/notes.txt'], position: { x: 1, y: 1 } });
    await emit(page, 'drag-drop', { paths: ['/p/a.vlproj'], position: { x: 1, y: 1 } });
    await answer(page, 'process_vlproj_file', 0, { status: 'fixed', message: 'Written', output_path: '/p/a_fixed.vlproj' });
    await expect.poll(async () => (await notices(page)).length).toBe(2);

    // In at the newest notice, whose action works from the keyboard.
    await page.keyboard.press('F6');
    expect(await focus(page)).toBe('notices: Show in folder');
    await page.keyboard.press('Enter');
    await expectCall(page, 'plugin:opener|reveal_item_in_dir', 0);
    await page.keyboard.press('F6');
    expect(await focus(page)).toBe('dialog: OK');
    await page.keyboard.press('Shift+F6');
    expect(await focus(page)).toBe('notices: Show in folder');
    await page.keyboard.press('Shift+F6');
    expect(await focus(page)).toBe('dialog: OK');

    // Closing the focused notice leaves the dialog open, and F6 still finds the other one.
    await page.keyboard.press('F6');
    await page.keyboard.press('Tab');
    expect(await focus(page)).toBe('notices: Close');
    await page.keyboard.press('Enter');
    await expect.poll(() => notices(page)).toEqual([{ variant: 'negative', text: MESSAGES.toast_only_vlproj_files }]);
    expect(await dialog(page).count()).toBe(1);
    await page.keyboard.press('F6');
    await page.keyboard.press('F6');
    expect(await focus(page)).toBe('notices: Close');
    await context.close();
  });
});
