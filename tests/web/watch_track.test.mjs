// "Watch a drive" with a key script recorded on another track, in Debian's
// Chromium (playwright-core) on the built site from a static server: one line
// says so and the script is watched on its own track, as the runner drives
// it; a script of the track chosen, or one that names none, says nothing.
//
//   VANTREL_SITE=build-web/site node --test tests/web/watch_track.test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import * as fixture from './page_fixture.mjs';
import { source } from './page_fixture.mjs';

const track2 = readFileSync(join(source, 'tests/runs/lap-track2.keys'), 'utf8')
  .split('\n').filter((l) => l !== '' && !l.startsWith('#')).join('\n') + '\n';
const recorded = (n) => `${track2}# 800 frames: vantrel-replay --keys rec.keys --frames 800${n === 1 ? '' : ` --track ${n}`}\n`;

const fx = fixture.pageFixture({ work: 'vantrel-watch-', server: true });

const cases = [
  { what: 'a track-2 record on track 1', script: recorded(2), line: 'rec.keys was driven on track 2; it is watched there.', track: '2' },
  { what: 'a track-1 record on track 1', script: recorded(1), line: '', track: '1' },
  { what: 'a script that names no track', script: track2, line: '', track: '1' },
];
for (const c of cases) {
  test(`watching ${c.what}`, async (t) => {
    const page = await fixture.openGame(t, fx);
    await page.setInputFiles('#watch', { name: 'rec.keys', mimeType: 'text/plain', buffer: Buffer.from(c.script) });
    await page.waitForFunction(() => window.vantrel.state().watching);
    assert.equal((await page.textContent('#messages')).trim(), c.line);
    assert.equal(await page.inputValue('#track'), c.track);
  });
}
