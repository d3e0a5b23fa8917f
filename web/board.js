// The board beside the page: its API over fetch, on the page's own origin
// (api/ beside index.html), and what the page keeps in the browser's storage
// (the player's name and token, the best lap of each track). Every call is a
// promise; none of them ever holds up a frame.
'use strict';

const vantrelBoard = (() => {
  const kWaitMs = 10000;  // an answer later than this is taken as none
  const kAccount = 'vantrel.account';
  const kBestPrefix = 'vantrel.best.';

  // What the board said, or status 0 when no board answered at all.
  class BoardError extends Error {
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

  return {
    BoardError,
    tracks: () => call('GET', 'tracks'),
    table: (track, limit = 10, offset = 0) =>
      call('GET', `tracks/${encodeURIComponent(track)}/laps?limit=${limit}&offset=${offset}`),
    picture: (track) => call('GET', `tracks/${encodeURIComponent(track)}/picture`, { as: 'bytes' }),
    keys: (id) => call('GET', `laps/${encodeURIComponent(id)}/keys`, { as: 'text' }),
    join: (name) => call('POST', 'players', { body: { name } }),
    send: (token, track, keys) => call('POST', 'laps', { token, body: { track, keys } }),

    // {name, token} of the player on this board, or null.
    account() {
      try {
        const a = JSON.parse(stored(kAccount));
        return a && typeof a.name === 'string' && typeof a.token === 'string' ? a : null;
      } catch { return null; }
    },
    keepAccount: (a) => store(kAccount, a ? JSON.stringify({ name: a.name, token: a.token }) : null),
    // The key script of the player's best lap on a track ("1" to "3" for the
    // built-in ones, else the board's key), or null.
    best: (track) => stored(kBestPrefix + track),
    keepBest: (track, script) => store(kBestPrefix + track, script),
  };
})();
