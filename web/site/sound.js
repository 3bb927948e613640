// The bell's sound: a short square-wave beep at the pitch of a PC's speaker
// beep, through Web Audio; `on` is the page's "Sound" switch.
//
// Browsers let a page sound only once the visitor has used it, so the audio
// context is made at the first key or touch. Between beeps it is suspended:
// a running context keeps an audio thread busy even in silence.
const PITCH_HZ = 896;  // a PC's beep: its timer's 1193182 Hz divided by 1331
const LENGTH_S = 0.12;
const FADE_S = 0.005;  // the tone's end, faded so that it does not click
const VOLUME = 0.1;  // of full scale: a square wave is loud
const GESTURES = ['keydown', 'pointerdown', 'pointerup', 'touchend'];

export class Sound {
  constructor() {
    this.on = true;
    this.context = null;
    this.quietAt = 0;  // when the last beep has ended, in page time (ms)
    this.sounding = 0;  // beeps not yet ended in the context's time
    const unlock = () => {
      if (!this.on || this.context) return;
      try {
        this.context = new AudioContext();
      } catch {
        return;  // no Web Audio: the bell stays a flash
      }
      this.context.suspend();
      for (const gesture of GESTURES) removeEventListener(gesture, unlock, true);
    };
    for (const gesture of GESTURES) addEventListener(gesture, unlock, true);
  }

  // One beep; none while Sound is off, before the first key, or while the
  // last beep still sounds (bells that come close together are one).
  beep() {
    const { context } = this;
    if (!this.on || !context || performance.now() < this.quietAt) return;
    this.quietAt = performance.now() + LENGTH_S * 1000;
    context.resume().catch(() => {});
    const at = context.currentTime;
    const tone = new OscillatorNode(context, { type: 'square', frequency: PITCH_HZ });
    const level = new GainNode(context, { gain: VOLUME });
    level.gain.setValueAtTime(VOLUME, at + LENGTH_S - FADE_S);
    level.gain.linearRampToValueAtTime(0, at + LENGTH_S);
    tone.connect(level).connect(context.destination);
    ++this.sounding;
    tone.addEventListener('ended', () => {
      tone.disconnect();
      level.disconnect();
      if (--this.sounding === 0) context.suspend();
    });
    tone.start(at);
    tone.stop(at + LENGTH_S);
  }
}
