// The page around the game. It keeps the page's state in one record, made
// here and handed to every function that reads or changes it, loads the game
// and sets each concern's listeners going:
//   game.js        the game's functions, and its heap crossed both ways
//   screen.js      the canvas: the frame drawn, its size, full screen
//   run.js         a run: drive, watch, restart, pause, the frame loop
//   input.js       keys and touch buttons, as PC key bytes
//   sound.js       the game's samples, through an audio worklet
//   laps.js        the best lap kept, with the best sectors
//   ghosts.js      the ghosts raced: rows, the author lap, best, record, next
//   menu.js        the track menu, before the first run and on T
//   tracks.js      the track driven: the chooser, a board's picture
//   bar.js         the bar's buttons, files and drops
//   board_*.js     the board: its table, the player's name and key, the outbox
//   test_hook.js   what the tests ask of the page (window.vantrel)
// keys.js (the PC's scan codes) and board.js (the board's API and the
// browser's storage) hold no page state at all.
//
// Modules call each other's functions (a run ends in the frame loop, a lap
// found there goes to the board); none does anything while it loads, so the
// order they load in never matters: only start() below sets things going.
import { setUpBar } from './bar.js';
import { setUpBoardAccount } from './board_account.js';
import { askBoard } from './board_table.js';
import { showMessages } from './dom.js';
import { loadGame } from './game.js';
import { setUpKeys, setUpTouch } from './input.js';
import { fit, setUpScreen } from './screen.js';
import { setUpSound } from './sound.js';
import { setUpTestHook } from './test_hook.js';
import { openMenu, setUpMenu } from './menu.js';
import { chooseTrack, listTracks } from './tracks.js';

// The page's state: every field is read and written through this record.
function newPage() {
  return {
    game: null,  // the WebAssembly module
    api: null,   // its page_* functions (game.js)
    // The PC's timer and its tick, as the game counts them (from the game
    // itself once it has loaded).
    timerHz: 0,
    pulsesPerTick: 1,
    screen: null,        // the canvas, its context and image (screen.js)
    clockStart: 0,       // performance.now() when the run began
    running: false,
    paused: false,       // the run waits: no frame runs and the PC's clock stands still
    pausedAt: 0,         // performance.now() when it paused
    animating: false,    // an animation callback is asked for
    held: new Map(),     // what the player holds: key name -> PC key
    sound: null,         // the audio output once started: {output, node, gain}
    muted: false,
    ownPictures: false,  // the player's own pictures are in use
    pictureNames: ['cars.pcx'],  // the pictures the game reads; the tracks' added on load
    track: 1,            // the built-in track driven
    trackKey: '1',       // the track's name in the browser's storage: its number, or the board's key
    gameLines: [],       // what the game said on stderr since the run began
    lapsTaken: 0,        // the drive's laps the page has looked at
    drives: 0,           // drives started, so that a late answer finds its own
    bestScript: null,    // the kept best lap of the track driven, once it drives it
    raceRows: [],        // rows raced as ghosts ("Race"), the latest first: {id, player, script, at}
    // The board's rivals of a track: {key, record, next (each {id, player, script}), author (a script)}.
    rivals: { key: null, record: null, next: null, author: null },
    rivalsAsked: 0,      // so that the latest answer wins
    authorFor: null,     // the track whose author lap is raced, as picked in the menu (R)
    authorAt: 0,         // when it was picked, and a row raced (at), of the player's picks
    picks: 0,
    // The track menu (menu.js); paused: the player's own pause when it opened.
    menu: { open: false, at: 0, tracks: [], built: 0, paused: false },
    boardTracks: null,   // the board's tracks when it answers: key -> its entry
    sending: null,       // the outbox on its way: one sender at a time
    tableAsked: 0,       // the table's requests, so that the latest wins
    // What the tests read (window.vantrel): the page as it runs.
    hook: {
      ready: false,
      firstFrameMs: null,  // performance.now() when the first frame was drawn
      frames: 0,
      // The board as the page met it: whether one answers (null: not asked
      // yet), the laps sent and on their way, the latest rank, refusal and table.
      board: null, sent: 0, inFlight: 0, rank: null, refused: null, table: null,
      best: null, ghost: null,  // the kept best's frames, the first ghost {player, frames}
      ghosts: [],        // the ghosts raced: [{name, frames}]
      firstScreen: null,  // the first frame of the latest drive, as hook.screen() gives it
      menu: null,         // what the track menu shows (menu.js)
      sound: { started: false, buffers: 0, heard: 0, muted: false },
    },
  };
}

function start() {
  const page = newPage();
  window.vantrel = page.hook;
  setUpScreen(page);
  setUpKeys(page);
  setUpTouch(page);
  setUpSound(page);
  setUpBar(page);
  setUpMenu(page);
  setUpBoardAccount(page);
  setUpTestHook(page);
  fit(page);
  loadGame(page).then(() => {
    listTracks(page);
    page.hook.ready = true;
    chooseTrack(page, '1');
    openMenu(page);  // the first run waits for a track, the first frame on the screen behind
    askBoard(page);
  }, (error) => {
    showMessages([`The game could not start: ${error}`]);
  });
}

start();
