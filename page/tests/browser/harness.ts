// Starts Debian's Chromium with a fresh profile and opens the built page with a fake bridge.
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { inject } from 'vitest';
import { installFakeBridge } from './fake-bridge';
import { MESSAGES } from './messages';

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
