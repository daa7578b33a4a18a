// The program's version for the page: the native build passes its own
// (project(VERSION)) as ROLLQUILL_VERSION; a build on its own takes
// package.json's, which a native test holds to the same value.
import { readFileSync } from 'node:fs';

export function appVersion(): string {
  const fromBuild = process.env.ROLLQUILL_VERSION;
  if (fromBuild) return fromBuild;
  const pkg = JSON.parse(readFileSync(new URL('./package.json', import.meta.url), 'utf8')) as { version: string };
  return pkg.version;
}
