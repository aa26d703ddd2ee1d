// Takes the README's pictures of the browser version with playwright-core in headless Chromium: the
// menu, the level select, a run (keys pressed on the beat's side), and the result page, each the
// page as a 540 x 960 phone screen shows it, into docs/images/web-*.png.
//   bash scripts/web.sh build && python3 scripts/web_serve.py --port 8080 &
//   NODE_PATH=build/web-node/node_modules node scripts/web_pictures.js http://127.0.0.1:8080/
'use strict';
const path = require('node:path');
const { chromium } = require('playwright-core');

const address = process.argv[2] || 'http://127.0.0.1:8080/';
const out = (name) => path.join(__dirname, '..', 'docs', 'images', `web-${name}.png`);

async function main() {
  const browser = await chromium.launch({ executablePath: process.env.PROCESSION_CHROMIUM || '/usr/bin/chromium',
                                          args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'] });
  try {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 }, hasTouch: true });
    const page = await context.newPage();
    const shown = (name) => page.waitForFunction((n) => window.procession.state().pages.includes(n), name,
                                                 { timeout: 90000 });
    await page.goto(address);
    await page.waitForFunction(() => window.procession && window.procession.presented > 0, null, { timeout: 60000 });
    await shown('menu');
    await page.waitForTimeout(2000);
    await page.screenshot({ path: out('menu') });
    await page.touchscreen.tap(270, 540);
    await shown('level');
    await page.waitForTimeout(1500);
    await page.screenshot({ path: out('level') });
    await page.touchscreen.tap(270, 290);
    await shown('game');
    for (let i = 0; i < 60; i++) {
      const key = i % 2 ? 'f' : 'j';
      await page.keyboard.down(key);
      await page.waitForTimeout(40);
      await page.keyboard.up(key);
      await page.waitForTimeout(60);
    }
    await page.screenshot({ path: out('run') });
    await page.waitForFunction(() => window.procession.state().pages.some((p) => p === 'success' || p === 'failed'),
                               null, { timeout: 120000 });
    await page.waitForTimeout(2500);
    await page.screenshot({ path: out('result') });
  } finally {
    await browser.close();
  }
}

main().catch((error) => { console.error(error); process.exit(1); });
