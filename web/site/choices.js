// The visitor's choices (switches of the page: Fill the window, Whole
// pixels only, Sound), each remembered in the browser's storage. Where the
// browser refuses the page its storage, `refused(error)` is told once, and
// each choice holds for the visit.
export class Choices {
  constructor(refused) {
    this.refused = refused;
    this.said = false;
  }

  // The storage's answer to `use(localStorage)`, or null where it is refused.
  stored(use) {
    try {
      return use(localStorage);
    } catch (error) {
      if (!this.said) this.refused(error);
      this.said = true;
      return null;
    }
  }

  // Keeps the checkbox `box` as remembered under `key` (its own state where
  // nothing is), and remembers each change; `changed(on)` is told of it
  // after. Returns whether it is on now.
  remember(box, key, changed) {
    const kept = this.stored((storage) => storage.getItem(key));
    if (kept !== null) box.checked = kept === 'on' || kept === 'yes';  // 'yes': as Fill the window was kept before
    box.addEventListener('change', () => {
      this.stored((storage) => storage.setItem(key, box.checked ? 'on' : 'off'));
      changed(box.checked);
    });
    return box.checked;
  }
}
