// The page on a touch screen: the `touch` class on the document (page.css
// folds the page's text and controls into one slim bar and shows the row of
// keys a phone keyboard lacks), the row's keys, and the page kept inside the
// part of the window that the soft keyboard leaves in view.
//
// A touch screen is one whose main pointer is coarse, or one with a coarse
// pointer whose visitor last touched it rather than using the mouse.
const primary = matchMedia('(pointer: coarse)');
const any = matchMedia('(any-pointer: coarse)');

// Calls `changed(touch)` now and whenever the page turns to or from its
// touch layout.
export function watchTouch(changed) {
  let touched = false;
  let shown = null;
  const update = () => {
    const touch = primary.matches || (any.matches && touched);
    if (touch === shown) return;
    shown = touch;
    document.documentElement.classList.toggle('touch', touch);
    changed(touch);
  };
  addEventListener('pointerdown', (event) => {
    touched = event.pointerType !== 'mouse';
    update();
  }, { capture: true, passive: true });
  primary.addEventListener('change', update);
  any.addEventListener('change', update);
  update();
}

// The row's buttons, each a key named as a keydown names it ('Break' for
// Break): `press(key)` gives it to the program, and the screen's input keeps
// the focus throughout, so that the soft keyboard stays up.
export function keyRow(row, press, focus) {
  const held = (event) => {
    if (event.target.closest('button')) event.preventDefault();  // no move of the focus
  };
  row.addEventListener('pointerdown', held);
  row.addEventListener('mousedown', held);
  row.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-key]');
    if (!button) return;
    press(button.dataset.key);
    focus();  // back from the row, where the keyboard's Tab brought the focus
  });
}

// While the touch layout shows and the page is not pinch-zoomed, the page
// fills what the window shows of it: its part above a soft keyboard, where
// the browser shrinks only the visual viewport (page.css reads the place as
// --view-top and --view-height). Returns the function that follows it now.
export function keepInView() {
  const view = window.visualViewport;
  if (!view) return () => {};
  const root = document.documentElement;
  const follow = () => {
    const zoomed = Math.abs(view.scale - 1) > 0.01;
    if (!root.classList.contains('touch') || zoomed) {
      root.style.removeProperty('--view-top');
      root.style.removeProperty('--view-height');
      return;
    }
    root.style.setProperty('--view-top', `${view.offsetTop}px`);
    root.style.setProperty('--view-height', `${view.height}px`);
  };
  view.addEventListener('resize', follow);
  view.addEventListener('scroll', follow);
  follow();
  return follow;
}
