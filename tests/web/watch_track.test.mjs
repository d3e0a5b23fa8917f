// "Watch a drive" with a key script recorded on another track, in Debian's
// Chromium (playwright-core) on the built site from a static server: one line
// says so and the script is watched on its own track, as the runner drives
// it; a script of the track chosen, or one that names none, says nothing.
//
//   VANTREL_SITE=build-web/site node --test tests/web/watch_track.test.mjs
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../../tools/serve.mjs';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = resolve(process.env.VANTREL_SITE || join(source, 'build-web/site'));
const track2 = readFileSync(join(source, 'tests/runs/lap-track2.keys'), 'utf8')
  .split('\n').filter((l) => l !== '' && !l.startsWith('#')).join('\n') + '\n';
const recorded = (n) => `${track2}# 800 frames: vantrel-replay --keys rec.keys --frames 800${n === 1 ? '' : ` --track ${n}`}\n`;

let server, address, browser;
before(async () => {
  assert.ok(existsSync(join(site, 'index.html')), `no page in ${site}: build it (tools/web.sh build)`);
  server = await serve(site);
  address = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({ executablePath: process.env.VANTREL_CHROMIUM || '/usr/bin/chromium',
    headless: true, args: ['--disable-dev-shm-usage', '--disable-gpu', '--no-first-run'] });
});
after(async () => {
  await browser?.close();
  server?.close();
});

const cases = [
  { what: 'a track-2 record on track 1', script: recorded(2), line: 'rec.keys was driven on track 2; it is watched there.', track: '2' },
  { what: 'a track-1 record on track 1', script: recorded(1), line: '', track: '1' },
  { what: 'a script that names no track', script: track2, line: '', track: '1' },
];
for (const c of cases) {
  test(`watching ${c.what}`, async (t) => {
    const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
    t.after(() => context.close());
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(address);
    await page.waitForFunction(() => window.vantrel?.firstFrameMs != null);
    await page.setInputFiles('#watch', { name: 'rec.keys', mimeType: 'text/plain', buffer: Buffer.from(c.script) });
    await page.waitForFunction(() => window.vantrel.state().watching);
    assert.equal((await page.textContent('#messages')).trim(), c.line);
    assert.equal(await page.inputValue('#track'), c.track);
    assert.deepEqual(problems, []);
  });
}
