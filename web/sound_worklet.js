// The page's sound output, on the browser's audio thread: the game's own
// samples, which the page's script takes from the game's ring in buffers of
// 2,048 and posts here; this node plays them in the order they came, at the
// game's 44,100 Hz. It asks for the next buffer while it still holds one, so
// the ring is drained a buffer at a time at the output's pace and never runs
// far ahead of it; and it says when it has played each, for the tests.
'use strict';

const kBuffer = 2048;      // samples the page takes from the ring at a time
const kAhead = 2 * kBuffer;  // samples held or asked for: one playing, one waiting

class GameSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.buffers = [];  // Int16Arrays of the game's samples, oldest first
    this.at = 0;        // the next sample of buffers[0]
    this.held = 0;      // samples in buffers not yet played
    this.asked = 0;     // samples asked for and not yet come
    this.last = 0;      // the last sample played
    this.loud = 0;      // any bit of the buffer playing
    this.port.onmessage = (event) => {
      const samples = event.data;
      this.asked -= kBuffer;
      this.buffers.push(samples);
      this.held += samples.length;
    };
    this.ask();
  }

  ask() {
    while (this.held + this.asked < kAhead) {
      this.asked += kBuffer;
      this.port.postMessage({ want: kBuffer });
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    for (let i = 0; i < out.length; ++i) {
      const buffer = this.buffers[0];
      if (buffer) {
        this.last = buffer[this.at++];
        this.loud |= this.last;
        this.held--;
        if (this.at === buffer.length) {
          this.buffers.shift();
          this.at = 0;
          this.port.postMessage({ played: buffer.length, loud: this.loud !== 0 });
          this.loud = 0;
        }
      } else {
        // The page has not answered in time: fade from the last sample, as the
        // game's ring does when it runs dry, so the gap does not click.
        this.last -= (this.last / 32) | 0;
      }
      out[i] = this.last / 32768;
    }
    this.ask();
    return true;
  }
}

registerProcessor('game-sound', GameSound);
