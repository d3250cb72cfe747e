// Vibration in the browser build: drifts buzz the phone through
// navigator.vibrate, but only once the player has touched the page (before
// that the browser refuses and complains in the console on every call).
// navigator.vibrate is replaced by a recorder before the page's scripts run.
//
//   node --experimental-websocket --test tests/web/haptics.test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launch, serve } from './browser.mjs';

const root = resolve(process.env.DG_WEB_BUILD || 'build-web');

let server;
let chromium;
let page;

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

async function state() { return page.automation({ cmd: 'state' }); }

async function until(what, check, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < end) {
    last = await state();
    if (last.ok && (await check(last))) return last;
    await sleep(100);
  }
  assert.fail(`${what}: not within ${seconds} s; the last state: ${JSON.stringify(last)}`);
}

const vibrations = () => page.evaluate('window.recordedVibrations.slice()');

before(async () => {
  assert.ok(existsSync(join(root, 'drift-garage.wasm')), `no browser build in ${root}: run tools/web/build-game`);
  server = await serve(root);
  chromium = await launch({ width: 540, height: 960 });
  page = chromium.page;
  await page.send('Page.addScriptToEvaluateOnNewDocument', {
    source: `window.recordedVibrations = [];
      Object.defineProperty(Navigator.prototype, 'vibrate', {
        configurable: true, value: function (pattern) { window.recordedVibrations.push(pattern); return true; } });`,
  });
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) await server.close();
});

test('drifts vibrate once the player has touched the page, and not before', async () => {
  await page.openGame(server.url + '?autopilot=1');
  await until('the tutorial race under way', async (s) => {
    if (s.race?.isPlay !== true) await page.automation({ cmd: 'tap', node: 'GameUI/guideBtn' });
    return s.race?.isPlay === true;
  });
  // The autopilot drifts, but no finger has touched the page yet.
  await sleep(3000);
  assert.deepEqual(await vibrations(), [], 'vibrations before any touch');

  // A finger on the track: a drift, felt at once, and the autopilot's later
  // drifts too.
  await page.touch('touchStart', 270, 600);
  await page.touch('touchEnd', 270, 600);
  await until('a vibration', async () => (await vibrations()).length >= 2, 30);
  for (const pattern of await vibrations()) assert.equal(pattern, 15);
  assert.deepEqual(page.console.filter((l) => /vibrate/i.test(l.text)), [], 'the browser refused a vibration');
});
