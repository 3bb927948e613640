// The screen's place in its room, counted in device pixels. A whole multiple
// of 720x400 device pixels, centred on whole device pixels, shows every
// pixel of the font as a square of one colour; it is used wherever it is at
// least three quarters as wide as the largest size that fits. Elsewhere the
// screen is that largest size, drawn at it pixel for pixel (canvas.js: each
// font pixel as large as every other, its edges at most one device pixel
// soft). Refitted when the room changes and when the device pixel ratio does.
import { HEIGHT, WIDTH } from './canvas.js';

// A whole multiple is used down to this share of the largest width that fits.
const WHOLE_SHARE = 0.75;

// The screen's size in device pixels in a room of `width` x `height` device
// pixels, and whether it is a whole multiple (`crisp`). `whole`: whole
// multiples wherever one fits ("Whole pixels only"); `fill`: the largest
// size that fits, always ("Fill the window").
export function fitSize(width, height, { fill = false, whole = false } = {}) {
  const scale = Math.min(width / WIDTH, height / HEIGHT);
  const multiple = Math.floor(scale);
  const largest = { width: Math.floor(WIDTH * scale), height: Math.floor(HEIGHT * scale), crisp: false };
  if (fill || multiple < 1) return largest;
  if (whole || WIDTH * multiple >= WHOLE_SHARE * largest.width) {
    return { width: WIDTH * multiple, height: HEIGHT * multiple, crisp: true };
  }
  return largest;
}

// Keeps `box` fitted in `room`; `choice()` tells {fill, whole}, and
// `resized(size)` is told each size the screen takes (fitSize's). Returns
// the function that fits it again now.
export function keepFitted(room, box, choice, resized) {
  const fit = () => {
    const ratio = devicePixelRatio;
    const r = room.getBoundingClientRect();
    // The whole device pixels inside the room.
    const left = Math.ceil(r.left * ratio);
    const top = Math.ceil(r.top * ratio);
    const width = Math.floor(r.right * ratio) - left;
    const height = Math.floor(r.bottom * ratio) - top;
    const size = fitSize(width, height, choice());
    const x = left + Math.floor((width - size.width) / 2);
    const y = top + Math.floor((height - size.height) / 2);
    Object.assign(box.style, {
      left: `${x / ratio - r.left}px`, top: `${y / ratio - r.top}px`,
      width: `${size.width / ratio}px`, height: `${size.height / ratio}px`,
    });
    resized(size);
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
