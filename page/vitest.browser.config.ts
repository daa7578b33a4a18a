import { defineConfig } from 'vitest/config';

// The built page in Debian's Chromium, driven by playwright-core.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    globalSetup: ['tests/browser/global-setup.ts'],
    testTimeout: 90000,
    hookTimeout: 60000,
    maxWorkers: 2,
  },
});
