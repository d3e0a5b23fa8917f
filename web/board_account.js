// The player's name on the board and its key: joining, the key shown and
// copied for another browser or the game, and a key from one taken here.
import { sendWaiting } from './board_send.js';
import { boardNote, refreshTable } from './board_table.js';
import * as board from './board.js';
import { $ } from './dom.js';

export function askName() {
  $('join').hidden = false;
}

async function join(page, event) {
  event.preventDefault();
  const name = $('name').value.trim();
  $('name').blur();
  if (!name) return;
  try {
    const account = await board.join(name);
    board.keepAccount(account);
    $('join').hidden = true;
    boardNote(`On the board as ${account.name}.`);
    sendWaiting(page);
  } catch (error) {
    boardNote(`The board did not take the name: ${error.message}` +
      (error.status === 409 ? '; if it is yours, use “I have a key” with its key.' : '.'));
  }
}

// "Your key": the name's key shown and copied.
function showKey() {
  const account = board.account();
  $('key-none').hidden = !!account;
  $('key-shown').hidden = !account;
  $('key').value = account ? account.token : '';
}

async function copyKey(event) {
  event.currentTarget.blur();
  const key = $('key').value;
  try {
    await navigator.clipboard.writeText(key);
    boardNote('Your key is copied: keep it to yourself.');
  } catch {
    $('key').select();
    boardNote('Your key is selected: copy it (Ctrl+C), and keep it to yourself.');
  }
}

// "I have a key": taken once the board names its player.
async function haveKey(page, event) {
  event.preventDefault();
  const key = $('key-given').value.trim();
  $('key-given').blur();
  if (!key) return;
  try {
    const me = await board.me(key);
    board.keepAccount({ name: me.name, token: key });
    $('key-given').value = '';
    $('join').hidden = true;
    $('your-key').open = false;
    boardNote(`On the board as ${me.name}.`);
    refreshTable(page);
    sendWaiting(page);
  } catch (error) {
    boardNote(error.status === 401 ? 'The board knows no player by that key.'
      : `The board did not check the key: ${error.message}.`);
  }
}

export function setUpBoardAccount(page) {
  window.addEventListener('online', () => sendWaiting(page));
  $('join').addEventListener('submit', (event) => join(page, event));
  $('your-key').addEventListener('toggle', showKey);
  $('key-copy').addEventListener('click', copyKey);
  $('have-key').addEventListener('submit', (event) => haveKey(page, event));
}
