// The game's own samples, started by the first key or touch: browsers start
// a page's sound only from the player's own key or touch. The output runs at
// the game's 44,100 Hz; its node (sound_worklet.js, on the audio thread) asks
// for the game's samples a buffer at a time, and each is taken from the
// game's ring here, where the game runs.
import { $, showMessages } from './dom.js';

async function startSound(page) {
  if (page.sound || !page.api) return;
  const Output = window.AudioContext || window.webkitAudioContext;
  if (!Output) return;
  const sound = {};
  page.sound = sound;  // asked for once, whether or not the browser gives it
  const { api, game, hook } = page;
  try {
    const output = new Output({ sampleRate: 44100, latencyHint: 'interactive' });
    output.resume();  // now, while the player's key is down
    if (!output.audioWorklet) throw new Error('the browser gives sound only to pages served over https');
    await output.audioWorklet.addModule('sound_worklet.js');
    const node = new AudioWorkletNode(output, 'game-sound', { numberOfInputs: 0, outputChannelCount: [1] });
    const gain = output.createGain();
    gain.gain.value = page.muted ? 0 : 1;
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

export function toggleMute(page) {
  page.muted = !page.muted;
  page.hook.sound.muted = page.muted;
  $('muted').hidden = !page.muted;
  document.querySelector('#touch [data-action=sound]').setAttribute('aria-pressed', String(page.muted));
  // Faded over a few milliseconds, so the mute never clicks.
  const sound = page.sound;
  if (sound?.gain) sound.gain.gain.setTargetAtTime(page.muted ? 0 : 1, sound.output.currentTime, 0.005);
}

export function setUpSound(page) {
  const begin = () => startSound(page);
  window.addEventListener('keydown', begin, { capture: true });
  window.addEventListener('pointerdown', begin, { capture: true });
  window.addEventListener('touchstart', begin, { capture: true, passive: true });
}
