// Values that the build writes into the page (vite.config.ts `define`).
declare const __ROLLQUILL_VERSION__: string;
