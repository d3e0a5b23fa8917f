// The page's laps on their way to the board. Each new best goes into the
// outbox first (the browser's storage), and from there to the board with any
// still waiting: at once, at the next lap, at the next start, or when the
// browser is back online. No frame ever waits on it.
import { askName } from './board_account.js';
import { boardFound, boardNote, boardTrackOf, readTracks, refreshTable } from './board_table.js';
import * as board from './board.js';
import { seconds } from './game.js';
import { askRivals } from './ghosts.js';

export function sendLap(page, lap) {
  if (!board.putLap(lap)) boardNote('The browser keeps nothing more: the lap is not kept.');
  sendWaiting(page);
}

function waitingNote(page) {
  const n = board.outbox().length;
  page.hook.waiting = n;
  if (n) boardNote(`Waiting for the board (${n} ${n === 1 ? 'lap' : 'laps'}).`);
  return n;
}

// One sender at a time: a call while one runs goes after it.
export function sendWaiting(page) {
  const send = () => sendOutbox(page);
  page.sending = (page.sending || Promise.resolve()).then(send, send);
  return page.sending;
}

async function sendOutbox(page) {
  const { api, hook } = page;
  if (!board.outbox().length) return;
  if (!page.boardTracks) {
    try {
      const all = await readTracks(page);  // the board back
      if (hook.board === false) boardFound(page, all);
    } catch {
      // Away since the start (or a host with none): kept, and quiet.
      hook.waiting = board.outbox().length;
      return;
    }
  }
  const account = board.account();
  if (!account) {
    askName();
    waitingNote(page);
    return;
  }
  const drive = page.drives;
  const sameDrive = () => page.running && drive === page.drives;
  for (const lap of board.outbox()) {
    const t = boardTrackOf(page, lap.key);
    if (!t) {
      board.takeLap(lap);
      boardNote('The board has no such track: a lap of it is set aside.');
      continue;
    }
    hook.inFlight += 1;
    try {
      let answer;
      try {
        answer = await board.send(account.token, t.id, lap.script);
      } catch (error) {
        // No answer, the board's trouble or too many at once: it waits.
        if (error.status === 0 || error.status >= 500 || error.status === 429) {
          if (waitingNote(page) && sameDrive()) api.addToLine(`waiting for the board (${hook.waiting})`);
          return;
        }
        if (error.status === 401) {  // the key is no more: a name or a key is asked, the lap waits
          board.keepAccount(null);
          askName();
        } else {
          board.takeLap(lap);  // refused for what it is
        }
        boardNote(`The board did not take the lap: ${error.message}.`);
        hook.refused = error.message;
        if (error.status === 401) return;
        continue;
      }
      board.takeLap(lap);
      await readTracks(page).catch(() => {});
      const players = boardTrackOf(page, lap.key)?.players ?? answer.rank;
      hook.rank = { rank: answer.rank, of: players, frames: answer.frames };
      // The rank joins the lap's line while the same drive runs.
      if (sameDrive()) api.addToLine(`Rank ${answer.rank} of ${players}`);
      boardNote(answer.best ? `Sent: rank ${answer.rank} of ${players}.`
        : `Sent; the board keeps your faster lap of ${seconds(page, answer.frames)}.`);
    } finally {
      hook.inFlight -= 1;
      hook.sent += 1;
    }
  }
  hook.waiting = board.outbox().length;
  refreshTable(page);
  askRivals(page);  // the next rank above is another now
}
