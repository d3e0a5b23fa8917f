// Enter in the page starts the drive again at once, in Debian's Chromium:
// the screen is a fresh start's, the drive's recording holds only what was
// driven after it, and the native runner replays that recording to the
// page's screen. The keys still held are pressed in the new drive.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { readPng } from './png.mjs';
import * as fixture from './page_fixture.mjs';
import { firstDifference, framesOn, nativeRunner, screen, state } from './page_fixture.mjs';

const noNative = !existsSync(nativeRunner) && `no native runner at ${nativeRunner}`;

const fx = fixture.pageFixture({ work: 'vantrel-restart-', server: true });
const openGame = (t) => fixture.openGame(t, fx);

async function recording(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const path = join(fx.work, `drive-${Date.now()}.keys`);
  await download.saveAs(path);
  return { path, script: readFileSync(path, 'utf8') };
}

test('Enter starts again at the start line: a fresh start\'s screen, a new recording',
  { skip: noNative }, async (t) => {
    const page = await openGame(t);
    const fresh = await screen(page);
    // Off the line with a turn, then Enter with no key held.
    await page.keyboard.down('ArrowUp');
    await page.keyboard.down('ArrowLeft');
    await framesOn(page, 30);
    await page.keyboard.up('ArrowLeft');
    await page.keyboard.up('ArrowUp');
    await framesOn(page, 2);
    assert.notEqual(firstDifference(await screen(page), fresh), null, 'the car never moved');
    const before = (await state(page)).frames;
    await page.keyboard.press('Enter');
    await page.waitForFunction((f) => window.vantrel.state().frames < f, before);
    await framesOn(page, 3);
    assert.ok((await state(page)).running);
    assert.equal(firstDifference(await screen(page), fresh), null, 'not the fresh start\'s screen');
    // The drive after Enter: the throttle alone, held into a second Enter.
    await page.keyboard.down('ArrowUp');
    await framesOn(page, 20);
    const second = (await state(page)).frames;
    await page.keyboard.press('Enter');
    await page.waitForFunction((f) => window.vantrel.state().frames < f, second);
    await framesOn(page, 25);
    assert.equal((await state(page)).held.up, 1, 'the throttle held is not held after Enter');
    await page.keyboard.up('ArrowUp');
    await framesOn(page, 3);
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => !window.vantrel.state().running);
    await page.keyboard.up('Escape');
    const shown = await screen(page);
    const { path, script } = await recording(page);
    const events = script.split('\n').filter((l) => l && !l.startsWith('#'));
    assert.match(events[0], /^0 0xE0 \+up$/, `the held throttle is not pressed in frame 0:\n${script}`);
    assert.doesNotMatch(script, /left|enter|0x1C/i, `keys of before Enter recorded:\n${script}`);
    const frames = Number(/^# (\d+) frames/m.exec(script)[1]);
    execFileSync(nativeRunner, ['--keys', path, '--frames', String(frames), '--png',
      `${frames - 1}:drive.png`], { cwd: fx.work, stdio: ['ignore', 'pipe', 'pipe'] });
    assert.equal(firstDifference(shown, readPng(join(fx.work, 'drive.png')).rgba), null,
      'the recording does not replay to the page\'s screen');
  });
