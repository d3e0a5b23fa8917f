// The bar under the picture: full screen, stop, drive again, the drive's
// download, a key script to watch and the player's own pictures (chosen or
// dropped on the page).
import { gameText } from './game.js';
import { $, showMessages } from './dom.js';
import { drive, stop, watch } from './run.js';
import { toggleFullscreen } from './screen.js';

function clicked(page, id, action) {
  $(id).addEventListener('click', (event) => {
    event.currentTarget.blur();  // keys go to the game, not the button
    if (page.api) action();
  });
}

function download(page) {
  const text = page.api.recording();
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  link.download = 'drive.keys';
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

async function watchFile(page, file) {
  if (!page.api || !file) return;
  // One past the runner's limit is refused before the page reads it all.
  if (!page.api.scriptBuffer(file.size)) {
    showMessages([`${file.name}: ${gameText(page)}`]);
    return;
  }
  watch(page, file.name, new Uint8Array(await file.arrayBuffer()));
}

// The game reads cars.pcx and the tracks' pictures (track1.pcx and on) from
// its current folder; the player's own go there, and the built-in ones take
// the place of any missing.
async function usePictures(page, files) {
  if (!page.api) return;
  const names = page.pictureNames;
  const lines = [];
  let used = 0;
  for (const file of files) {
    const name = file.name.toLowerCase();
    if (!names.includes(name)) {
      lines.push(`${file.name}: the game reads only ${names.join(', ')}; name the picture so`);
      continue;
    }
    page.game.FS.writeFile(name, new Uint8Array(await file.arrayBuffer()));
    used += 1;
  }
  if (used > 0) {
    page.ownPictures = true;
    $('builtin').hidden = false;
    drive(page);
    showMessages([...lines, ...page.gameLines]);
  } else {
    showMessages(lines);
  }
}

function builtInPictures(page) {
  for (const name of page.pictureNames) {
    try { page.game.FS.unlink(name); } catch { /* was not there */ }
  }
  page.ownPictures = false;
  $('builtin').hidden = true;
  drive(page);
}

export function setUpBar(page) {
  clicked(page, 'fullscreen', toggleFullscreen);
  clicked(page, 'stop', () => stop(page));
  clicked(page, 'again', () => drive(page));
  clicked(page, 'download', () => download(page));
  clicked(page, 'builtin', () => builtInPictures(page));
  $('watch').addEventListener('change', (event) => {
    watchFile(page, event.target.files[0]);
    event.target.value = '';
  });
  $('pictures').addEventListener('change', (event) => {
    usePictures(page, [...event.target.files]);
    event.target.value = '';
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
    if (pictures.length) usePictures(page, pictures);
    else if (files.length) watchFile(page, files[0]);
  });
}
