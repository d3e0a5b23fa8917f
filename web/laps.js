// The best lap kept in the browser and the ghost raced: handed to the game
// at each drive, and each new best taken from it after the frames run.
import * as board from './board.js';
import { sendLap } from './board_send.js';
import { boardNote, refreshTable } from './board_table.js';
import { $ } from './dom.js';
import { gameText, handOver, seconds } from './game.js';

// The kept best and the ghost handed to the game for the drive on now and
// those to come; a kept lap that does not drive its track is dropped, as the
// desktop sets such a file aside.
export function ghostShown(page) {
  const { api, hook, ghostLap } = page;
  const best = board.best(page.trackKey);
  let bestFrames = handOver(page, api.setBest, best || '');
  if (best && bestFrames < 0) {
    boardNote(`Your kept lap of this track does not drive it (${gameText(page)}); it is dropped.`);
    board.keepBest(page.trackKey, null);
    bestFrames = handOver(page, api.setBest, '');
  }
  const script = ghostLap ? ghostLap.script : best && bestFrames > 0 ? best : '';
  const ghostFrames = handOver(page, api.setGhost, script);
  hook.best = bestFrames > 0 ? bestFrames : null;
  hook.ghost = ghostFrames > 0 ? { player: ghostLap ? ghostLap.player : null, frames: ghostFrames } : null;
  $('ghost-line').textContent = !hook.ghost ? ''
    : `Ghost: ${ghostLap ? ghostLap.player : 'your best'}, ${seconds(page, ghostFrames)} (G hides it)`;
}

// After the frames run: each lap of the drive that beats the kept best is
// kept, raced as the ghost (unless a row's lap is) and sent to the board.
export function takeLaps(page) {
  const { api, hook } = page;
  const done = api.lapsDone();
  const before = page.lapsTaken;
  let newBest = null;
  for (; page.lapsTaken < done; ++page.lapsTaken) {
    const frames = api.lapFrames(page.lapsTaken);
    if (hook.best === null || frames < hook.best) {
      newBest = api.lapScript(page.lapsTaken);
      hook.best = frames;
    }
  }
  if (newBest === null) {
    if (done > before) refreshTable(page);
    return;
  }
  board.keepBest(page.trackKey, newBest);
  if (page.running) ghostShown(page);  // else the next drive takes it
  sendLap(page, { key: page.trackKey, script: newBest });
}
