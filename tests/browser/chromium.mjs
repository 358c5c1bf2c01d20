// Debian's Chromium, started headless through playwright-core: the one way
// the browser tests, the replay benchmark and the screenshot script open a
// page. Playwright never downloads a browser of its own here.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';

let playwright;
try {
  playwright = await import('playwright-core');
} catch {
  throw new Error('playwright-core is not installed: run scripts/setup.sh (npm ci)');
}

// The Chromium program: $CHROMIUM, or `chromium` on the PATH.
function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
  } catch {
    throw new Error('chromium is not installed: run scripts/setup.sh');
  }
}

// Flags for a closed network and a machine without a GPU: no background
// connections, no first-run work, software drawing.
const kFlags = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// Starts the browser with a fresh profile; close() also removes the profile.
export async function startChromium() {
  const profile = mkdtempSync(join(tmpdir(), 'replay-chromium-'));
  const context = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    args: kFlags,
    viewport: {width: 1400, height: 900},
    deviceScaleFactor: 1,
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, {recursive: true, force: true});
    },
  };
}

// The file:// address of a page on disk, with an optional fragment.
export function pageAddress(file, fragment = '') { return pathToFileURL(file).href + fragment; }
