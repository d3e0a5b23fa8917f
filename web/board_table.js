// The board's panel beside the picture: whether a board answers, its table
// of the track driven (the player's own row found further down), and a row's
// lap raced as the ghost or watched.
import { askName } from './board_account.js';
import { sendWaiting } from './board_send.js';
import * as board from './board.js';
import { $ } from './dom.js';
import { askRivals, raceRow as raceLap } from './ghosts.js';
import { refreshMenu } from './menu.js';
import { drive, watch } from './run.js';

const kRowsShown = 10;
const kPage = 100;  // the table's rows asked for at a time

export function boardNote(text) {
  $('board-note').textContent = text;
}

// The board's entry of a track by the page's key: by its number for a
// built-in one; null while no board answers.
export function boardTrackOf(page, key) {
  if (!page.boardTracks) return null;
  if (page.boardTracks.has(key)) return page.boardTracks.get(key);
  for (const t of page.boardTracks.values()) if (String(t.number) === key) return t;
  return null;
}

export async function readTracks(page) {
  const all = await board.tracks();
  page.boardTracks = new Map(all.map((t) => [t.id, t]));
  return all;
}

// Once, at the start: the board's tracks, or one quiet line that none answers.
export async function askBoard(page) {
  let all;
  try {
    all = await readTracks(page);
  } catch (error) {
    // The page plays as it did before boards: the picture keeps its room.
    $('board').classList.add('none');
    $('no-board').hidden = false;
    $('no-board').textContent = error.status ? `The board: ${error.message}.`
      : 'No board answers here; your best laps stay in this browser.';
    page.hook.board = false;
    return;
  }
  boardFound(page, all);
  sendWaiting(page);  // laps kept while the board did not answer
}

// The board's panel and its tracks, once it answers (at the start, or
// later when a lap kept meanwhile finds it back).
export function boardFound(page, all) {
  $('board').classList.remove('none');
  $('no-board').hidden = true;
  page.hook.board = true;
  const chooser = $('track');
  for (const t of all) {
    if (t.number) continue;  // a built-in track is in the chooser already
    chooser.add(new Option(`${t.name} (from the board)`, t.id));
  }
  if (!board.account()) askName();
  refreshTable(page);
  askRivals(page);
  refreshMenu(page);  // with the board's tracks, records and targets
}

export async function refreshTable(page) {
  const t = boardTrackOf(page, page.trackKey);
  if (!t) return;
  const asked = ++page.tableAsked;  // the latest request wins
  let rows;
  try {
    rows = await board.table(t.id, kPage);
  } catch (error) {
    if (asked === page.tableAsked) boardNote(`The table did not come: ${error.message}.`);
    return;
  }
  if (asked !== page.tableAsked) return;
  const me = board.account()?.name?.toLowerCase();
  const isMine = (row) => me && row.player.toLowerCase() === me;
  let mine = rows.find(isMine) || null;
  // The player's own row further down: the table a page of rows at a time,
  // off the frame's path like every request, until it is found or ends.
  for (let offset = rows.length, rest = rows; me && !mine && rest.length === kPage; offset += kPage) {
    try {
      rest = await board.table(t.id, kPage, offset);
    } catch (error) {
      break;
    }
    if (asked !== page.tableAsked) return;
    mine = rest.find(isMine) || null;
  }
  const body = $('table').tBodies[0];
  body.replaceChildren();
  rows.slice(0, kRowsShown).forEach((row) => body.append(tableRow(page, row, isMine(row))));
  if (mine && mine.rank > kRowsShown) body.append(tableRow(page, mine, true));
  $('own').textContent = mine ? `You: rank ${mine.rank} of ${t.players}`
    : me ? `You (${board.account().name}) have no lap here yet.` : '';
  $('table-title').textContent = `${t.name}: ${t.players} ${t.players === 1 ? 'player' : 'players'}`;
  page.hook.table = rows.slice(0, kRowsShown)
    .map((r) => ({ rank: r.rank, player: r.player, frames: r.frames, id: r.id }));
}

function tableRow(page, row, own) {
  const tr = document.createElement('tr');
  if (own) tr.className = 'own';
  for (const text of [row.rank, row.player, row.seconds.toFixed(2)]) {
    const td = document.createElement('td');
    td.textContent = String(text);  // names are text, never markup
    tr.append(td);
  }
  const td = document.createElement('td');
  for (const [label, action] of [['Race', raceRow], ['Watch', watchRow]]) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.dataset.lap = String(row.id);
    b.addEventListener('click', (event) => {
      event.currentTarget.blur();
      action(page, row);
    });
    td.append(b);
  }
  tr.append(td);
  return tr;
}

async function rowKeys(row) {
  try {
    return await board.keys(row.id);
  } catch (error) {
    boardNote(`The lap's keys did not come: ${error.message}.`);
    return null;
  }
}

// That row's lap raced as a ghost from the player's next lap, first of them.
async function raceRow(page, row) {
  const script = await rowKeys(row);
  if (script === null) return;
  raceLap(page, { id: row.id, player: row.player, script });
  if (!page.running || page.api.watching()) drive(page);
}

async function watchRow(page, row) {
  const script = await rowKeys(row);
  if (script !== null) watch(page, `${row.player}'s lap`, new TextEncoder().encode(script));
}
