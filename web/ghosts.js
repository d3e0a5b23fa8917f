// The ghosts raced beside the player, up to three at once, in the window's
// order: what the player picked, the latest first (a row chosen with "Race",
// the author lap picked with R in the track menu), then the board's record,
// the next rank above the player and, last, the player's kept best, as the
// window races ghost = best, record, next. The first is the target of the
// gaps; each is named in its legend as in the window (the next rank by its
// player). The board's come in as they are answered, never holding up a
// frame, and join the drive on now.
import * as board from './board.js';
import { boardTrackOf } from './board_table.js';
import { $ } from './dom.js';
import { handOver, seconds } from './game.js';

const kMostGhosts = 3;  // as the game races (game/time_trial.h)

// What the page races, in order: [{name (the legend's), who (the line's), script}].
export function wantedGhosts(page) {
  const list = [];
  const add = (name, who, script) => {
    if (!script || list.length === kMostGhosts || list.some((g) => g.script === script)) return;
    list.push({ name, who, script });
  };
  const r = page.rivals.key === page.trackKey ? page.rivals : {};
  const picked = page.raceRows.map((row) => ({ at: row.at, name: row.player, who: row.player, script: row.script }));
  if (page.authorFor === page.trackKey && r.author)
    picked.push({ at: page.authorAt, name: 'author', who: 'the author lap', script: r.author });
  picked.sort((a, b) => b.at - a.at);
  for (const g of picked) add(g.name, g.who, g.script);
  if (r.record) add('record', `the record (${r.record.player})`, r.record.script);
  if (r.next) add(r.next.player, `the next rank (${r.next.player})`, r.next.script);
  add('best', 'your best', page.bestScript);
  return list;
}

// The list handed to the game, for the drive on now and those to come.
export function raceGhosts(page) {
  const { api, hook } = page;
  const list = wantedGhosts(page);
  api.clearGhosts();
  for (const g of list) handOver(page, (size) => api.addGhost(size, g.name), g.script);
  const raced = [];
  for (let i = 0, n = api.ghostsRaced(); i < n; ++i)
    raced.push({ name: api.ghostName(i), frames: api.ghostFrames(i) });
  hook.ghosts = raced;
  // Each raced ghost's entry of the list (one whose keys drive no lap here is not raced).
  const named = [];
  for (let i = 0, j = 0; i < raced.length && j < list.length; ++j)
    if (raced[i].name === list[j].name.slice(0, raced[i].name.length)) named.push({ ...list[j], frames: raced[i++].frames });
  const first = named[0];
  hook.ghost = first ? { player: first.name === 'best' ? null : first.who, frames: first.frames } : null;
  const who = named.map((g) => `${g.who} ${seconds(page, g.frames)}`);
  $('ghost-line').textContent = who.length
    ? `${who.length === 1 ? 'Ghost' : 'Ghosts'}: ${who.join(', ')} (G shows or hides them)` : '';
}

// A row's lap (of GET /api/tracks/KEY/laps) with its keys, or null.
async function rowLap(row) {
  if (!row) return null;
  try {
    return { id: row.id, player: row.player, script: await board.keys(row.id) };
  } catch {
    return null;
  }
}

// The board's rivals of the track driven, asked anew (at its start, once the
// board answers, after a lap is sent); the built-in author lap at once.
export async function askRivals(page) {
  const key = page.trackKey;
  const asked = ++page.rivalsAsked;
  const builtin = /^\d+$/.test(key) ? page.api.authorScript(Number(key)) || null : null;
  const kept = page.rivals.key === key ? page.rivals : null;
  page.rivals = { key, author: builtin || kept?.author || null, record: kept?.record || null,
    next: kept?.next || null };
  raceGhosts(page);
  const t = boardTrackOf(page, key);
  if (!t) return;
  const me = board.account()?.name || null;
  const mine = (row) => me && row && row.player.toLowerCase() === me.toLowerCase();
  // Each raced as soon as it comes, while the track and the question are the latest.
  const arrived = (what) => (value) => {
    if (asked !== page.rivalsAsked || page.trackKey !== key) return;
    page.rivals[what] = value;
    raceGhosts(page);
  };
  // The player's own record is their best, raced already.
  const record = mine(t.record) ? Promise.resolve(null) : rowLap(t.record);
  record.then(arrived('record'));
  if (me) {
    const next = board.next(t.id, me).then((a) => rowLap(a.next), () => null);
    // The next rank above the player is the record holder's row when the player is second.
    Promise.all([next, record]).then(([n, r]) => arrived('next')(n && n.id !== r?.id ? n : null));
  } else {
    arrived('next')(null);
  }
  if (!builtin) (t.author_lap ? board.author(t.id).catch(() => null) : Promise.resolve(null)).then(arrived('author'));
}

// A row chosen with "Race": raced first, the latest of them first.
export function raceRow(page, lap) {
  page.raceRows = [{ ...lap, at: ++page.picks }, ...page.raceRows.filter((r) => r.id !== lap.id)].slice(0, kMostGhosts);
  raceGhosts(page);
}
