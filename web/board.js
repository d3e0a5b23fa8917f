// The board beside the page: its API over fetch, on the page's own origin
// (api/ beside index.html), and what the page keeps in the browser's storage
// (the player's name and token, the best lap of each track, the outbox of laps
// not yet sent). Every call is a promise; none of them ever holds up a frame.
const kWaitMs = 10000;  // an answer later than this is taken as none
const kAccount = 'vantrel.account';
const kBestPrefix = 'vantrel.best.';
const kSectorsPrefix = 'vantrel.sectors.';
const kOutbox = 'vantrel.outbox';
const kMostWaiting = 50;  // laps kept for a board that does not answer; the oldest go first

// What the board said, or status 0 when no board answered at all.
export class BoardError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

async function call(method, path, { body, token, as = 'json' } = {}) {
  const headers = {};
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (token) headers.Authorization = `Bearer ${token}`;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), kWaitMs);
  let response;
  try {
    response = await fetch(`api/${path}`, {
      method, headers, cache: 'no-store', signal: controller.signal,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (response.ok && as === 'text') return await response.text();
    if (response.ok && as === 'bytes') return new Uint8Array(await response.arrayBuffer());
    // A static host answers with its own pages, never with the board's JSON.
    if (!(response.headers.get('Content-Type') || '').startsWith('application/json'))
      throw new BoardError(0, 'no board answers here');
    const value = await response.json();
    if (!response.ok)
      throw new BoardError(response.status, String(value?.error || `the board answered ${response.status}`));
    return value;
  } catch (error) {
    if (error instanceof BoardError) throw error;
    throw new BoardError(0, 'no board answers here');
  } finally {
    clearTimeout(timer);
  }
}

function stored(key) {
  try { return localStorage.getItem(key); } catch { return null; }
}
function store(key, value) {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
    return true;
  } catch { return false; }  // storage full or refused: the lap lives this visit only
}

export const tracks = () => call('GET', 'tracks');
export const table = (track, limit = 10, offset = 0) =>
  call('GET', `tracks/${encodeURIComponent(track)}/laps?limit=${limit}&offset=${offset}`);
export const picture = (track) => call('GET', `tracks/${encodeURIComponent(track)}/picture`, { as: 'bytes' });
// GET /api/tracks/KEY/next: {player, next}, each a row of the table or null.
export const next = (track, player) =>
  call('GET', `tracks/${encodeURIComponent(track)}/next?player=${encodeURIComponent(player)}`);
// The track's author lap, a key script (404 when it has none).
export const author = (track) => call('GET', `tracks/${encodeURIComponent(track)}/author`, { as: 'text' });
export const keys = (id) => call('GET', `laps/${encodeURIComponent(id)}/keys`, { as: 'text' });
export const join = (name) => call('POST', 'players', { body: { name } });
export const send = (token, track, keys) => call('POST', 'laps', { token, body: { track, keys } });
// The player a key is the key of: {name}.
export const me = (token) => call('GET', 'players/me', { token });

// {name, token} of the player on this board, or null.
export function account() {
  try {
    const a = JSON.parse(stored(kAccount));
    return a && typeof a.name === 'string' && typeof a.token === 'string' ? a : null;
  } catch { return null; }
}
export const keepAccount = (a) =>
  store(kAccount, a ? JSON.stringify({ name: a.name, token: a.token }) : null);

// The key script of the player's best lap on a track ("1" to "3" for the
// built-in ones, else the board's key), or null.
export const best = (track) => stored(kBestPrefix + track);
export const keepBest = (track, script) => store(kBestPrefix + track, script);

// The player's best sector times on a track, each over every lap they drove
// there (their sum is the theoretical best), kept beside the best lap: four
// frame counts, or null (none kept, as for a best kept before they were).
export function sectors(track) {
  try {
    const s = JSON.parse(stored(kSectorsPrefix + track));
    return Array.isArray(s) && s.length === 4 && s.every((n) => Number.isInteger(n) && n > 0) ? s : null;
  } catch { return null; }
}
export const keepSectors = (track, s) => store(kSectorsPrefix + track, s ? JSON.stringify(s) : null);

// The laps waiting for the board, oldest first: [{key, script}], key the
// page's track ("1" to "3", or the board's key).
export function outbox() {
  try {
    const laps = JSON.parse(stored(kOutbox));
    return Array.isArray(laps)
      ? laps.filter((l) => l && typeof l.key === 'string' && typeof l.script === 'string') : [];
  } catch { return []; }
}
// Kept before it is sent, so that no reload, crash or board away loses it.
export function putLap(lap) {
  const laps = outbox();
  laps.push({ key: lap.key, script: lap.script });
  return store(kOutbox, JSON.stringify(laps.slice(-kMostWaiting)));
}
// The oldest lap taken out: sent, or refused for what it is.
export function takeLap(lap) {
  const laps = outbox();
  const at = laps.findIndex((l) => l.key === lap.key && l.script === lap.script);
  if (at >= 0) laps.splice(at, 1);
  return store(kOutbox, laps.length ? JSON.stringify(laps) : null);
}
