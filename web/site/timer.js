// The page's timers, in a worker: a hidden page's own timers are held back
// to whole seconds, a worker's are not, so a program's pauses keep their
// length when its tab is in the background. Messages: {id, ms} starts one,
// {id} alone cancels it; each that runs out is posted back as its id.
const running = new Map();
onmessage = ({ data: { id, ms } }) => {
  clearTimeout(running.get(id));
  running.delete(id);
  if (ms !== undefined) {
    running.set(id, setTimeout(() => {
      running.delete(id);
      postMessage(id);
    }, ms));
  }
};
