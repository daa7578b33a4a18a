import { defineConfig } from 'vitest/config';

// The built page in Debian's Chromium, driven by playwright-core.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    globalSetup: ['tests/browser/global-setup.ts'],
    testTimeout: 90000,
    // A loaded machine renders slowly; polls wait for the page, not for a clock.
    expect: { poll: { timeout: 15000 } },
    hookTimeout: 60000,
    maxWorkers: 2,
  },
});
