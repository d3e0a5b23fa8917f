// The canvas: the game's shown frame put on it, and its size on the page,
// 4:3 as a VGA monitor shows mode 13h, a whole number of device pixels per
// pixel wherever that fits, so the pixels stay sharp.
import { $ } from './dom.js';

const kShownWidth = 320, kShownHeight = 240;  // the game's shown frame: 320 x 200 stretched to 4:3

export function setUpScreen(page) {
  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  page.screen = { canvas, context, image: context.createImageData(kShownWidth, kShownHeight) };
  const refit = () => fit(page);
  window.addEventListener('resize', refit);
  document.addEventListener('fullscreenchange', refit);
  new ResizeObserver(refit).observe($('stage'));
}

// The frame the game shows, from its heap onto the canvas.
export function draw(page) {
  const { context, image } = page.screen;
  const at = page.api.shown(1);
  image.data.set(page.game.HEAPU8.subarray(at, at + kShownWidth * kShownHeight * 4));
  context.putImageData(image, 0, 0);
  if (page.hook.firstFrameMs === null) page.hook.firstFrameMs = performance.now();
}

export function fit(page) {
  const stage = $('stage');
  const ratio = window.devicePixelRatio || 1;
  // Inside the stage's padding, where the touch buttons are not.
  const style = getComputedStyle(stage);
  const px = (name) => parseFloat(style[name]) || 0;
  const width = (stage.clientWidth - px('paddingLeft') - px('paddingRight')) * ratio;
  const height = (stage.clientHeight - px('paddingTop') - px('paddingBottom')) * ratio;
  let scale = Math.floor(Math.min(width / kShownWidth, height / kShownHeight));
  // Smaller than one to one: as large as fits, still 4:3.
  if (scale < 1) scale = Math.min(width / kShownWidth, height / kShownHeight);
  const canvas = page.screen.canvas;
  canvas.style.width = `${(kShownWidth * scale) / ratio}px`;
  canvas.style.height = `${(kShownHeight * scale) / ratio}px`;
}

export function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen?.();
  else $('stage').requestFullscreen?.().catch(() => {});
}
