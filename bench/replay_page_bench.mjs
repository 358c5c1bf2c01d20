// The replay page's size and speed: writes the page of the showcase drive
// (420 frames) and of the same drive run for 10,000 frames with the built
// host-sim, then opens each in headless Chromium and prints how big it is,
// how long it takes to open, how long one frame takes to draw, and how the
// page keeps up when it plays at 60 frames per second. Figures, not a test.
// host-sim starts through the run-i386 beside its build folder, which the
// configure step wrote: directly, or under qemu-i386 where the machine needs it.
//   node bench/replay_page_bench.mjs [build/linux-i386/bin/host-sim]
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';

import {pageAddress, startChromium} from '../tests/browser/chromium.mjs';

const hostSim = process.argv[2] ?? 'build/linux-i386/bin/host-sim';
const runI386 = join(dirname(dirname(hostSim)), 'run-i386');
const folder = mkdtempSync(join(tmpdir(), 'replay-bench-'));

// Runs a scenario text through host-sim; returns the page's and trace's paths.
function writePage(name, scenarioText) {
  const scenario = join(folder, `${name}.scn`);
  writeFileSync(scenario, scenarioText);
  const page = join(folder, `${name}.html`);
  const trace = join(folder, `${name}.csv`);
  execFileSync(
      runI386, [hostSim, 'drive', '--scenario', scenario, '--html', page, '--trace', trace],
      {stdio: ['ignore', 'ignore', 'inherit']});
  return {page, trace};
}

// CPU seconds (user and system) spent so far by the processes this one
// started, the browser's among them: a figure the machine's other work does
// not inflate as it does the time on the clock.
function childrenCpuSeconds() {
  const parents = new Map();
  const times = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      times.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {
      // The process ended meanwhile.
    }
  }
  const descends = (pid) => {
    for (let p = parents.get(pid); p; p = parents.get(p))
      if (p === process.pid) return true;
    return false;
  };
  let ticks = 0;
  for (const [pid, t] of times)
    if (descends(pid)) ticks += t;
  return ticks / 100;  // USER_HZ
}

function statistics(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const mean = values.reduce((a, b) => a + b, 0) / values.length;
  return {mean, median: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1]};
}

const ms = (v) => `${v.toFixed(2)} ms`;
const size = (bytes) => `${(bytes / 1024).toFixed(0)} KiB (${bytes} bytes)`;

async function measure(browser, name, files, everyNth) {
  const tab = await browser.context.newPage();
  const opened = performance.now();
  await tab.goto(pageAddress(files.page, '#frame=0'));
  await tab.waitForFunction(() => document.body.dataset.shownFrame === '0');
  const openMs = performance.now() - opened;
  const frames = await tab.evaluate(() => window.replayPage.frames);
  // Every (nth) frame drawn once: the camera's view, the top view, the
  // plots and the numbers, as a step or a click draws them.
  const draws = await tab.evaluate(({frames, everyNth}) => {
    const times = [];
    for (let i = 0; i < frames; i += everyNth) times.push(window.replayPage.drawFrame(i));
    return times;
  }, {frames, everyNth});
  const draw = statistics(draws.map((d) => d.total));
  const part = (name) => statistics(draws.map((d) => d[name])).mean;
  console.log(`${name}: ${frames} frames`);
  console.log(
      `  page ${size(statSync(files.page).size)}; trace CSV ${size(statSync(files.trace).size)}`);
  console.log(`  open to first picture: ${ms(openMs)}`);
  console.log(
      `  one frame drawn (${draws.length} frames): mean ${ms(draw.mean)}, median ${
          ms(draw.median)}, ` +
      `95th percentile ${ms(draw.p95)}, slowest ${ms(draw.max)}; ` +
      `${(1000 / draw.mean).toFixed(0)} frames per second at the mean`);
  console.log(
      `  of which, at the mean: camera's view ${ms(part('camera'))}, top view ${
          ms(part('top'))}, ` +
      `plots ${ms(part('plots'))}, numbers ${ms(part('numbers'))}`);
  return tab;
}

// Plays from frame 0 at 60 frames per second and counts, at every animation
// frame of the browser, which frame the page shows.
async function playback(tab, seconds) {
  await tab.locator('#speed').selectOption('60');
  await tab.locator('#first').click();
  const cpuBefore = childrenCpuSeconds();
  const result = await tab.evaluate(async (seconds) => {
    const seen = [];
    const start = performance.now();
    document.getElementById('play').click();
    await new Promise((done) => {
      const look = (now) => {
        seen.push([now, Number(document.body.dataset.shownFrame)]);
        if (now - start < seconds * 1000)
          requestAnimationFrame(look);
        else
          done();
      };
      requestAnimationFrame(look);
    });
    document.getElementById('play').click();
    return seen;
  }, seconds);
  const cpu = childrenCpuSeconds() - cpuBefore;
  const elapsed = (result[result.length - 1][0] - result[0][0]) / 1000;
  const advanced = result[result.length - 1][1] - result[0][1];
  let skips = 0;
  for (let i = 1; i < result.length; i++)
    if (result[i][1] - result[i - 1][1] > 1) skips++;
  const shown = new Set(result.map(([, frame]) => frame)).size;
  console.log(
      `  playing at 60 frames/s for ${elapsed.toFixed(2)} s: ${
          result.length} browser animation frames, ` +
      `${advanced} drive frames advanced (${(advanced / elapsed).toFixed(1)} per second), ` +
      `${shown} shown, ${skips} animation frames skipped a drive frame`);
  console.log(
      `  the browser's processes used ${(cpu * 1000 / result.length).toFixed(1)} ms of CPU per ` +
      `animation frame: ${((cpu * 1000 / result.length) * 60 / 1000 / 2 * 100).toFixed(0)} % of ` +
      `the machine's two cores at 60 animation frames per second`);
}

const showcase = readFileSync('scenarios/city-block.scn', 'utf8');
const showcaseFiles = writePage('showcase', showcase);
const longFiles = writePage('long', showcase.replace(/^frames \d+/m, 'frames 10000'));

const browser = await startChromium();
try {
  const tab = await measure(browser, 'showcase drive (scenarios/city-block.scn)', showcaseFiles, 1);
  await playback(tab, 5);
  const longTab = await measure(browser, 'the same drive for 10,000 frames', longFiles, 10);
  await playback(longTab, 3);
} finally {
  await browser.close();
  rmSync(folder, {recursive: true, force: true});
}
