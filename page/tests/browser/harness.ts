// Starts Debian's Chromium with a fresh profile and opens the built page with a fake bridge.
import { chromium, type Browser, type BrowserContext, type Locator, type Page } from 'playwright-core';
import { inject } from 'vitest';
import { installFakeBridge } from './fake-bridge';
import { MESSAGES } from '../messages';

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function launchBrowser(): Promise<Browser> {
  // Playwright gives every launch a new, empty profile folder.
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
  });
}

export interface OpenOptions {
  /** Replies given at once; get_ui_messages answers with the test texts unless set to undefined. */
  auto?: Record<string, unknown>;
  refuse?: Record<string, unknown>;
  colorScheme?: 'light' | 'dark';
  /** A touch screen and no fine pointer. */
  hasTouch?: boolean;
}

export interface OpenedPage {
  context: BrowserContext;
  page: Page;
  console: string[];
}

export async function openPage(browser: Browser, options: OpenOptions = {}): Promise<OpenedPage> {
  const context = await browser.newContext({
    viewport: { width: 800, height: 600 },
    colorScheme: options.colorScheme ?? 'light',
    hasTouch: options.hasTouch ?? false,
  });
  const page = await context.newPage();
  const console: string[] = [];
  page.on('console', (message) => console.push(message.text()));
  page.on('pageerror', (error) => console.push(`pageerror: ${error.message}`));
  const auto = 'auto' in options ? options.auto! : { get_ui_messages: MESSAGES };
  await page.addInitScript(installFakeBridge, { auto, refuse: options.refuse ?? {} });
  await page.goto(inject('pageUrl'));
  return { context, page, console };
}

/** Indexes of the calls of one command, in call order. */
export async function callsOf(page: Page, cmd: string) {
  return page.evaluate(
    (name) =>
      window.__fake.calls.flatMap((call, index) => (call.cmd === name ? [{ index, ...call }] : [])),
    cmd,
  );
}

export async function emit(page: Page, event: string, payload: unknown = null): Promise<number> {
  return page.evaluate(([name, value]) => window.__fake.emit(name as string, value), [event, payload] as const);
}

/** The notices standing on the page, oldest first. */
export async function notices(page: Page): Promise<Array<{ variant: string; text: string; action?: string }>> {
  return page.evaluate(() =>
    Array.from(document.querySelectorAll('section[aria-label="Notifications"] [data-notice]'))
      .filter((item) => !item.hasAttribute('data-exiting'))
      .map((item) => {
        const action = item.querySelector('button:not([aria-label="Close"])')?.textContent ?? undefined;
        const text = item.querySelector('[class*="message"]')?.textContent ?? '';
        return { variant: item.getAttribute('data-variant')!, text, ...(action ? { action } : {}) };
      }),
  );
}

/** Answers the n-th call (counted from 0) of a command once it has been made. */
export async function answer(page: Page, cmd: string, n: number, reply: unknown, refused = false) {
  await expectCall(page, cmd, n);
  const call = (await callsOf(page, cmd))[n];
  await page.evaluate(
    ([index, value, refuse]) =>
      refuse ? window.__fake.reject(index as number, value) : window.__fake.resolve(index as number, value),
    [call.index, reply, refused] as const,
  );
}

/** Waits until the n-th call (counted from 0) of a command has been made. */
export async function expectCall(page: Page, cmd: string, n: number) {
  await page.waitForFunction(
    ([name, count]) => window.__fake.calls.filter((c) => c.cmd === name).length > (count as number),
    [cmd, n] as const,
  );
}

/** The computed values of the named style properties of the element a locator finds. */
export async function computedStyle(locator: Locator, properties: string[]): Promise<Record<string, string>> {
  return locator.evaluate(
    (element, names) => {
      const style = getComputedStyle(element);
      return Object.fromEntries(names.map((name) => [name, style.getPropertyValue(name)]));
    },
    properties,
  );
}
