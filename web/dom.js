// The page's elements by id, and its one box of messages under the bar.
export const $ = (id) => document.getElementById(id);

// Lines for the player (the game's own, or the page's about a file).
export function showMessages(lines) {
  const box = $('messages');
  box.textContent = lines.join('\n');
  box.hidden = lines.length === 0;
}
