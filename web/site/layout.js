// The screen's place in its room: the largest whole multiple of 720x400
// device pixels that fits, centred on whole device pixels, so that every
// pixel of the font is a square of one colour; or, by choice or where no
// multiple fits, as large as fits, smoothly scaled. Refitted when the room
// changes and when the device pixel ratio does.
import { HEIGHT, WIDTH } from './canvas.js';

// The screen's size in device pixels in a room of `width` x `height` device
// pixels, and whether it is sharp (a whole multiple).
export function fitSize(width, height, fill) {
  const scale = Math.min(width / WIDTH, height / HEIGHT);
  const whole = Math.floor(scale);
  if (whole >= 1 && !fill) return { width: WIDTH * whole, height: HEIGHT * whole, crisp: true };
  return { width: Math.floor(WIDTH * scale), height: Math.floor(HEIGHT * scale), crisp: false };
}

// Keeps `box` (holding `canvas`) fitted in `room`; `fill()` tells whether
// the window is to be filled. Returns the function that fits it again now.
export function keepFitted(room, box, canvas, fill) {
  const fit = () => {
    const ratio = devicePixelRatio;
    const r = room.getBoundingClientRect();
    // The whole device pixels inside the room.
    const left = Math.ceil(r.left * ratio);
    const top = Math.ceil(r.top * ratio);
    const width = Math.floor(r.right * ratio) - left;
    const height = Math.floor(r.bottom * ratio) - top;
    const size = fitSize(width, height, fill());
    const x = left + Math.floor((width - size.width) / 2);
    const y = top + Math.floor((height - size.height) / 2);
    Object.assign(box.style, {
      left: `${x / ratio - r.left}px`, top: `${y / ratio - r.top}px`,
      width: `${size.width / ratio}px`, height: `${size.height / ratio}px`,
    });
    canvas.classList.toggle('crisp', size.crisp);
  };
  // Once per frame at most while the room changes; at once when the device
  // pixel ratio does (a move to another screen, the browser's zoom).
  let refit = null;
  new ResizeObserver(() => {
    refit ??= requestAnimationFrame(() => {
      refit = null;
      fit();
    });
  }).observe(room);
  (function watchRatio() {
    matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener('change', () => {
      fit();
      watchRatio();
    }, { once: true });
  })();
  fit();
  return fit;
}
