import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { appVersion } from './app-version';

// The native side embeds exactly one script and one stylesheet: from ../dist
// on its own, from the build folder when the native build runs it (--outDir).
export default defineConfig({
  plugins: [react()],
  define: { __ROLLQUILL_VERSION__: JSON.stringify(appVersion()) },
  base: '/',
  build: {
    outDir: fileURLToPath(new URL('../dist', import.meta.url)),
    emptyOutDir: true,
    cssCodeSplit: false,
    chunkSizeWarningLimit: 1000,
    modulePreload: false,
    assetsInlineLimit: 100000,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/index-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/test/setup.ts'],
  },
});
