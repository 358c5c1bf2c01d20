// The page: the drive's data, the views, the controls and the keys.

function byId(id) { return document.getElementById(id); }

// The keys: arrows step (with Shift, ten frames), Home and End, Space plays
// or pauses. Inputs keep their own keys.
function handleKeys(player) {
  document.addEventListener('keydown', (event) => {
    const target = event.target;
    if (target.closest && target.closest('input, select, textarea')) return;
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const isButton = target.tagName === 'BUTTON';
    const by = event.shiftKey ? 10 : 1;
    switch (event.key) {
      case 'ArrowRight':
        player.step(by);
        break;
      case 'ArrowLeft':
        player.step(-by);
        break;
      case 'Home':
        player.step(-player.count);
        break;
      case 'End':
        player.step(player.count);
        break;
      case ' ':
        if (isButton) return;  // the button's own click
        player.toggle();
        break;
      default:
        return;
    }
    event.preventDefault();
  });
}

function main() {
  const drive = loadDrive();
  const cameraCanvas = byId('camera-view');
  cameraCanvas.style.aspectRatio = String(drive.aspect);
  byId('summary').textContent =
      `${drive.count} frames · screen aspect ${formatShort(drive.aspect, 3)} · ` +
      'field of view taken as the vertical angle';
  byId('frame-count').textContent = String(Math.max(0, drive.count - 1));
  if (drive.count === 0) {
    byId('frame-label').textContent = 'the drive has no frames';
    return;
  }
  const cameraView = new CameraView(cameraCanvas, drive, buildWorldScene(drive));
  const topView = new TopView(byId('top-view'), drive, byId('top-scale'));
  const numbers = new NumbersTable(byId('numbers'), drive);
  const timeline = byId('timeline');
  timeline.max = String(drive.count - 1);
  let player = null;
  const plots = createPlots(byId('plots'), drive, (frame) => {
    player.pause();
    player.show(frame);
  });

  // The frame's numbers and labels. While playing they change at most
  // every kNumbersInterval ms: nobody reads numbers at 60 a second, and the
  // browser lays the table out afresh each time.
  const kNumbersInterval = 100;
  let numbersShownAt = -Infinity;
  const showNumbers = (frame, camera) => {
    numbersShownAt = performance.now();
    numbers.show(frame, camera);
    const vertical = formatShort(camera.fieldOfView, 2);
    const across = formatShort(horizontalFieldOfView(camera), 2);
    byId('camera-label').textContent =
        `fov ${vertical}° vertical, ${across}° across · near ${formatShort(camera.near, 3)}`;
  };

  // How long the last frame's parts took to draw (ms), for the benchmark.
  const parts = {camera: 0, top: 0, plots: 0, numbers: 0};
  const render = (frame) => {
    let time = performance.now();
    const lap = (part) => {
      const now = performance.now();
      parts[part] = now - time;
      time = now;
    };
    const camera = cameraView.draw(frame);
    lap('camera');
    topView.draw(frame, camera);
    lap('top');
    for (const plot of plots) plot.draw(frame);
    lap('plots');
    timeline.value = String(frame);
    byId('frame-number').textContent = String(frame);
    if (!player.playing || time - numbersShownAt >= kNumbersInterval) showNumbers(frame, camera);
    lap('numbers');
    document.body.dataset.shownFrame = String(frame);
  };
  const playButton = byId('play');
  player = new Player(drive.count, render, (playing) => {
    playButton.querySelector('path').setAttribute(
        'd', playing ? 'M3 2h4v12H3zM9 2h4v12H9z' : 'M4 2v12l10-6z');
    playButton.setAttribute('aria-label', playing ? 'Pause' : 'Play');
    if (!playing) showNumbers(player.frame, cameraAt(drive, player.frame));
  });

  playButton.addEventListener('click', () => player.toggle());
  byId('back').addEventListener('click', () => player.step(-1));
  byId('forward').addEventListener('click', () => player.step(1));
  byId('first').addEventListener('click', () => player.step(-drive.count));
  byId('last').addEventListener('click', () => player.step(drive.count));
  const speed = byId('speed');
  speed.addEventListener('change', () => {
    player.framesPerSecond = Number(speed.value);
  });
  timeline.addEventListener('input', () => {
    player.pause();
    player.show(Number(timeline.value));
  });
  const zoom = byId('top-zoom');
  zoom.addEventListener('click', () => {
    topView.close = !topView.close;
    zoom.textContent = topView.close ? 'zoom out to the whole drive' : 'zoom in round the vehicle';
    zoom.title = topView.close ? 'Show the whole drive' : 'Show only the ground round the vehicle';
    player.show(player.frame);
  });
  handleKeys(player);
  window.addEventListener('hashchange', () => player.readFragment());

  const resize = () => {
    cameraView.resize();
    topView.resize();
    for (const plot of plots) plot.resize();
    player.show(player.frame);
  };
  // The canvases follow the page's layout; their pictures are redrawn at
  // their new size.
  const observer = new ResizeObserver(resize);
  for (const id of ['camera-view', 'top-view', 'plots']) observer.observe(byId(id));
  player.frame = frameInFragment(location.hash, drive.count) ?? 0;
  resize();

  // For the benchmark: draws a frame at once and says how long it and its
  // parts took (ms). For the tests: the lines the plots draw, in page pixels.
  window.replayPage = {
    frames: drive.count,
    drawFrame(frame) {
      const start = performance.now();
      player.show(frame);
      return Object.assign({total: performance.now() - start}, parts);
    },
    plotLines() { return plots.map((plot) => plot.linesOnPage()); },
  };
}

main();
