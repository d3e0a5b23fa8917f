// The best lap kept in the browser, with the player's best sectors, and the
// ghosts raced: handed to the game at each drive, and each new best taken
// from it after the frames run.
import * as board from './board.js';
import { sendLap } from './board_send.js';
import { boardNote, refreshTable } from './board_table.js';
import { gameText, handOver, withSectors } from './game.js';
import { raceGhosts } from './ghosts.js';

// The kept best and the ghosts handed to the game for the drive on now and
// those to come; a kept lap that does not drive its track is dropped, as the
// desktop sets such a file aside.
export function ghostShown(page) {
  const { api, hook } = page;
  const best = board.best(page.trackKey);
  let bestFrames = handOver(page, api.setBest, best || '');
  if (best && bestFrames < 0) {
    boardNote(`Your kept lap of this track does not drive it (${gameText(page)}); it is dropped.`);
    board.keepBest(page.trackKey, null);
    board.keepSectors(page.trackKey, null);
    bestFrames = handOver(page, api.setBest, '');
  }
  hook.best = bestFrames > 0 ? bestFrames : null;
  page.bestScript = best && bestFrames > 0 ? best : null;
  raceGhosts(page);
}

// After the frames run: every lap's sectors join the player's best ones; each
// lap that beats the kept best is kept, raced as the best's ghost and sent to
// the board.
export function takeLaps(page) {
  const { api, hook } = page;
  const done = api.lapsDone();
  const before = page.lapsTaken;
  let newBest = null;
  let sectors = board.sectors(page.trackKey);
  for (; page.lapsTaken < done; ++page.lapsTaken) {
    const i = page.lapsTaken;
    const frames = api.lapFrames(i);
    sectors = withSectors(page, sectors, () => api.takeLapSectors(i)).sectors;
    if (hook.best === null || frames < hook.best) {
      newBest = api.lapScript(i);
      hook.best = frames;
    }
  }
  if (done > before) board.keepSectors(page.trackKey, sectors);
  if (newBest === null) {
    if (done > before) refreshTable(page);
    return;
  }
  board.keepBest(page.trackKey, newBest);
  page.bestScript = newBest;
  if (page.running) raceGhosts(page);  // else the next drive takes it
  sendLap(page, { key: page.trackKey, script: newBest });
}
