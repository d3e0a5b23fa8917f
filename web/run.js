// A run: the player's drive or a watched key script, from its start to its
// end, and the frame loop between. A frame runs from the animation callback
// whenever the PC's timer tick has moved on; the game decides, from the tick,
// whether one is due.
import { $, showMessages } from './dom.js';
import { scriptIn, screenBase64 } from './game.js';
import { press, releaseAll } from './input.js';
import { ghostShown, takeLaps } from './laps.js';
import { draw } from './screen.js';
import { watchedTrack } from './tracks.js';

// The BIOS tick of now: one each 65,536 timer pulses since the run began.
function tick(page) {
  const ms = performance.now() - page.clockStart;
  return Math.floor((ms * page.timerHz) / (page.pulsesPerTick * 1000)) & 0xffff;
}

function onAnimationFrame(page) {
  page.animating = false;
  if (!page.running || page.paused) return;
  const result = page.api.frame(tick(page));
  if (result !== 0) draw(page);
  if (result === 1 && page.api.framesRun() === 1) page.hook.firstScreen = screenBase64(page);
  // The track menu open: the run stands with this frame on the screen.
  if (page.menu.open && result !== 2) {
    setPaused(page, true);
    return;
  }
  page.hook.frames = page.api.framesRun();
  takeLaps(page);
  if (result === 2) runEnded(page);
  else animate(page);
}

function animate(page) {
  if (!page.animating) {
    page.animating = true;
    requestAnimationFrame(() => onAnimationFrame(page));
  }
}

// As in the window: paused, the tick stands still, so no frame runs; the
// clock it follows is set on by the time spent paused.
export function setPaused(page, on) {
  if (on === page.paused || (on && !page.running)) return;
  page.paused = on;
  $('paused').hidden = !on || page.menu.open;
  document.querySelector('#touch [data-action=pause]').setAttribute('aria-pressed', String(on));
  if (on) {
    page.pausedAt = performance.now();
  } else {
    page.clockStart += performance.now() - page.pausedAt;
    animate(page);
  }
}

function beginRun(page) {
  releaseAll(page);
  setPaused(page, false);
  page.running = true;
  $('over').hidden = true;
  $('stop').hidden = false;
  page.clockStart = performance.now();
  $('status').textContent = page.api.watching() ? 'watching a drive; Esc stops it' : '';
  animate(page);
}

// The player's drive on the track chosen, from the start line.
export function drive(page) {
  page.gameLines = [];
  page.lapsTaken = 0;
  ++page.drives;
  page.hook.firstScreen = null;
  page.api.driveStart('', page.track);
  ghostShown(page);
  showMessages(page.ownPictures ? page.gameLines : []);
  beginRun(page);
}

// A key script watched at the game's pace; `name` says whose in messages.
export function watch(page, name, bytes) {
  page.gameLines = [];
  const refused = scriptIn(page, bytes);
  const said = refused ? null : watchedTrack(page, name, page.api.scriptTrack(bytes.length));
  const error = refused || page.api.watchStart(bytes.length, '', page.track);
  if (error) {
    showMessages([`${name}: ${error}`]);
    return;
  }
  showMessages([...(said ? [said] : []), ...(page.ownPictures ? page.gameLines : [])]);
  beginRun(page);
}

// A new drive from the start line, its own recording; the keys still held
// are pressed in its first frame, as the window does.
export function restart(page) {
  const kept = [...page.held.entries()];
  page.held.clear();  // the old drive's keys end with it
  drive(page);
  for (const [name, key] of kept) press(page, name, key);
}

export function runEnded(page) {
  setPaused(page, false);
  page.running = false;
  releaseAll(page);
  const frames = page.api.recordedFrames();
  const watched = page.api.watching();
  $('over-text').textContent = watched ? 'The drive you watched is over.' : 'The run is over.';
  $('download').hidden = watched || frames === 0;
  $('over').hidden = false;
  $('stop').hidden = true;
  $('status').textContent = '';
  $('again').focus({ preventScroll: true });
}

export function stop(page) {
  if (!page.running) return;
  page.api.driveStop();
  runEnded(page);
}
