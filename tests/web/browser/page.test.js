// The game's page in headless Chromium (playwright-core driving Debian's chromium): it loads to the
// menu, draws the desktop's picture of the same moment, starts a run from touches, judges key
// presses, plays sound, and keeps what it saved across a reload.
//   PROCESSION_WEB_SITE        the built page (build/web)
//   PROCESSION_DESKTOP_HEADLESS the desktop build's headless runner, for the reference picture
//   PROCESSION_CHROMIUM        the browser (default /usr/bin/chromium)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');

const site = process.env.PROCESSION_WEB_SITE;
const desktopHeadless = process.env.PROCESSION_DESKTOP_HEADLESS;
const serve = path.join(__dirname, '..', '..', '..', 'scripts', 'web_serve.py');
const storageDir = '/home/web_user/.local/share/procession';

// The largest difference, in any channel of any pixel, allowed between the page's picture and the
// desktop's: none. The renderer and its text are the same code on the same libraries.
const kPictureTolerance = 0;
// The seed the game's window starts its random generator with (the engine's default), given to
// the desktop's headless runner so that both draw the same sparks and bearers.
const kWindowSeed = String(0x5eed);

let server, address, plainServer, plainAddress, browser;

async function startServer(extra = []) {
  const child = spawn('python3', [serve, '--port', '0', '--dir', site, ...extra], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const line = out.match(/^(http:\/\/\S+)\n/m);
      if (line) resolve(line[1]);
    });
    child.on('exit', (code) => reject(new Error(`web_serve.py ended (status ${code}) before listening`)));
  });
  return { child, url };
}

test.before(async () => {
  assert.ok(site && fs.existsSync(path.join(site, 'index.html')), 'PROCESSION_WEB_SITE names no built page');
  ({ child: server, url: address } = await startServer());
  // As a static host that sets no headers serves it: the page takes its build without threads.
  ({ child: plainServer, url: plainAddress } = await startServer(['--plain']));
  browser = await chromium.launch({
    executablePath: process.env.PROCESSION_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--force-color-profile=srgb'],
  });
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  if (plainServer) plainServer.kill();
});

async function openPage(query = '', options = {}, at = address) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1, ...options });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(at + (query ? '?' + query : ''));
  await page.waitForFunction(() => window.procession && window.procession.presented > 0, null, { timeout: 30000 });
  return { context, page, errors };
}

const state = (page) => page.evaluate(() => window.procession.state());

async function waitForPage(page, name, timeout = 10000) {
  await page.waitForFunction((n) => window.procession.state().pages.includes(n), name, { timeout });
}

// Starts level 1 as a player on a phone does: a tap on Play, then one on the level's entry.
async function startRun(page) {
  await waitForPage(page, 'menu');
  await page.waitForTimeout(800);  // the menu's buttons come in
  await page.touchscreen.tap(270, 540);  // Play
  await waitForPage(page, 'level');
  await page.waitForTimeout(800);
  await page.touchscreen.tap(270, 290);  // 1 Lantern Walk
  await waitForPage(page, 'game');
}

// The page on a cross-origin isolated server runs the build with threads and its AudioWorklet; on a
// plain one, the build without threads and a ScriptProcessor.
const builds = [
  { name: 'with threads', at: () => address, isolated: true, audio: 'worklet' },
  { name: 'without threads', at: () => plainAddress, isolated: false, audio: 'script-processor' },
];

for (const build of builds) {
  test(`the page loads to the menu (${build.name})`, async () => {
    const { context, page, errors } = await openPage('', {}, build.at());
    await waitForPage(page, 'menu');
    assert.strictEqual(await page.evaluate(() => crossOriginIsolated), build.isolated);
    assert.strictEqual(await page.evaluate(() => window.procession.audioMode()), build.audio);
    assert.deepStrictEqual(errors, []);
    await context.close();
  });
}

test('a screenshot of the page matches the desktop picture of the same moment', async (t) => {
  assert.ok(desktopHeadless && fs.existsSync(desktopHeadless), 'PROCESSION_DESKTOP_HEADLESS names no runner');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'procession-picture-'));
  try {
    // Two seconds into "SC Main" on both: the desktop steps them, the page's fixed clock draws
    // frame 120 at exactly 2 s and stops there.
    execFileSync(desktopHeadless, ['--scene', 'SC Main', '--seconds', '2', '--every', '2', '--png', work, '--seed', kWindowSeed,
                                   '--settings', path.join(work, 'settings.json'), '--language', 'en'],
                 { stdio: ['ignore', 'ignore', 'pipe'] });
    const reference = fs.readFileSync(path.join(work, 'frame_0000.png')).toString('base64');
    const { context, page } = await openPage('size=540x960&clock=fixed&stop=121');
    await page.waitForFunction(() => window.procession.stopped, null, { timeout: 30000 });
    await page.addStyleTag({ content: '#fullscreen { display: none !important; }' });
    const shot = (await page.locator('#screen').screenshot()).toString('base64');
    const diff = await page.evaluate(async ([a, b]) => {
      const pixels = async (data) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + data;
        await image.decode();
        const canvas = new OffscreenCanvas(image.width, image.height);
        const g = canvas.getContext('2d');
        g.drawImage(image, 0, 0);
        return g.getImageData(0, 0, image.width, image.height);
      };
      const [x, y] = [await pixels(a), await pixels(b)];
      if (x.width !== y.width || x.height !== y.height) return { size: [x.width, x.height, y.width, y.height] };
      let largest = 0, differing = 0;
      for (let i = 0; i < x.data.length; i += 4) {
        let d = 0;
        for (let c = 0; c < 3; c++) d = Math.max(d, Math.abs(x.data[i + c] - y.data[i + c]));
        if (d > 0) differing++;
        largest = Math.max(largest, d);
      }
      return { largest, differing };
    }, [reference, shot]);
    t.diagnostic(`${diff.differing} pixels differ, by up to ${diff.largest}`);
    assert.strictEqual(diff.size, undefined, `the pictures differ in size: ${diff.size}`);
    assert.ok(diff.largest <= kPictureTolerance,
              `${diff.differing} pixels differ, by up to ${diff.largest} (tolerance ${kPictureTolerance})`);
    await context.close();
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});

for (const build of builds) {
  test(`touches start a run, key presses are judged, and the mix is heard (${build.name})`, async () => {
    const { context, page, errors } = await openPage('', { hasTouch: true }, build.at());
    await startRun(page);
    // The run's clock follows its music: it holds while the music has no frames to play, so it
    // moves on only when the music streams.
    const before = (await state(page)).runTime;
    await page.waitForTimeout(2000);
    const after = (await state(page)).runTime;
    assert.ok(after - before >= 1.5 && after < 9000, `the run's clock went from ${before} s to ${after} s in 2 s`);
    // LEFT and RIGHT (F and J) a tenth of a second apart: some land in a marker's window.
    let judged = 0;
    for (let i = 0; i < 150 && judged === 0; i++) {
      const key = i % 2 ? 'f' : 'j';
      await page.keyboard.down(key);
      await page.waitForTimeout(40);
      await page.keyboard.up(key);
      await page.waitForTimeout(60);
      const s = await state(page);
      judged = Object.values(s.grades).reduce((a, b) => a + b, 0);
    }
    assert.ok(judged > 0, 'no press earned a grade');
    assert.strictEqual(await page.evaluate(() => window.procession.audioState()), 'running');
    let peak = 0;
    for (let i = 0; i < 20 && peak < 0.01; i++) {
      peak = Math.max(peak, await page.evaluate(() => window.procession.audioPeak()));
      await page.waitForTimeout(100);
    }
    assert.ok(peak >= 0.01, `the mix is silent (peak ${peak})`);
    assert.deepStrictEqual(errors, []);
    await context.close();
  });
}

test('what a run saves survives a reload', async () => {
  const { context, page } = await openPage('', { hasTouch: true });
  await startRun(page);
  // Nothing pressed: the bearers run out of energy and the run's replay is kept.
  await page.waitForFunction(() => window.procession.state().pages.some((p) => p === 'success' || p === 'failed'),
                             null, { timeout: 60000 });
  const files = () => page.evaluate((dir) => {
    const out = {};
    const walk = (folder) => {
      for (const name of FS.readdir(folder)) {
        if (name === '.' || name === '..') continue;
        const at = folder + '/' + name;
        if (FS.isDir(FS.stat(at).mode)) walk(at);
        else out[at.slice(dir.length + 1)] = Array.from(FS.readFile(at)).join(',');
      }
    };
    walk(dir);
    return out;
  }, storageDir);
  // Synced: the copy in IndexedDB is no older than the files.
  await page.waitForFunction(() => window.procession.synced > 0, null, { timeout: 10000 });
  await page.waitForTimeout(500);
  const before = await files();
  assert.ok(Object.keys(before).some((f) => f.startsWith('replays/')), `no replay kept: ${Object.keys(before)}`);
  await page.reload();
  await page.waitForFunction(() => window.procession && window.procession.storageReady && window.procession.presented > 0,
                             null, { timeout: 30000 });
  assert.deepStrictEqual(await files(), before);
  await context.close();
});

test('after one visit the page plays offline', async () => {
  const { context, page } = await openPage();
  // The service worker has kept this build's files.
  await page.waitForFunction(() => window.procession.offlineReady, null, { timeout: 30000 });
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.procession && window.procession.presented > 0, null, { timeout: 30000 });
  await waitForPage(page, 'menu');
  assert.strictEqual(await page.evaluate(() => navigator.onLine), false);
  await context.close();
});
