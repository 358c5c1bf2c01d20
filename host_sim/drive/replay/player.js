// Which frame is shown, and moving between frames: play and pause at a
// chosen number of frames per second, steps, and the link to a frame in the
// address's fragment (`#frame=N`), read when the page opens or the fragment
// changes, and written whenever the frame changes.

// The fragment is rewritten at most this often (ms): browsers limit how
// often a page may rewrite its address.
const kFragmentInterval = 250;

// The frame a fragment names, or null.
function frameInFragment(hash, count) {
  const match = /^#?frame=(-?\d+)$/.exec(hash);
  if (!match) return null;
  return Math.min(count - 1, Math.max(0, Number(match[1])));
}

class Player {
  constructor(count, render, onPlaying) {
    this.count = count;
    this.render = render;
    this.onPlaying = onPlaying;
    this.frame = 0;
    this.playing = false;
    this.framesPerSecond = 60;
    this.lastFragmentWrite = -Infinity;
    this.fragmentTimer = 0;
    this.tick = this.tick.bind(this);
  }

  // Shows a frame (clamped to the drive) and points the fragment at it.
  show(frame) {
    this.frame = Math.min(this.count - 1, Math.max(0, Math.round(frame)));
    this.render(this.frame);
    this.writeFragment(false);
  }

  step(by) {
    this.pause();
    this.show(this.frame + by);
  }

  play() {
    if (this.playing) return;
    if (this.frame >= this.count - 1) this.show(0);
    this.playing = true;
    this.due = 0;
    this.last = null;
    this.onPlaying(true);
    requestAnimationFrame(this.tick);
  }

  pause() {
    if (!this.playing) return;
    this.playing = false;
    this.onPlaying(false);
    this.writeFragment(true);
  }

  toggle() {
    if (this.playing)
      this.pause();
    else
      this.play();
  }

  // One animation frame while playing: moves on by as many frames as the
  // time since the last one is worth, and stops at the last frame.
  tick(now) {
    if (!this.playing) return;
    if (this.last !== null) this.due += ((now - this.last) / 1000) * this.framesPerSecond;
    this.last = now;
    const whole = Math.floor(this.due);
    if (whole > 0) {
      this.due -= whole;
      this.show(this.frame + whole);
      if (this.frame >= this.count - 1) {
        this.pause();
        return;
      }
    }
    requestAnimationFrame(this.tick);
  }

  // Points the fragment at the shown frame: at once when it was last
  // written a while ago (or `now`), else a little later, so that playing or
  // dragging the timeline stays within what browsers allow.
  writeFragment(now) {
    clearTimeout(this.fragmentTimer);
    const wanted = `#frame=${this.frame}`;
    if (location.hash === wanted) return;
    const wait = this.lastFragmentWrite + kFragmentInterval - performance.now();
    if (!now && wait > 0) {
      this.fragmentTimer = setTimeout(() => this.writeFragment(true), wait);
      return;
    }
    this.lastFragmentWrite = performance.now();
    try {
      history.replaceState(null, '', wanted);
    } catch {
      // A browser that keeps pages opened from disk from rewriting their
      // address this way still lets them change the fragment.
      location.replace(wanted);
    }
  }

  // Follows the fragment when it names a frame.
  readFragment() {
    const frame = frameInFragment(location.hash, this.count);
    if (frame !== null && frame !== this.frame) {
      this.pause();
      this.show(frame);
    }
    return frame;
  }
}
