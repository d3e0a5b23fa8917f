// The page's figures, one run, medians: page load to first frame in headless
// Chromium, the page's JavaScript and WebAssembly gzipped, the frame's time
// in WebAssembly against the native runner's, and the browser's CPU while
// driving.
//
//   node bench/web_page_bench.mjs [BUILD_WEB_DIR [NATIVE_RUNNER]]
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { serve } from '../tools/serve.mjs';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(process.argv[2] || join(source, 'build-web'));
const nativeRunner = process.argv[3] || join(source, 'build/tools/vantrel-replay');
const site = join(build, 'site');
const lapKeys = readFileSync(join(source, 'tests/runs/lap.keys'), 'utf8');
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// Sizes: what a browser fetches to play, gzipped at level 9.
let raw = 0, gzipped = 0;
for (const name of readdirSync(site)) {
  if (!/\.(js|wasm|html|css)$/.test(name)) continue;
  const data = readFileSync(join(site, name));
  raw += data.length;
  gzipped += gzipSync(data, { level: 9 }).length;
}
console.log(`site: ${(raw / 1024).toFixed(1)} KB, gzipped ${(gzipped / 1024).toFixed(1)} KB`);

const server = await serve(site);
const address = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: ['--disable-dev-shm-usage', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});

// Page load to first frame, fresh context (no cache) each time.
const loads = [];
for (let i = 0; i < 15; ++i) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => window.vantrel?.firstFrameMs != null);
  loads.push(await page.evaluate(() => window.vantrel.firstFrameMs));
  await context.close();
}
console.log(`page load to first frame: median ${median(loads).toFixed(0)} ms of ${loads.length}`);

// The frame's time in WebAssembly: the lap's frames at once, through the
// test hook (the frame step and its drawing into the screen, no canvas),
// less a run of one frame, which is the run's start-up (the track, the
// pictures, the lap course) and the hook's own work, as for the runners
// below.
const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
const page = await context.newPage();
await page.goto(address);
await page.waitForFunction(() => window.vantrel?.firstFrameMs != null);
const wasmRuns = [];
let lapFrames = 0;
for (let i = 0; i < 15; ++i) {
  const r = await page.evaluate((keys) => {
    const time = (frames) => {
      const t0 = performance.now();
      const run = window.vantrel.runFrames(keys, frames);
      return { ms: performance.now() - t0, frames: run.frames };
    };
    const one = time(1), all = time(5000);
    return { ms: all.ms - one.ms, frames: all.frames };
  }, lapKeys);
  lapFrames = r.frames;
  wasmRuns.push((r.ms * 1000) / (r.frames - 1));
}
// The same lap through the runners, natively and under node (WebAssembly in
// node's V8), with --draw so that every frame is drawn (and nothing written); less a run of one
// frame, which is the programs' start-up.
const work = mkdtempSync(join(tmpdir(), 'vantrel-bench-'));
function runnerFrameUs(command, prefix) {
  const run = (frames) => {
    const t0 = process.hrtime.bigint();
    execFileSync(command, [...prefix, '--keys', join(source, 'tests/runs/lap.keys'), '--frames',
      String(frames), '--draw'], { cwd: work, stdio: 'ignore' });
    return Number(process.hrtime.bigint() - t0) / 1000;
  };
  const times = [];
  for (let i = 0; i < 11; ++i) times.push((run(5000) - run(1)) / (lapFrames - 1));
  return median(times);
}
const nativeUs = runnerFrameUs(nativeRunner, []);
const nodeUs = runnerFrameUs(process.execPath, [join(build, 'vantrel-replay.js')]);
rmSync(work, { recursive: true, force: true });
console.log(`frame step with its drawing, median of ${wasmRuns.length}: wasm in Chromium ` +
  `${median(wasmRuns).toFixed(1)} us (test hook); runners with --draw: native ${nativeUs.toFixed(1)} us, ` +
  `wasm under node ${nodeUs.toFixed(1)} us; ${lapFrames} frames of the lap`);

// CPU of the browser's processes while driving: 10 s with the throttle held.
// Every process below this one: Chromium and its helpers.
function cpuTicks(pid) {
  let total = 0;
  const children = (p) => {
    try {
      return readFileSync(`/proc/${p}/task/${p}/children`, 'utf8').split(' ').filter(Boolean);
    } catch { return []; }
  };
  const walk = (p) => {
    try {
      const fields = readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ');
      total += Number(fields[11]) + Number(fields[12]);
    } catch { return; }
    for (const c of children(p)) walk(c);
  };
  for (const c of children(pid)) walk(c);
  return total;
}
const pid = process.pid;
await page.click('#again');
await page.keyboard.down('ArrowUp');
const hz = Number(execFileSync('getconf', ['CLK_TCK']).toString());
const samples = [];
for (let i = 0; i < 5; ++i) {
  const c0 = cpuTicks(pid), t0 = performance.now();
  await page.waitForTimeout(2000);
  samples.push(((cpuTicks(pid) - c0) / hz) / ((performance.now() - t0) / 1000) * 100);
}
await page.keyboard.up('ArrowUp');
console.log(`browser CPU while driving: median ${median(samples).toFixed(1)} % of one core ` +
  `(all its processes, 5 spans of 2 s)`);
await browser.close();
server.close();
