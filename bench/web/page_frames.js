// Measures the browser version in headless Chromium against the desktop build, for
// docs/performance.md: the time from navigation to the first menu frame, the download (the
// program, its wasm and its data, gzip-compressed), and the frame times during a run of level 1 at
// 540 x 960 and 1080 x 1920, with and without threads, beside the desktop's frames of the same level
// from bench/main_scene_bench.cpp (BM_MainSceneWholeLevelFrames) measured in the same run; and the
// longest of the first second's frames from the press that starts the run, where its music starts.
//   NODE_PATH=build/web-node/node_modules node bench/web/page_frames.js [SECONDS]
// needs bash scripts/web.sh build and the default preset's main_scene_bench; SECONDS of each run are
// timed (default 20). It sets no target: it prints what it measured.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { spawn, execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');

const root = path.join(__dirname, '..', '..');
const site = path.join(root, 'build', 'web');
const nativeBench = path.join(root, 'build', 'default', 'bench', 'main_scene_bench');
const seconds = Number(process.argv[2] || 20);

function serve(extra) {
  const child = spawn('python3', [path.join(root, 'scripts', 'web_serve.py'), '--port', '0', '--dir', site, ...extra],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const line = out.match(/^(http:\/\/\S+)\n/m);
      if (line) resolve({ child, url: line[1] });
    });
    child.on('exit', (code) => reject(new Error(`web_serve.py ended (status ${code})`)));
  });
}

const median = (v) => v[Math.floor(v.length / 2)];
const p99 = (v) => v[Math.floor(v.length * 99 / 100)];

function downloadKiB(folder, files) {
  let raw = 0, gz = 0;
  for (const f of files) {
    const data = fs.readFileSync(path.join(folder, f));
    raw += data.length;
    gz += zlib.gzipSync(data, { level: 9 }).length;
  }
  return { raw: raw / 1024, gzip: gz / 1024 };
}

async function main() {
  const isolated = await serve([]);
  const plain = await serve(['--plain']);
  const browser = await chromium.launch({ executablePath: process.env.PROCESSION_CHROMIUM || '/usr/bin/chromium',
                                          args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'] });
  const builds = [
    { name: 'threads', url: isolated.url, folder: site, files: ['procession-game.js', 'procession-game.worker.js',
      'procession-game.wasm', 'procession-game.data'] },
    { name: 'no threads', url: plain.url, folder: path.join(site, 'nothreads'),
      files: ['procession-game.js', 'procession-game.wasm', 'procession-game.data'] },
  ];
  try {
    for (const build of builds) {
      const size = downloadKiB(build.folder, build.files);
      const loads = [];
      for (let i = 0; i < 3; i++) {
        const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
        const page = await context.newPage();
        await page.goto(build.url);
        await page.waitForFunction(() => window.procession && window.procession.presented > 0, null, { timeout: 60000 });
        loads.push(await page.evaluate(() => window.procession.firstFrameAt));
        await context.close();
      }
      loads.sort((a, b) => a - b);
      console.log(`${build.name}: download ${size.raw.toFixed(0)} KiB, ${size.gzip.toFixed(0)} KiB gzip; ` +
                  `navigation to the first menu frame ${median(loads).toFixed(0)} ms (median of 3, local server)`);
      for (const [w, h] of [[540, 960], [1080, 1920]]) {
        const context = await browser.newContext({ viewport: { width: 540, height: 960 }, hasTouch: true });
        const page = await context.newPage();
        await page.goto(`${build.url}?size=${w}x${h}`);
        await page.waitForFunction(() => window.procession && window.procession.presented > 0, null, { timeout: 60000 });
        await page.waitForTimeout(1800);
        await page.touchscreen.tap(270, 540);
        await page.waitForTimeout(1800);
        // The frames from the press on the level's entry on: the run's first frames start its music.
        await page.evaluate(() => { window.procession.frameTimes.length = 0; });
        await page.touchscreen.tap(270, 290);
        await page.waitForFunction(() => window.procession.state().pages.includes('game'), null, { timeout: 10000 });
        await page.waitForTimeout(1000);
        const start = await page.evaluate(() => window.procession.frameTimes.slice(0, 60));
        const longest = start.reduce((m, t, i) => (t > m.t ? { t, i } : m), { t: 0, i: -1 });
        const normal = start.slice().sort((a, b) => a - b);
        console.log(`  ${w} x ${h}: the run's start, the ${start.length} frames from the press on: longest ` +
                    `${longest.t.toFixed(2)} ms (frame ${longest.i + 1}), median ${median(normal).toFixed(2)} ms`);
        await page.evaluate(() => { window.procession.frameTimes.length = 0; window.procession.countFrom = window.procession.frames; });
        await page.waitForTimeout(seconds * 1000);
        const [times, frames] = await page.evaluate(() => [window.procession.frameTimes.slice(),
                                                           window.procession.frames - window.procession.countFrom]);
        times.sort((a, b) => a - b);
        console.log(`  ${w} x ${h}: frame median ${median(times).toFixed(2)} ms, p99 ${p99(times).toFixed(2)} ms, ` +
                    `${(frames / seconds).toFixed(1)} frames a second`);
        await context.close();
      }
    }
  } finally {
    await browser.close();
    isolated.child.kill();
    plain.child.kill();
  }
  if (!fs.existsSync(nativeBench)) {
    console.log(`desktop: ${nativeBench} is missing (cmake --build --preset default --target main_scene_bench)`);
    return;
  }
  const out = execFileSync(nativeBench, ['--benchmark_format=json',
    "--benchmark_filter=BM_MainSceneWholeLevelFrames/entry:0/w:(540|1080)/h:(960|1920)/threads:[01]/"],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  for (const b of JSON.parse(out).benchmarks) {
    console.log(`desktop ${b.name}: frame median ${b.median_ms.toFixed(2)} ms, p99 ${b.p99_ms.toFixed(2)} ms`);
  }
}

main().catch((error) => { console.error(error); process.exit(1); });
