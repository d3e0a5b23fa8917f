// The page around the game: it starts drives, turns the browser's keys and the
// touch buttons into PC key bytes, runs a frame from the animation callback
// whenever the PC's timer tick has moved on, and draws the screen.
'use strict';

(() => {
  // The PC's timer and its tick, as the game counts them (from the game
  // itself once it has loaded).
  let kTimerHz = 0, kPulsesPerTick = 1;
  const kShownWidth = 320, kShownHeight = 240;  // 4:3, as a VGA monitor shows mode 13h

  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), canvas = $('screen'), over = $('over');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(kShownWidth, kShownHeight);

  let game = null;       // the WebAssembly module
  let api = null;        // its page_* functions
  let clockStart = 0;    // performance.now() when the run began
  let running = false;
  let paused = false;    // the run waits: no frame runs and the PC's clock stands still
  let pausedAt = 0;      // performance.now() when it paused
  let animating = false;
  let ownPictures = false;  // the player's own pictures are in use
  let track = 1;         // the built-in track driven
  let trackKey = '1';    // the track's name in the browser's storage: its number, or the board's key
  let gameLines = [];    // what the game said on stderr since the run began
  const held = new Map();  // what the player holds: key name -> PC key

  const hook = {
    ready: false,
    firstFrameMs: null,  // performance.now() when the first frame was drawn
    frames: 0,
    // The board as the page met it: whether one answers (null: not asked
    // yet), the laps sent and on their way, the latest rank, refusal and table.
    board: null, sent: 0, inFlight: 0, rank: null, refused: null, table: null,
    best: null, ghost: null,  // the kept best's frames, the ghost {player, frames}
  };
  window.vantrel = hook;

  function showMessages(lines) {
    const box = $('messages');
    box.textContent = lines.join('\n');
    box.hidden = lines.length === 0;
  }

  function draw() {
    const at = api.shown(1);
    image.data.set(game.HEAPU8.subarray(at, at + kShownWidth * kShownHeight * 4));
    context.putImageData(image, 0, 0);
    if (hook.firstFrameMs === null) hook.firstFrameMs = performance.now();
  }

  // The BIOS tick of now: one each 65,536 timer pulses since the run began.
  function tick() {
    const ticks = Math.floor(((performance.now() - clockStart) * kTimerHz) / (kPulsesPerTick * 1000));
    return ticks & 0xffff;
  }

  function onAnimationFrame() {
    animating = false;
    if (!running || paused) return;
    const result = api.frame(tick());
    if (result !== 0) draw();
    hook.frames = api.framesRun();
    takeLaps();
    if (result === 2) runEnded();
    else animate();
  }

  function animate() {
    if (!animating) {
      animating = true;
      requestAnimationFrame(onAnimationFrame);
    }
  }

  // As in the window: paused, the tick stands still, so no frame runs; the
  // clock it follows is set on by the time spent paused.
  function setPaused(on) {
    if (on === paused || (on && !running)) return;
    paused = on;
    $('paused').hidden = !paused;
    if (paused) {
      pausedAt = performance.now();
    } else {
      clockStart += performance.now() - pausedAt;
      animate();
    }
  }

  function beginRun() {
    releaseAll();
    setPaused(false);
    running = true;
    over.hidden = true;
    $('stop').hidden = false;
    clockStart = performance.now();
    $('status').textContent = api.watching() ? 'watching a drive; Esc stops it' : '';
    animate();
  }

  function drive() {
    gameLines = [];
    lapsTaken = 0;
    ++drives;
    api.driveStart('', track);
    ghostShown();
    showMessages(ownPictures ? gameLines : []);
    beginRun();
  }

  // A key script's bytes into the game's heap, where the game reads it (the
  // same bytes a file gives the runner); null, or what is wrong.
  function scriptIn(bytes) {
    const at = api.scriptBuffer(bytes.length);
    if (!at) return game.UTF8ToString(api.text());
    game.HEAPU8.set(bytes, at);
    return null;
  }

  function watch(name, bytes) {
    gameLines = [];
    const refused = scriptIn(bytes);
    const said = refused ? null : watchedTrack(name, api.scriptTrack(bytes.length));
    const error = refused || api.watchStart(bytes.length, '', track);
    if (error) {
      showMessages([`${name}: ${error}`]);
      return;
    }
    showMessages([...(said ? [said] : []), ...(ownPictures ? gameLines : [])]);
    beginRun();
  }

  // A script recorded on another built-in track than the one chosen is
  // watched on its own, as the runner drives it; one on a picture the page
  // has not got is watched here. Either way one line says so.
  function watchedTrack(name, word) {
    if (!word || word === String(track) && /^\d+$/.test(trackKey)) return null;
    if (/^\d+$/.test(word) && $('track').querySelector(`option[value="${word}"]`)) {
      track = Number(word);
      trackKey = word;
      api.useTrackFile('');
      $('track').value = word;
      ghostLap = null;
      refreshTable();
      return `${name} was driven on track ${word}; it is watched there.`;
    }
    return `${name} was driven on another track (--track ${word}); it is watched on this one.`;
  }

  function runEnded() {
    setPaused(false);
    running = false;
    releaseAll();
    const frames = api.recordedFrames();
    const watched = api.watching();
    $('over-text').textContent = watched ? 'The drive you watched is over.' : 'The run is over.';
    $('download').hidden = watched || frames === 0;
    over.hidden = false;
    $('stop').hidden = true;
    $('status').textContent = '';
    $('again').focus({ preventScroll: true });
  }

  function stop() {
    if (!running) return;
    api.driveStop();
    runEnded();
  }

  // ---- keys ----

  function send(key, down) {
    for (const byte of vantrelKeys.bytes(key, down)) api.keyByte(byte);
  }

  function press(name, key) {
    // A key held down repeats its make code, as a PC keyboard's typematic does.
    held.set(name, key);
    if (running) send(key, true);
  }

  function release(name) {
    const key = held.get(name);
    if (!key) return;
    held.delete(name);
    if (running) send(key, false);
  }

  // A new drive from the start line, its own recording; the keys still held
  // are pressed in its first frame, as the window does.
  function restart() {
    const kept = [...held.entries()];
    held.clear();  // the old drive's keys end with it
    drive();
    for (const [name, key] of kept) press(name, key);
  }

  // Every held key let go, so none sticks while the page is not looking.
  function releaseAll() {
    for (const name of [...held.keys()]) release(name);
    for (const b of document.querySelectorAll('#touch button.held')) b.classList.remove('held');
  }

  function inControl(event) {
    return event.target instanceof Element && event.target.closest('#bar, #over, input');
  }

  // Typing a name on the board is no driving.
  const typing = (event) => event.target instanceof HTMLInputElement && event.target.type === 'text';

  window.addEventListener('keydown', (event) => {
    if (!api || typing(event)) return;
    if (!running) {
      if (event.code === 'Enter' || event.code === 'NumpadEnter') {
        if (!inControl(event)) {
          event.preventDefault();
          drive();
        }
      }
      return;
    }
    if (event.ctrlKey || event.metaKey) return;  // the browser's own shortcuts
    // Enter starts again at the start line at once, as in the window.
    if ((event.code === 'Enter' || event.code === 'NumpadEnter') && !inControl(event)) {
      event.preventDefault();
      if (!event.repeat) restart();
      return;
    }
    if (event.code === 'KeyF' && !event.repeat && !held.has('KeyF')) toggleFullscreen();
    if (event.code === 'KeyM') {  // the sound off and on; the game never sees it
      if (!event.repeat) toggleMute();
      return;
    }
    if (event.code === 'KeyP' || event.code === 'Pause') {  // nor pausing
      if (!event.repeat) setPaused(!paused);
      return;
    }
    // Esc ends the run, paused or not: the game must run a frame to see it.
    if (event.code === 'Escape') setPaused(false);
    const key = vantrelKeys.forCode(event.code);
    if (!key) return;
    if (vantrelKeys.scrolls.has(event.code) || event.code === 'Tab') event.preventDefault();
    press(event.code, key);
  });
  window.addEventListener('keyup', (event) => {
    if (!api) return;
    if (vantrelKeys.scrolls.has(event.code)) event.preventDefault();
    release(event.code);
  });
  window.addEventListener('blur', releaseAll);
  // A hidden page waits, as the window does when it loses the keyboard; P
  // goes on.
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden) return;
    releaseAll();
    setPaused(true);
  });

  // The touch buttons send the grey arrows' bytes, as the keyboard does.
  const touchKeys = { up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight' };
  for (const button of document.querySelectorAll('#touch button')) {
    const code = touchKeys[button.dataset.key];
    const name = 'touch-' + code;
    const down = (event) => {
      event.preventDefault();
      try {
        // The finger may slide off the button and still hold it.
        button.setPointerCapture(event.pointerId);
      } catch { /* a pointer the browser does not know */ }
      button.classList.add('held');
      press(name, vantrelKeys.forCode(code));
    };
    const up = (event) => {
      event.preventDefault();
      button.classList.remove('held');
      release(name);
    };
    button.addEventListener('pointerdown', down);
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('lostpointercapture', up);
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  const showTouch = () => {
    $('touch').hidden = false;
    document.body.classList.add('touch');  // the picture makes room for the buttons
  };
  if (window.matchMedia('(pointer: coarse)').matches) showTouch();
  window.addEventListener('touchstart', showTouch, { once: true, passive: true });

  // ---- sound: the game's own samples, started by the first key or touch ----

  // Browsers start a page's sound only from the player's own key or touch.
  // The output runs at the game's 44,100 Hz; its node (sound_worklet.js, on
  // the audio thread) asks for the game's samples a buffer at a time, and
  // each is taken from the game's ring here, where the game runs.
  let sound = null;
  let muted = false;
  hook.sound = { started: false, buffers: 0, heard: 0, muted: false };

  async function startSound() {
    if (sound || !api) return;
    const Output = window.AudioContext || window.webkitAudioContext;
    if (!Output) return;
    sound = {};
    try {
      const output = new Output({ sampleRate: 44100, latencyHint: 'interactive' });
      output.resume();  // now, while the player's key is down
      if (!output.audioWorklet) throw new Error('the browser gives sound only to pages served over https');
      await output.audioWorklet.addModule('sound_worklet.js');
      const node = new AudioWorkletNode(output, 'game-sound', { numberOfInputs: 0, outputChannelCount: [1] });
      const gain = output.createGain();
      gain.gain.value = muted ? 0 : 1;
      node.port.onmessage = (event) => {
        const { want, played, loud } = event.data;
        if (want) {
          const at = api.soundTake(want) >> 1;
          const samples = game.HEAP16.slice(at, at + want);
          node.port.postMessage(samples, [samples.buffer]);
        } else if (played) {
          hook.sound.buffers++;
          if (loud) hook.sound.heard++;
        }
      };
      node.connect(gain);
      gain.connect(output.destination);
      api.soundStart();
      Object.assign(sound, { output, node, gain });
      hook.sound.started = true;
    } catch (error) {
      showMessages([`no sound: ${error.message}; playing silently`]);
    }
  }

  function toggleMute() {
    muted = !muted;
    hook.sound.muted = muted;
    $('muted').hidden = !muted;
    // Faded over a few milliseconds, so the mute never clicks.
    if (sound?.gain) sound.gain.gain.setTargetAtTime(muted ? 0 : 1, sound.output.currentTime, 0.005);
  }

  window.addEventListener('keydown', startSound, { capture: true });
  window.addEventListener('pointerdown', startSound, { capture: true });
  window.addEventListener('touchstart', startSound, { capture: true, passive: true });

  // ---- the screen's size: 4:3, a whole number of device pixels per pixel ----

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    // Inside the stage's padding, where the touch buttons are not.
    const style = getComputedStyle(stage);
    const px = (name) => parseFloat(style[name]) || 0;
    const width = (stage.clientWidth - px('paddingLeft') - px('paddingRight')) * ratio;
    const height = (stage.clientHeight - px('paddingTop') - px('paddingBottom')) * ratio;
    let scale = Math.floor(Math.min(width / kShownWidth, height / kShownHeight));
    // Smaller than one to one: as large as fits, still 4:3.
    if (scale < 1) scale = Math.min(width / kShownWidth, height / kShownHeight);
    canvas.style.width = `${(kShownWidth * scale) / ratio}px`;
    canvas.style.height = `${(kShownHeight * scale) / ratio}px`;
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  new ResizeObserver(fit).observe(stage);

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen?.();
    else stage.requestFullscreen?.().catch(() => {});
  }

  // ---- the bar ----

  function clicked(id, action) {
    $(id).addEventListener('click', (event) => {
      event.currentTarget.blur();  // keys go to the game, not the button
      if (api) action();
    });
  }
  clicked('fullscreen', toggleFullscreen);
  clicked('stop', stop);
  clicked('again', drive);
  clicked('download', () => {
    const text = api.recording();
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.download = 'drive.keys';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });

  async function watchFile(file) {
    if (!api || !file) return;
    // One past the runner's limit is refused before the page reads it all.
    if (!api.scriptBuffer(file.size)) {
      showMessages([`${file.name}: ${game.UTF8ToString(api.text())}`]);
      return;
    }
    watch(file.name, new Uint8Array(await file.arrayBuffer()));
  }
  $('watch').addEventListener('change', (event) => {
    watchFile(event.target.files[0]);
    event.target.value = '';
  });

  // The game reads cars.pcx and the tracks' pictures (track1.pcx and on) from
  // its current folder; the player's own go there, and the built-in ones take
  // the place of any missing.
  const pictureNames = ['cars.pcx'];
  async function usePictures(files) {
    if (!api) return;
    const lines = [];
    let used = 0;
    for (const file of files) {
      const name = file.name.toLowerCase();
      if (!pictureNames.includes(name)) {
        lines.push(`${file.name}: the game reads only ${pictureNames.join(', ')}; name the picture so`);
        continue;
      }
      game.FS.writeFile(name, new Uint8Array(await file.arrayBuffer()));
      used += 1;
    }
    if (used > 0) {
      ownPictures = true;
      $('builtin').hidden = false;
      drive();
      showMessages([...lines, ...gameLines]);
    } else {
      showMessages(lines);
    }
  }
  $('pictures').addEventListener('change', (event) => {
    usePictures([...event.target.files]);
    event.target.value = '';
  });
  clicked('builtin', () => {
    for (const name of pictureNames) {
      try { game.FS.unlink(name); } catch { /* was not there */ }
    }
    ownPictures = false;
    $('builtin').hidden = true;
    drive();
  });

  // A key script or pictures dropped on the page.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const files = [...(event.dataTransfer?.files || [])];
    const pictures = files.filter((f) => /\.pcx$/i.test(f.name));
    if (pictures.length) usePictures(pictures);
    else if (files.length) watchFile(files[0]);
  });

  // ---- the best lap, the ghost and the board ----

  let lapsTaken = 0;      // the drive's laps the page has looked at
  let boardTracks = null;  // the board's tracks when it answers: key -> its entry
  let ghostLap = null;     // a row's lap raced as the ghost: {player, seconds, script}; null: the best
  let drives = 0;          // drives started, so that a late answer finds its own
  const seconds = (frames) => api.lapSeconds(frames);

  function boardNote(text) {
    $('board-note').textContent = text;
  }

  // The board's entry of the track driven: by its number for a built-in one.
  function boardTrack() {
    return boardTrackOf(trackKey);
  }
  function boardTrackOf(key) {
    if (!boardTracks) return null;
    if (boardTracks.has(key)) return boardTracks.get(key);
    for (const t of boardTracks.values()) if (String(t.number) === key) return t;
    return null;
  }

  // A key script handed to the game through its heap: -1 when it is not taken.
  function handOver(take, script) {
    const bytes = new TextEncoder().encode(script);
    return scriptIn(bytes) ? -1 : take(bytes.length);
  }

  // The kept best and the ghost handed to the game for the drive on now and
  // those to come;
  // a kept lap that does not drive its track is dropped, as the desktop sets
  // such a file aside.
  function ghostShown() {
    const best = vantrelBoard.best(trackKey);
    let bestFrames = handOver(api.setBest, best || '');
    if (best && bestFrames < 0) {
      boardNote(`Your kept lap of this track does not drive it (${game.UTF8ToString(api.text())}); it is dropped.`);
      vantrelBoard.keepBest(trackKey, null);
      bestFrames = handOver(api.setBest, '');
    }
    const script = ghostLap ? ghostLap.script : best && bestFrames > 0 ? best : '';
    const ghostFrames = handOver(api.setGhost, script);
    hook.best = bestFrames > 0 ? bestFrames : null;
    hook.ghost = ghostFrames > 0 ? { player: ghostLap ? ghostLap.player : null, frames: ghostFrames } : null;
    $('ghost-line').textContent = !hook.ghost ? ''
      : `Ghost: ${ghostLap ? ghostLap.player : 'your best'}, ${seconds(ghostFrames)} (G hides it)`;
  }

  // After the frames run: each lap of the drive that beats the kept best is
  // kept, raced as the ghost (unless a row's lap is) and sent to the board.
  function takeLaps() {
    const done = api.lapsDone();
    const before = lapsTaken;
    let newBest = null;
    for (; lapsTaken < done; ++lapsTaken) {
      const frames = api.lapFrames(lapsTaken);
      const best = hook.best;
      if (best === null || frames < best) {
        newBest = api.lapScript(lapsTaken);
        hook.best = frames;
      }
    }
    if (newBest === null) {
      if (done > before) refreshTable();
      return;
    }
    vantrelBoard.keepBest(trackKey, newBest);
    if (running) ghostShown();  // else the next drive takes it
    sendLap({ key: trackKey, script: newBest });
  }

  // Each new best goes into the outbox first (the browser's storage), and
  // from there to the board with any still waiting: at once, at the next
  // lap, at the next start, or when the browser is back online.
  function sendLap(lap) {
    if (!vantrelBoard.putLap(lap)) boardNote('The browser keeps nothing more: the lap is not kept.');
    sendWaiting();
  }

  function waitingNote() {
    const n = vantrelBoard.outbox().length;
    hook.waiting = n;
    if (n) boardNote(`Waiting for the board (${n} ${n === 1 ? 'lap' : 'laps'}).`);
    return n;
  }

  let sending = null;  // the outbox on its way: one sender at a time
  function sendWaiting() {
    sending = (sending || Promise.resolve()).then(sendOutbox, sendOutbox);
    return sending;
  }

  async function sendOutbox() {
    if (!vantrelBoard.outbox().length) return;
    if (!boardTracks) {
      try {
        const all = await readTracks();  // the board back
        if (hook.board === false) boardFound(all);
      } catch {
        // Away since the start (or a host with none): kept, and quiet.
        hook.waiting = vantrelBoard.outbox().length;
        return;
      }
    }
    const account = vantrelBoard.account();
    if (!account) {
      askName();
      waitingNote();
      return;
    }
    const drive = drives;
    for (const lap of vantrelBoard.outbox()) {
      const t = boardTrackOf(lap.key);
      if (!t) {
        vantrelBoard.takeLap(lap);
        boardNote('The board has no such track: a lap of it is set aside.');
        continue;
      }
      hook.inFlight += 1;
      try {
        let answer;
        try {
          answer = await vantrelBoard.send(account.token, t.id, lap.script);
        } catch (error) {
          // No answer, the board's trouble or too many at once: it waits.
          if (error.status === 0 || error.status >= 500 || error.status === 429) {
            if (waitingNote() && running && drive === drives) api.addToLine(`waiting for the board (${hook.waiting})`);
            return;
          }
          if (error.status === 401) {  // the key is no more: a name or a key is asked, the lap waits
            vantrelBoard.keepAccount(null);
            askName();
          } else {
            vantrelBoard.takeLap(lap);  // refused for what it is
          }
          boardNote(`The board did not take the lap: ${error.message}.`);
          hook.refused = error.message;
          if (error.status === 401) return;
          continue;
        }
        vantrelBoard.takeLap(lap);
        await readTracks().catch(() => {});
        const players = boardTrackOf(lap.key)?.players ?? answer.rank;
        hook.rank = { rank: answer.rank, of: players, frames: answer.frames };
        // The rank joins the lap's line while the same drive runs.
        if (running && drive === drives) api.addToLine(`Rank ${answer.rank} of ${players}`);
        boardNote(answer.best ? `Sent: rank ${answer.rank} of ${players}.`
          : `Sent; the board keeps your faster lap of ${seconds(answer.frames)}.`);
      } finally {
        hook.inFlight -= 1;
        hook.sent += 1;
      }
    }
    hook.waiting = vantrelBoard.outbox().length;
    refreshTable();
  }
  window.addEventListener('online', () => sendWaiting());

  function askName() {
    $('join').hidden = false;
  }

  $('join').addEventListener('submit', async (event) => {
    event.preventDefault();
    const name = $('name').value.trim();
    $('name').blur();
    if (!name) return;
    try {
      const account = await vantrelBoard.join(name);
      vantrelBoard.keepAccount(account);
      $('join').hidden = true;
      boardNote(`On the board as ${account.name}.`);
      sendWaiting();
    } catch (error) {
      boardNote(`The board did not take the name: ${error.message}` +
        (error.status === 409 ? '; if it is yours, use “I have a key” with its key.' : '.'));
    }
  });

  // "Your key": the name's key shown and copied, for another browser or the
  // game; "I have a key": one of those taken, once the board names its player.
  $('your-key').addEventListener('toggle', () => {
    const account = vantrelBoard.account();
    $('key-none').hidden = !!account;
    $('key-shown').hidden = !account;
    $('key').value = account ? account.token : '';
  });
  $('key-copy').addEventListener('click', async (event) => {
    event.currentTarget.blur();
    const key = $('key').value;
    try {
      await navigator.clipboard.writeText(key);
      boardNote('Your key is copied: keep it to yourself.');
    } catch {
      $('key').select();
      boardNote('Your key is selected: copy it (Ctrl+C), and keep it to yourself.');
    }
  });
  $('have-key').addEventListener('submit', async (event) => {
    event.preventDefault();
    const key = $('key-given').value.trim();
    $('key-given').blur();
    if (!key) return;
    try {
      const me = await vantrelBoard.me(key);
      vantrelBoard.keepAccount({ name: me.name, token: key });
      $('key-given').value = '';
      $('join').hidden = true;
      $('your-key').open = false;
      boardNote(`On the board as ${me.name}.`);
      refreshTable();
      sendWaiting();
    } catch (error) {
      boardNote(error.status === 401 ? 'The board knows no player by that key.'
        : `The board did not check the key: ${error.message}.`);
    }
  });

  async function readTracks() {
    const all = await vantrelBoard.tracks();
    boardTracks = new Map(all.map((t) => [t.id, t]));
    return all;
  }

  // Once, at the start: the board's tracks, or one quiet line that none answers.
  async function askBoard() {
    let all;
    try {
      all = await readTracks();
    } catch (error) {
      // The page plays as it did before boards: the picture keeps its room.
      $('board').classList.add('none');
      $('no-board').hidden = false;
      $('no-board').textContent = error.status ? `The board: ${error.message}.`
        : 'No board answers here; your best laps stay in this browser.';
      hook.board = false;
      return;
    }
    boardFound(all);
    sendWaiting();  // laps kept while the board did not answer
  }

  // The board's panel and its tracks, once it answers (at the start, or
  // later when a lap kept meanwhile finds it back).
  function boardFound(all) {
    $('board').classList.remove('none');
    $('no-board').hidden = true;
    hook.board = true;
    const chooser = $('track');
    for (const t of all) {
      if (t.number) continue;  // a built-in track is in the chooser already
      chooser.add(new Option(`${t.name} (from the board)`, t.id));
    }
    if (!vantrelBoard.account()) askName();
    refreshTable();
  }

  // A track of the chooser: a built-in one by its number, or one of the
  // board's by its key, its picture fetched and written into the game's files.
  async function chooseTrack(value) {
    ghostLap = null;
    if (/^\d+$/.test(value)) {
      track = Number(value);
      trackKey = value;
      api.useTrackFile('');
    } else {
      let picture;
      try {
        picture = await vantrelBoard.picture(value);
      } catch (error) {
        boardNote(`The track's picture did not come: ${error.message}.`);
        $('track').value = trackKey;
        return;
      }
      const file = `board-${value.slice(0, 16)}.pcx`;
      game.FS.writeFile(file, picture);
      api.useTrackFile(file);
      track = 1;
      trackKey = value;
    }
    $('track').value = value;
    drive();
    refreshTable();
  }

  let tableAsked = 0;  // the latest request wins
  async function refreshTable() {
    const t = boardTrack();
    if (!t) return;
    const asked = ++tableAsked;
    let rows;
    try {
      rows = await vantrelBoard.table(t.id, 100);
    } catch (error) {
      if (asked === tableAsked) boardNote(`The table did not come: ${error.message}.`);
      return;
    }
    if (asked !== tableAsked) return;
    const me = vantrelBoard.account()?.name?.toLowerCase();
    const isMine = (row) => me && row.player.toLowerCase() === me;
    let mine = rows.find(isMine) || null;
    // The player's own row further down: the table a page of rows at a time,
    // off the frame's path like every request, until it is found or ends.
    for (let offset = rows.length, page = rows; me && !mine && page.length === 100; offset += 100) {
      try {
        page = await vantrelBoard.table(t.id, 100, offset);
      } catch (error) {
        break;
      }
      if (asked !== tableAsked) return;
      mine = page.find(isMine) || null;
    }
    const body = $('table').tBodies[0];
    body.replaceChildren();
    rows.slice(0, 10).forEach((row) => body.append(tableRow(row, isMine(row))));
    if (mine && mine.rank > 10) body.append(tableRow(mine, true));
    $('own').textContent = mine ? `You: rank ${mine.rank} of ${t.players}` : me ? `You (${vantrelBoard.account().name}) have no lap here yet.` : '';
    $('table-title').textContent = `${t.name}: ${t.players} ${t.players === 1 ? 'player' : 'players'}`;
    hook.table = rows.slice(0, 10).map((r) => ({ rank: r.rank, player: r.player, frames: r.frames, id: r.id }));
  }

  function tableRow(row, own) {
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
        action(row);
      });
      td.append(b);
    }
    tr.append(td);
    return tr;
  }

  async function rowKeys(row) {
    try {
      return await vantrelBoard.keys(row.id);
    } catch (error) {
      boardNote(`The lap's keys did not come: ${error.message}.`);
      return null;
    }
  }

  // That row's lap raced as the ghost from the player's next lap.
  async function raceRow(row) {
    const script = await rowKeys(row);
    if (script === null) return;
    ghostLap = { player: row.player, seconds: row.seconds, script };
    if (!running || api.watching()) drive();
    else ghostShown();
  }

  async function watchRow(row) {
    const script = await rowKeys(row);
    if (script !== null) watch(`${row.player}'s lap`, new TextEncoder().encode(script));
  }

  // ---- for the tests: frames at once, independent of the clock ----

  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }
  // Runs a fresh drive of the key script (on track 1, or the one given;
  // watched, or timed as the player's drive) for up to n frames at once and
  // returns
  // {frames, width, height, rgba}: the screen after the last frame, 320 x 200,
  // red, green, blue, alpha a pixel, in base64.
  hook.runFrames = (script, n, trackNumber = 1, asDrive = false) => {
    running = false;
    lapsTaken = 0;
    ++drives;
    const bytes = new TextEncoder().encode(script);
    const refused = scriptIn(bytes);
    if (refused) throw new Error(refused);
    const frames = api.runFrames(bytes.length, n, '', trackNumber, asDrive ? 1 : 0);
    if (frames < 0) throw new Error(game.UTF8ToString(api.text()));
    if (asDrive) takeLaps();
    draw();
    runEnded();
    const at = api.screen(0);
    return { frames, width: 320, height: 200, rgba: base64(game.HEAPU8.subarray(at, at + 256000)) };
  };
  // What the game holds and has done, read from the machine.
  hook.state = () => ({
    running,
    paused,
    watching: !!api.watching(),
    frames: api.framesRun(),
    held: { up: api.keyHeld(0x48), down: api.keyHeld(0x50), left: api.keyHeld(0x4b),
      right: api.keyHeld(0x4d), esc: api.keyHeld(0x01) },
  });
  hook.recording = () => api.recording();
  hook.screen = () => {
    const at = api.screen(0);
    return base64(game.HEAPU8.subarray(at, at + 256000));
  };

  // ---- start ----

  fit();
  createVantrel({
    // A fatal error ends the game's program; what it said is on the page.
    onExit: () => {
      running = false;
      showMessages([...gameLines, 'The game has stopped; load the page again to play.']);
    },
    print: (line) => console.log(line),
    printErr: (line) => {
      gameLines.push(line);
      console.info(line);
    },
  }).then((module) => {
    game = module;
    const f = (name, result, args) => module.cwrap(name, result, args);
    api = {
      driveStart: f('page_drive_start', null, ['string', 'number']),
      scriptBuffer: f('page_script_buffer', 'number', ['number']),
      watchStart: f('page_watch_start', 'string', ['number', 'string', 'number']),
      scriptTrack: f('page_script_track', 'string', ['number']),
      keyByte: f('page_key_byte', null, ['number']),
      frame: f('page_frame', 'number', ['number']),
      driveStop: f('page_drive_stop', null, []),
      runFrames: f('page_run_frames', 'number', ['number', 'number', 'string', 'number', 'number']),
      recording: f('page_recording', 'string', []),
      text: f('page_text', 'number', []),
      framesRun: f('page_frames_run', 'number', []),
      watching: f('page_watching', 'number', []),
      keyHeld: f('page_key_held', 'number', ['number']),
      recordedFrames: f('page_recorded_frames', 'number', []),
      screen: f('page_screen', 'number', ['number']),
      shown: f('page_shown', 'number', ['number']),
      soundStart: f('page_sound_start', null, []),
      soundTake: f('page_sound_take', 'number', ['number']),
      soundWaiting: f('page_sound_waiting', 'number', []),
      useTrackFile: f('page_use_track_file', null, ['string']),
      lapsDone: f('page_laps_done', 'number', []),
      lapFrames: f('page_lap_frames', 'number', ['number']),
      lapScript: f('page_lap_script', 'string', ['number']),
      setBest: f('page_set_best', 'number', ['number']),
      setGhost: f('page_set_ghost', 'number', ['number']),
      bestFrames: f('page_best_frames', 'number', []),
      ghostFrames: f('page_ghost_frames', 'number', []),
      addToLine: f('page_add_to_line', null, ['string']),
      lapSeconds: f('page_lap_seconds', 'string', ['number']),
    };
    hook.soundWaiting = () => api.soundWaiting();
    kTimerHz = module.ccall('page_timer_hz', 'number', [], []);
    kPulsesPerTick = module.ccall('page_pulses_per_tick', 'number', [], []);
    // The built-in tracks, to choose from; each reads its own picture.
    const chooser = $('track');
    for (let n = 1; ; ++n) {
      const name = module.ccall('page_track_name', 'string', ['number'], [n]);
      if (!name) break;
      pictureNames.push(module.ccall('page_track_picture', 'string', ['number'], [n]));
      chooser.add(new Option(`Track ${n}: ${name}`, String(n)));
    }
    chooser.addEventListener('change', () => {
      chooser.blur();  // keys go to the game
      chooseTrack(chooser.value);
    });
    hook.ready = true;
    chooseTrack('1');
    askBoard();
  }, (error) => {
    showMessages([`The game could not start: ${error}`]);
  });
})();
