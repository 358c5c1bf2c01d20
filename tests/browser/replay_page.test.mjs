// The replay page that `host-sim drive --html` writes, opened from its file
// in headless Chromium: what the camera's view shows against what the
// camera's numbers in the trace say it must show, the link to a frame, the
// controls, and a clean script console. One browser serves every check.
//
// REPLAY_PAGES names the folder where host-sim wrote NAME.html and
// NAME.csv for the bundled scenarios city-block, hill and water;
// SCENARIOS the folder of the scenario files.
import assert from 'node:assert/strict';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {pageAddress, startChromium} from './chromium.mjs';
import {readScenario, readTrace} from './drive_files.mjs';
import {boxesMask, boxFaces, cameraOfRow, faceInPicture, paintPolygon, widened,} from './expected_view.mjs';
import {decodePng} from './png.mjs';

const pages = process.env.REPLAY_PAGES;
const scenarios = process.env.SCENARIOS;
assert.ok(pages && scenarios, 'set REPLAY_PAGES and SCENARIOS');

// The colours the page gives the world: walls a brick red, in every shade
// and within the distance checked here; the ground a grey green; water blue.
const isWallColour = (r, g, b) => r > 40 && r > 1.25 * g && r > 1.5 * b;
const isGroundColour = (r, g, b) => g > r && g > b && g > 90;
const isWaterColour = (r, g, b) => b > r + 60 && b > g + 20;

// Walls nearer than this are checked for their colour; beyond it the haze
// of distance may pale them.
const kNearWall = 60;
// Pixels this close to an outline count for neither side.
const kMargin = 2;

let browser;
const problems = [];
const requests = [];

// A new tab that records script errors and every address it asks for.
async function openTab() {
  const page = await browser.context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') {
      problems.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
  page.on('request', (request) => requests.push(request.url()));
  return page;
}

// Opens NAME.html at a frame and waits until the page has drawn it.
async function openAt(name, frame) {
  const page = await openTab();
  await page.goto(pageAddress(join(pages, `${name}.html`), `#frame=${frame}`));
  await shown(page, frame);
  return page;
}

async function shown(page, frame) {
  await page
      .waitForFunction(
          (f) => document.body.dataset.shownFrame === String(f), frame, {timeout: 10000})
      .catch(async () => {
        const showing = await page.evaluate(() => document.body.dataset.shownFrame);
        assert.fail(`the page shows frame ${showing}, not frame ${frame}`);
      });
}

// Waits until the address's fragment links to the frame (the page may
// rewrite it a moment later when frames change quickly).
async function linked(page, frame) {
  await page.waitForFunction((f) => location.hash === `#frame=${f}`, frame, {timeout: 2000});
}

// The camera's view as the screenshot shows it.
async function cameraPicture(page) {
  return decodePng(await page.locator('#camera-view').screenshot());
}

function pixel(picture, x, y) {
  const i = 4 * (y * picture.width + x);
  return [picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]];
}

// Share of the pixels where `wanted` is set that have a colour.
function shareWith(picture, wanted, colour) {
  let count = 0;
  let matching = 0;
  for (let i = 0; i < wanted.length; i++) {
    if (!wanted[i]) continue;
    count++;
    const x = i % picture.width;
    const y = Math.floor(i / picture.width);
    if (colour(...pixel(picture, x, y))) matching++;
  }
  return {count, share: count ? matching / count : NaN};
}

// Checks a frame of the city block: where the boxes must be seen, the
// picture is wall-coloured; where no box can be seen, it is not; and the
// share of wall in each half of the picture is what the projection gives.
async function checkWallsAt(page, frame) {
  const scenario = readScenario(join(scenarios, 'city-block.scn'));
  const row = readTrace(join(pages, 'city-block.csv')).rows[frame].values;
  const picture = await cameraPicture(page);
  const {width, height} = picture;
  assert.ok(
      Math.abs(width / height - scenario.aspect) < 0.01,
      `the view is ${width} × ${height}, not of the screen's aspect ${scenario.aspect}`);
  const camera = cameraOfRow(row, scenario.aspect);
  const anyWall = boxesMask(camera, scenario.boxes, width, height);
  const nearWall = boxesMask(camera, scenario.boxes, width, height, kNearWall);
  // What may stand in front of a wall: the objects, and the vehicle within
  // a generous box round its centre, whatever its exact shape and heading.
  const inFront = boxesMask(camera, scenario.objects, width, height);
  const [vx, vy, vz] = [row.vehicleX, row.vehicleY, row.vehicleZ];
  for (const face of boxFaces({min: [vx - 3, vy - 3, vz - 1.2], max: [vx + 3, vy + 3, vz + 2]})) {
    paintPolygon(inFront, faceInPicture(camera, face, width, height));
  }
  const hidden = widened(inFront, kMargin, true).bits;
  const wallInside = widened(nearWall, kMargin, false).bits;
  const wallAround = widened(anyWall, kMargin, true).bits;
  const mustBeWall = wallInside.map((bit, i) => bit & (1 - hidden[i]));
  const cannotBeWall = wallAround.map((bit) => 1 - bit);

  const onWall = shareWith(picture, mustBeWall, isWallColour);
  const offWall = shareWith(picture, cannotBeWall, isWallColour);
  assert.ok(
      onWall.count > 0.05 * width * height, `frame ${frame}: too little wall in view to judge`);
  assert.ok(
      offWall.count > 0.05 * width * height, `frame ${frame}: too little else in view to judge`);
  assert.ok(
      onWall.share > 0.98,
      `frame ${frame}: only ${
          (100 * onWall.share).toFixed(1)} % of where the walls must be is wall-coloured`);
  assert.ok(
      offWall.share < 0.01,
      `frame ${frame}: ${
          (100 * offWall.share).toFixed(1)} % of where no wall can be is wall-coloured`);

  // Each half: the share of wall the projection gives against the picture's,
  // over the pixels neither hidden nor hazy with distance.
  const halves = {};
  for (const [half, from, to] of [['left', 0, width >> 1], ['right', width >> 1, width]]) {
    let judged = 0;
    let expected = 0;
    let seen = 0;
    for (let y = 0; y < height; y++) {
      for (let x = from; x < to; x++) {
        const i = y * width + x;
        if (hidden[i] || (anyWall.bits[i] && !nearWall.bits[i])) continue;
        judged++;
        expected += nearWall.bits[i];
        seen += isWallColour(...pixel(picture, x, y)) ? 1 : 0;
      }
    }
    halves[half] = {expected: expected / judged, seen: seen / judged};
    assert.ok(
        Math.abs(halves[half].expected - halves[half].seen) < 0.03,
        `frame ${frame}, ${half} half: the walls should cover ${
            (100 * expected / judged).toFixed(1)} %, ` +
            `the picture shows ${(100 * seen / judged).toFixed(1)} %`);
  }
  return {picture, halves};
}

before(async () => {
  browser = await startChromium();
});
after(async () => {
  await browser?.close();
});

// The lower half of a picture, as a mask.
function lowerHalf(picture) {
  const mask = new Uint8Array(picture.width * picture.height);
  mask.fill(1, (picture.height >> 1) * picture.width);
  return mask;
}

describe('the replay page of the city-block drive in Chromium', () => {
  const trace = () => readTrace(join(pages, 'city-block.csv'));
  // The car drives up the street 0.7 from the west block's wall.
  const besideTheWall = 60;
  // The camera's closest approach to a wall, at the corner.
  const closestToAWall = () => {
    const rows = trace().rows;
    let best = 0;
    rows.forEach((row, i) => {
      if (row.values.wallClearance < rows[best].values.wallClearance) best = i;
    });
    return best;
  };
  let pictureBeside;

  test(
      'beside the wall, the view shows the wall where the camera numbers put it, on the left',
      async () => {
        const row = trace().rows[besideTheWall].values;
        assert.ok(
            Math.abs(row.vehicleX - -1) < 1 && row.vehicleY < 18,
            'the car is beside the west block');
        const page = await openAt('city-block', besideTheWall);
        const {picture, halves} = await checkWallsAt(page, besideTheWall);
        assert.ok(
            halves.left.seen > halves.right.seen + 0.1,
            `the near wall is on the car's left: ${JSON.stringify(halves)}`);
        pictureBeside = picture;
        await page.close();
      });

  test(
      'at the corner, with the near clip pulled in, the walls are where the camera numbers put them',
      async () => {
        const frame = closestToAWall();
        const row = trace().rows[frame].values;
        assert.ok(row.wallClearance < 0.5 && row.nearClip < 0.5, 'the camera is close to a wall');
        const page = await openAt('city-block', frame);
        const {picture} = await checkWallsAt(page, frame);
        let differing = 0;
        for (let i = 0; i < picture.rgba.length; i += 4) {
          const d = Math.abs(picture.rgba[i] - pictureBeside.rgba[i]) +
              Math.abs(picture.rgba[i + 1] - pictureBeside.rgba[i + 1]) +
              Math.abs(picture.rgba[i + 2] - pictureBeside.rgba[i + 2]);
          if (d > 30) differing++;
        }
        assert.ok(
            differing > 0.2 * (picture.rgba.length / 4),
            `another frame, another picture: only ${differing} pixels differ`);
        await page.close();
      });

  test('a link to a frame opens the page at that frame, with that frame\'s trace row', async () => {
    const frame = 133;
    const page = await openAt('city-block', frame);
    assert.equal(await page.locator('#frame-number').textContent(), String(frame));
    assert.equal(await page.locator('#timeline').inputValue(), String(frame));
    const {columns, rows} = trace();
    for (const column of columns) {
      const cell = page.locator(`#numbers td[data-column="${column}"]`);
      assert.equal(await cell.textContent(), rows[frame].cells[column], `the ${column} cell`);
    }
    await page.close();
  });

  test('keys, buttons and the timeline move the frame, and the link follows', async () => {
    const page = await openAt('city-block', 200);
    const expectFrame = async (frame, what) => {
      await shown(page, frame);
      await linked(page, frame).catch(() => assert.fail(`${what}: the link does not follow`));
      assert.equal(await page.locator('#frame-number').textContent(), String(frame), what);
    };
    await page.keyboard.press('ArrowRight');
    await expectFrame(201, 'right arrow');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await expectFrame(199, 'left arrow twice');
    await page.keyboard.press('Shift+ArrowRight');
    await expectFrame(209, 'shift and right arrow');
    await page.locator('#forward').click();
    await expectFrame(210, 'the step-forward button');
    await page.locator('#back').click();
    await page.locator('#back').click();
    await expectFrame(208, 'the step-back button twice');
    await page.locator('#last').click();
    await expectFrame(419, 'the last-frame button');
    await page.keyboard.press('Home');
    await expectFrame(0, 'the Home key');
    await page.locator('#timeline').fill('321');
    await expectFrame(321, 'the timeline');
    await page.evaluate(() => {
      location.hash = '#frame=17';
    });
    await expectFrame(17, 'a fragment typed into the address');
    await page.close();
  });

  test('a click on a plot goes to the frame under the pointer', async () => {
    const page = await openAt('city-block', 0);
    const last = trace().rows.length - 1;
    for (const series of ['field of view', 'near clip']) {
      const plot = page.locator(`.plot[data-series="${series}"] canvas`);
      const box = await plot.boundingBox();
      for (const share of [0.25, 0.8]) {
        const x = box.width * share;
        await plot.click({position: {x, y: box.height / 2}});
        const frame = Math.round((x / box.width) * last);
        await shown(page, frame);
        await linked(page, frame)
            .catch(() => assert.fail(`${series} at ${share}: the link does not follow`));
      }
    }
    await page.close();
  });

  test('play moves on through the frames and pause holds the frame', async () => {
    const page = await openAt('city-block', 10);
    await page.locator('#play').click();
    await page.waitForFunction(() => Number(document.body.dataset.shownFrame) > 20);
    await page.locator('#play').click();
    const held = await page.evaluate(() => document.body.dataset.shownFrame);
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(() => document.body.dataset.shownFrame), held);
    await linked(page, held);
    await page.close();
  });
});

describe('the replay pages of the hill and water drives in Chromium', () => {
  test('on the hill the ground fills the lower half of the view', async () => {
    const page = await openAt('hill', 150);
    const picture = await cameraPicture(page);
    const ground = shareWith(picture, lowerHalf(picture), isGroundColour);
    assert.ok(
        ground.share > 0.5,
        `only ${(100 * ground.share).toFixed(1)} % of the lower half is ground`);
    await page.close();
  });

  test('on the causeway the water shows below the horizon', async () => {
    const page = await openAt('water', 100);
    const picture = await cameraPicture(page);
    const water = shareWith(picture, lowerHalf(picture), isWaterColour);
    assert.ok(
        water.share > 0.2, `only ${(100 * water.share).toFixed(1)} % of the lower half is water`);
    await page.close();
  });
});

// The page's words as a reader sees them: every text's line boxes on the
// page, scripts and styles left out.
async function textBoxes(page) {
  return page.evaluate(() => {
    const boxes = [];
    const range = document.createRange();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      if (!text || node.parentElement.closest('script, style')) continue;
      range.selectNodeContents(node);
      for (const r of range.getClientRects()) {
        if (r.width > 0 && r.height > 0) boxes.push({text, ...r.toJSON()});
      }
    }
    return boxes;
  });
}

// Whether a stroke of a width along [x1, y1, x2, y2] touches a box: the
// segment clipped against the box grown by half the stroke's width.
function strokeMeetsBox([x1, y1, x2, y2], width, box) {
  const grow = width / 2;
  const dx = x2 - x1;
  const dy = y2 - y1;
  let from = 0;
  let to = 1;
  for (const [p, q] of [
           [-dx, x1 - (box.left - grow)], [dx, box.right + grow - x1], [-dy, y1 - (box.top - grow)],
           [dy, box.bottom + grow - y1]]) {
    if (p === 0) {
      if (q < 0) return false;
      continue;
    }
    const t = q / p;
    if (p < 0)
      from = Math.max(from, t);
    else
      to = Math.min(to, t);
    if (from > to) return false;
  }
  return true;
}

const overlap = (a, b) => Math.min(a.right, b.right) > Math.max(a.left, b.left) &&
    Math.min(a.bottom, b.bottom) > Math.max(a.top, b.top);

// The plots' numbers, from a trace row.
const kPlotted = {
  'field of view': (r) => r.fieldOfView,
  'alpha': (r) => r.alpha,
  'beta': (r) => r.beta,
  'camera distance': (r) => Math.hypot(
      r.sourceX - r.targetPositionX, r.sourceY - r.targetPositionY, r.sourceZ - r.targetPositionZ),
  'near clip': (r) => r.nearClip,
};

// The lines the plots say they drew are the trace's curves: frame 0 at the
// left edge, the last frame at the right, the highest value at the top and
// the lowest at the bottom, and every frame's value on the curve.
function checkCurvesAreTheTrace(plots, rows) {
  assert.deepEqual(plots.map((p) => p.series).sort(), Object.keys(kPlotted).sort());
  for (const {series, box, strokes} of plots) {
    const values = rows.map((row) => kPlotted[series](row.values));
    const high = Math.max(...values);
    const low = Math.min(...values);
    const curve = strokes.find((s) => s.what === 'curve').segments;
    const ends = curve.flatMap(([x1, y1, x2, y2]) => [[x1, y1], [x2, y2]]);
    const xs = ends.map(([x]) => x);
    const ys = ends.map(([, y]) => y);
    const top = Math.min(...ys);
    const bottom = Math.max(...ys);
    assert.ok(
        Math.min(...xs) <= box.left + 1 && Math.max(...xs) >= box.right - 1,
        `${series}: the curve runs from edge to edge`);
    assert.ok(top >= box.top && bottom <= box.bottom, `${series}: the curve stays in its plot`);
    const flat = high - low < 1e-4 * Math.max(1, Math.abs(high));
    const missed = [];
    values.forEach((v, i) => {
      const x = box.left + (i / (values.length - 1)) * box.width;
      const y = flat ? (top + bottom) / 2 : top + ((high - v) / (high - low)) * (bottom - top);
      const onCurve = curve.some(
          ([x1, y1, x2, y2]) => Math.min(x1, x2) <= x + 1.5 && Math.max(x1, x2) >= x - 1.5 &&
              Math.min(y1, y2) <= y + 1 && Math.max(y1, y2) >= y - 1);
      if (!onCurve) missed.push(i);
    });
    assert.deepEqual(missed, [], `${series}: frames whose value is not on the curve`);
  }
}

// No word on the page touches a line a plot drew (its curve, cursor and
// dot), and none lies on the top view, where the paths and the camera are.
// The lines the page says it drew are checked against the trace first.
async function checkNoTextOnTheLines(page, rows, where) {
  const texts = await textBoxes(page);
  const plots = await page.evaluate(() => window.replayPage.plotLines());
  checkCurvesAreTheTrace(plots, rows);
  const meetings = [];
  for (const {series, strokes} of plots) {
    for (const {what, width, segments} of strokes) {
      for (const text of texts) {
        if (segments.some((segment) => strokeMeetsBox(segment, width, text))) {
          meetings.push(`"${text.text}" on the ${series} plot's ${what}`);
        }
      }
    }
  }
  const top = await page.locator('#top-view').boundingBox();
  const topBox = {left: top.x, top: top.y, right: top.x + top.width, bottom: top.y + top.height};
  for (const text of texts.filter((t) => overlap(t, topBox))) {
    meetings.push(`"${text.text}" on the top view`);
  }
  assert.deepEqual(meetings, [], where);
}

describe('the replay page explains itself', () => {
  test('a heading, a paragraph, a legend in plain words and a title on every control', async () => {
    const page = await openAt('city-block', 0);
    assert.match(await page.locator('h1').textContent(), /city-block\.scn/);
    const about = await page.locator('header p').first().textContent();
    assert.ok(about.split(/\s+/).length > 20, `a paragraph says what is shown: "${about}"`);
    const legend = await page.locator('.legend').textContent();
    for (const words of ['walls', 'objects the camera looks past', 'water', 'vehicle', 'camera']) {
      assert.ok(legend.includes(words), `the legend names "${words}": "${legend}"`);
    }
    assert.doesNotMatch(legend, /kind/);
    const untitled = await page.evaluate(
        () => [...document.querySelectorAll('button, select, input, canvas')]
                  .filter((element) => !element.title.trim())
                  .map((element) => element.id || element.outerHTML.slice(0, 60)));
    assert.deepEqual(untitled, [], 'controls and views without a title');
    assert.ok((await page.locator('#numbers caption').textContent()).includes('trace'));
    const zoom = page.locator('#top-zoom');
    const before = [await zoom.textContent(), await zoom.getAttribute('title')];
    await zoom.click();
    const after = [await zoom.textContent(), await zoom.getAttribute('title')];
    assert.notDeepEqual(after, before, 'the zoom button says what its next click does');
    assert.match(before.join(' '), /round the vehicle/);
    assert.match(after.join(' '), /whole drive/);
    await page.close();
  });

  // Both drives have curves that reach a corner of their plot at the last
  // frame, where a label in the plot's corner would stand.
  for (const [name, why] of [
           ['city-block', 'the showcase'],
           ['water', 'alpha from its lowest at the first frame to its highest at the last']]) {
    test(`no word meets a plotted line: ${name} (${why})`, async () => {
      const rows = readTrace(join(pages, `${name}.csv`)).rows;
      const cornered = Object.entries(kPlotted).filter(([, value]) => {
        const values = rows.map((row) => value(row.values));
        const last = values[values.length - 1];
        return Math.max(...values) > Math.min(...values) &&
            (last === Math.max(...values) || last === Math.min(...values));
      });
      assert.ok(cornered.length > 0, `${name}: some curve ends in a corner of its plot`);
      const page = await openAt(name, rows.length - 1);
      await checkNoTextOnTheLines(page, rows, `${name}, the last frame`);
      await page.keyboard.press('Home');
      await shown(page, 0);
      await page.locator('#top-zoom').click();
      await checkNoTextOnTheLines(page, rows, `${name}, frame 0, round the vehicle`);
      await page.close();
    });
  }
});

describe('every page opened', () => {
  test('logged no script error and asked for nothing but its own file', () => {
    assert.deepEqual(problems, []);
    const elsewhere =
        requests.filter((url) => !url.startsWith('file://') && !url.startsWith('data:'));
    assert.deepEqual(elsewhere, []);
  });
});
