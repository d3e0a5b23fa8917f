// The track menu, as the window's: before the first run and on T, over the
// picture (HTML over the canvas, never the game's video memory). Each track
// has its name, its map, the player's best lap and medal, the board's record
// and the theoretical best (the sum of the player's best sectors); the arrows
// choose, Enter drives it, A races its author lap as a ghost, T or Esc closes.
// The run stands while it is open.
import * as board from './board.js';
import { boardTrackOf } from './board_table.js';
import { $ } from './dom.js';
import { handOver, seconds, withSectors } from './game.js';
import { setPaused } from './run.js';
import { chooseTrack } from './tracks.js';

const kMostBoardTracks = 12;  // the board's own tracks the menu lists
const builtin = (key) => /^\d+$/.test(key);
const fileOf = (key) => `board-${key.slice(0, 16)}.pcx`;  // where a board's picture is written

// The lap a kept script drives on the menu's track: {frames, theory}, or null.
function keptLap(page, key) {
  const script = board.best(key);
  if (!script) return null;
  const frames = handOver(page, page.api.menuLap, script);
  if (frames <= 0) return null;
  return { frames, theory: withSectors(page, board.sectors(key), page.api.takeMenuSectors).theory };
}

// One track of the menu, its picture read by the game already (menuTrack).
function entryOf(page, key, name) {
  const { api } = page;
  const side = api.menuSide();
  const at = api.menuMap();
  const map = new ImageData(new Uint8ClampedArray(page.game.HEAPU8.subarray(at, at + side * side * 4)), side, side);
  const t = boardTrackOf(page, key);
  const own = [0, 1, 2, 3].map((i) => api.menuMedalTime(i));
  const targets = t?.targets || (own[0] > 0 || own[1] > 0
    ? { author: own[0], gold: own[1], silver: own[2], bronze: own[3] } : null);
  const lap = keptLap(page, key);
  const medal = lap && targets
    ? api.medalOf(lap.frames, targets.author, targets.gold, targets.silver, targets.bronze) : '';
  const author = builtin(key) ? !!api.authorScript(Number(key)) : !!t?.author_lap;
  return { key, name, map, best: lap?.frames ?? null, medal,
    theory: lap?.theory ?? null,
    record: t?.record ? { player: t.record.player, frames: t.record.frames } : null,
    author: author ? targets?.author || 0 : null, targets };
}

// The menu's tracks: the built-in ones at once, the board's as their pictures come.
async function listMenu(page) {
  const built = ++page.menu.built;
  const entries = [];
  for (let n = 1; page.api.trackName(n); ++n) {
    if (page.api.menuTrack(n, '')) entries.push(entryOf(page, String(n), `Track ${n}: ${page.api.trackName(n)}`));
  }
  page.menu.tracks = entries;
  showMenu(page);
  const theirs = page.boardTracks ? [...page.boardTracks.values()].filter((t) => !t.number) : [];
  for (const t of theirs.slice(0, kMostBoardTracks)) {
    try {
      if (!page.game.FS.analyzePath(fileOf(t.id)).exists) page.game.FS.writeFile(fileOf(t.id), await board.picture(t.id));
    } catch {
      continue;  // no picture: the track is not offered
    }
    if (built !== page.menu.built) return;  // the menu was made again meanwhile
    if (page.api.menuTrack(1, fileOf(t.id))) entries.push(entryOf(page, t.id, t.name));
    showMenu(page);
  }
}

const time = (page, frames) => (frames ? `${seconds(page, frames)} s` : '-');

function showMenu(page) {
  const { menu } = page;
  const list = $('menu-tracks');
  list.replaceChildren();
  menu.at = Math.min(menu.at, Math.max(0, menu.tracks.length - 1));
  menu.tracks.forEach((m, i) => {
    const li = document.createElement('li');
    li.className = i === menu.at ? 'at' : '';
    li.setAttribute('role', 'option');
    li.setAttribute('aria-selected', String(i === menu.at));
    const canvas = document.createElement('canvas');
    canvas.width = m.map.width;
    canvas.height = m.map.height;
    canvas.getContext('2d').putImageData(m.map, 0, 0);
    const title = document.createElement('strong');
    title.textContent = m.name;  // a board's name is text, never markup
    li.append(canvas, title);
    const lines = [
      `Best ${time(page, m.best)}`,
      m.medal ? `${m.medal} medal` : m.best && m.targets ? 'No medal' : 'Medal -',
      `Theoretical ${time(page, m.theory)}`,
      m.record ? `Record ${time(page, m.record.frames)} (${m.record.player})` : 'Record -',
    ];
    if (m.author !== null) {
      const racing = page.authorFor === m.key;
      lines.push(`Author ${time(page, m.author)}${racing ? ', raced' : ''}`);
    }
    for (const line of lines) {
      const span = document.createElement('span');
      span.textContent = line;
      li.append(span);
    }
    li.addEventListener('click', () => {
      menu.at = i;
      pick(page);
    });
    list.append(li);
  });
  page.hook.menu = { open: menu.open, at: menu.at,
    tracks: menu.tracks.map((m) => ({ key: m.key, name: m.name, best: m.best, medal: m.medal,
      theory: m.theory, record: m.record, author: m.author })) };
}

// The menu made again while it is open: the board answered, a lap was kept.
export function refreshMenu(page) {
  if (page.menu.open) listMenu(page);
}

export function openMenu(page) {
  const { menu } = page;
  menu.open = true;
  $('menu').hidden = false;
  $('paused').hidden = true;
  const at = menu.tracks.findIndex((m) => m.key === page.trackKey);
  if (at >= 0) menu.at = at;
  listMenu(page);  // the run stands after its next frame (run.js)
}

export function closeMenu(page) {
  page.menu.open = false;
  $('menu').hidden = true;
  if (page.hook.menu) page.hook.menu.open = false;
  setPaused(page, false);
}

function pick(page) {
  const m = page.menu.tracks[page.menu.at];
  if (!m) return;
  closeMenu(page);
  chooseTrack(page, m.key);
}

// A key while the menu is open, or T: true when the menu takes it.
export function menuKey(page, event) {
  const { menu } = page;
  if (!menu.open) {
    if (event.code !== 'KeyT' || event.ctrlKey || event.metaKey || event.altKey) return false;
    if (!event.repeat) openMenu(page);
    return true;
  }
  event.preventDefault();
  if (event.repeat && !event.code.startsWith('Arrow')) return true;
  const count = menu.tracks.length;
  if (event.code === 'KeyT' || event.code === 'Escape') closeMenu(page);
  else if (count && (event.code === 'ArrowLeft' || event.code === 'ArrowUp')) menu.at = (menu.at + count - 1) % count;
  else if (count && (event.code === 'ArrowRight' || event.code === 'ArrowDown')) menu.at = (menu.at + 1) % count;
  else if (event.code === 'Enter' || event.code === 'NumpadEnter') pick(page);
  else if (event.code === 'KeyA' && menu.tracks[menu.at]?.author !== null) {
    const key = menu.tracks[menu.at].key;
    page.authorFor = page.authorFor === key ? null : key;
  }
  if (menu.open) showMenu(page);
  return true;
}
