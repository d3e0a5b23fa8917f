// The track driven: the chooser's built-in tracks (each reading its own
// picture) and the board's (its picture fetched into the game's files), and
// the track a watched key script names.
import { boardNote, refreshTable } from './board_table.js';
import * as board from './board.js';
import { $ } from './dom.js';
import { askRivals } from './ghosts.js';
import { drive } from './run.js';

// The built-in tracks, to choose from, once the game has loaded.
export function listTracks(page) {
  const chooser = $('track');
  for (let n = 1; ; ++n) {
    const name = page.api.trackName(n);
    if (!name) break;
    page.pictureNames.push(page.api.trackPicture(n));
    chooser.add(new Option(`Track ${n}: ${name}`, String(n)));
  }
  chooser.addEventListener('change', () => {
    chooser.blur();  // keys go to the game
    page.authorFor = null;  // as Enter in the menu: the track without its author lap
    chooseTrack(page, chooser.value);
  });
}

// A track of the chooser: a built-in one by its number, or one of the
// board's by its key, its picture fetched and written into the game's files.
export async function chooseTrack(page, value) {
  if (/^\d+$/.test(value)) {
    page.track = Number(value);
    page.trackKey = value;
    page.api.useTrackFile('');
  } else {
    let picture;
    try {
      picture = await board.picture(value);
    } catch (error) {
      boardNote(`The track's picture did not come: ${error.message}.`);
      $('track').value = page.trackKey;
      return;
    }
    const file = `board-${value.slice(0, 16)}.pcx`;
    page.game.FS.writeFile(file, picture);
    page.api.useTrackFile(file);
    page.track = 1;
    page.trackKey = value;
  }
  $('track').value = value;
  if (value !== page.rivals.key) page.raceRows = [];
  drive(page);
  refreshTable(page);
  askRivals(page);
}

// A script recorded on another built-in track than the one chosen is
// watched on its own, as the runner drives it; one on a picture the page
// has not got is watched here. Either way one line says so; null when the
// script is of this track or names none.
export function watchedTrack(page, name, word) {
  if (!word || word === String(page.track) && /^\d+$/.test(page.trackKey)) return null;
  if (/^\d+$/.test(word) && $('track').querySelector(`option[value="${word}"]`)) {
    page.track = Number(word);
    page.trackKey = word;
    page.api.useTrackFile('');
    $('track').value = word;
    page.raceRows = [];
    refreshTable(page);
    askRivals(page);
    return `${name} was driven on track ${word}; it is watched there.`;
  }
  return `${name} was driven on another track (--track ${word}); it is watched on this one.`;
}
