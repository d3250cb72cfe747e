// The browser build played in headless Chromium (WebGL 2 on SwiftShader)
// through the page's automation function, as a player would: the first
// launch and its tutorial race, the result, the garage, a purchase, a merge,
// then a reload that must find the board as it was. Every screen's picture
// must show something; the page's console is kept as an artefact, and any
// error line in it fails the test.
//
//   node --experimental-websocket --test tests/web/play.test.mjs
//   DG_WEB_BUILD=build-web DG_WEB_ARTIFACTS=build-web/test-artifacts
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launch, serve } from './browser.mjs';
import { pictureContent } from './png.mjs';

const root = resolve(process.env.DG_WEB_BUILD || 'build-web');
const artifacts = resolve(process.env.DG_WEB_ARTIFACTS || join(root, 'test-artifacts'));

let server;
let chromium;
let page;

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

async function state() { return page.automation({ cmd: 'state' }); }

function topScreen(s) {
  let top = '';
  for (const name of s.screens || []) if (name !== 'TipsUI') top = name;
  return top;
}

// Waits (in real time: the browser runs the frames) until `check` holds.
async function until(what, check, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < end) {
    last = await state();
    if (last.ok && check(last)) return last;
    await sleep(100);
  }
  assert.fail(`${what}: not within ${seconds} s; the last state: ${JSON.stringify(last)}`);
}

async function tap(node) { return (await page.automation({ cmd: 'tap', node })).ok === true; }

async function shoot(name) {
  const png = await page.screenshot();
  writeFileSync(join(artifacts, `${name}.png`), png);
  const content = pictureContent(png);
  assert.ok(content.colours >= 24 && content.spread >= 8, `the ${name} screen looks blank: ${JSON.stringify(content)}`);
}

// The garage's cars as a player sees them: each slot's car and its level.
// (Gift boxes come and go by themselves.)
function board(s) {
  return cars(s).map((slot) => `${slot.pos}:${slot.level}`).sort();
}
function cars(s) { return (s.garage?.slots || []).filter((slot) => slot.holds === 'car'); }

function openGame() { return page.openGame(server.url + '?autopilot=1'); }

// The page runs the game's frames after main() has returned, so whatever
// they use must live on the heap: a frame left on the WebAssembly stack is
// written over by the page's next call (emscripten's exception wrappers
// reset the stack pointer), even where an optimisation level hides it. The
// stack pointer is noted before main() runs; between the page's calls it
// must be back there, but for main()'s command line, which the runtime puts
// on the stack for good (48 bytes for "--autopilot"; the launcher's frames
// that were once left there took 3.9 KB).
const kNoteStackTop = `(() => {
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get() { return module; },
    set(value) {
      module = value;
      if (value.dgStackNoted) return;
      value.dgStackNoted = true;
      (value.preRun = value.preRun || []).push(() => { window.dgStackTop = value.stackSave(); });
    },
  });
})()`;

async function stackLeftInUse() {
  return page.evaluate('window.dgStackTop - Module.stackSave()');
}

function errorLines() {
  return page.console.filter((line) => line.level === 'error' || /\[(error|critical)\]|^uncaught|Aborted\(/i.test(line.text));
}

before(async () => {
  assert.ok(existsSync(join(root, 'drift-garage.wasm')), `no browser build in ${root}: run tools/web/build-game`);
  mkdirSync(artifacts, { recursive: true });
  server = await serve(root);
  chromium = await launch({ width: 540, height: 960 });
  page = chromium.page;
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: kNoteStackTop });
});

after(async () => {
  if (page) writeFileSync(join(artifacts, 'console.log'), page.console.map((l) => `${l.level}\t${l.text}`).join('\n') + '\n');
  if (chromium) await chromium.close();
  if (server) await server.close();
});

test('a first launch plays through the tutorial race, the result, a purchase and a merge, and a reload finds the board', async () => {
  await openGame();
  const gl = await page.evaluate(`(() => { const c = document.createElement('canvas').getContext('webgl2'); return c ? c.getParameter(c.VERSION) : ''; })()`);
  assert.match(gl, /WebGL 2/);

  // The first launch starts in the tutorial race.
  let s = await until('the tutorial race', (st) => topScreen(st) === 'GameUI');
  await shoot('race-start');
  s = await until('the race under way', (st) => {
    if (st.race?.isPlay !== true) void tap('GameUI/guideBtn');
    return st.race?.isPlay === true;
  });
  await sleep(1500);
  await shoot('race');
  const inUse = await stackLeftInUse();
  assert.ok(inUse >= 0 && inUse < 256, `${inUse} bytes of the WebAssembly stack still in use between frames`);

  s = await until('the result', (st) => (st.screens || []).includes('ResultUI') || (st.screens || []).includes('ReviveUI'), 180);
  if ((s.screens || []).includes('ReviveUI')) {
    await tap('ReviveUI/CloseBtn');
    s = await until('the result', (st) => (st.screens || []).includes('ResultUI'));
  }
  await sleep(1000);
  await shoot('result');

  // Back to the garage, whatever the start-up puts over it.
  s = await until('the garage', (st) => {
    const top = topScreen(st);
    if (top === 'MainUI') return true;
    if (top === 'ResultUI') void tap('ResultUI/backBtn').then((ok) => ok || tap('ResultUI/getBtn'));
    else if (top && top !== 'GameUI' && top !== 'LoadingUI') void tap(top + '/closeBtn').then((ok) => ok || tap(top + '/CloseBtn'));
    return false;
  }, 90);
  await sleep(500);
  await shoot('garage');

  // A purchase adds a car on an empty slot, once the cars have earned its price.
  const before = cars(s).length;
  const affordable = (st) => Number(st.player?.Gold) >= Number(st.garage?.offer?.price);
  s = await until('the gold for a car', affordable, 120);
  assert.ok(await tap('buyCarBtn'));
  s = await until('a purchase', (st) => cars(st).length > before, 10);
  await shoot('purchase');

  // Two cars of a level become one of the next.
  let merged = false;
  for (let attempt = 0; attempt < 20 && !merged; ++attempt) {
    if (topScreen(s) !== 'MainUI') { await tap(topScreen(s) + '/closeBtn'); s = await state(); continue; }
    const list = cars(s);
    const pair = list.flatMap((a) => list.filter((b) => b.pos !== a.pos && b.level === a.level).map((b) => [a, b]))[0];
    if (!pair) {
      s = await until('the gold for a car', affordable, 120);
      await tap('buyCarBtn');
      await sleep(300);
      s = await state();
      continue;
    }
    const count = list.length;
    const reply = await page.automation({ cmd: 'drag', from: `pos${pair[0].pos}`, to: `pos${pair[1].pos}`, frames: 6 });
    assert.equal(reply.ok, true, JSON.stringify(reply));
    s = await until('the merge landing', (st) => cars(st).length < count || st.frame > reply.frame + 120, 30);
    merged = cars(s).length < count;
  }
  assert.ok(merged, 'no merge happened: ' + JSON.stringify(s.garage));
  await sleep(1500);
  s = await state();
  await shoot('merge');
  const kept = board(s);

  // Another tab hides the page: the game pauses, which saves, and the save
  // reaches the browser storage while the page is out of sight.
  const other = await page.connection.send('Target.createTarget', { url: 'about:blank' });
  await page.connection.send('Target.activateTarget', { targetId: other.targetId });
  s = await until('the pause of a hidden page', (st) => st.paused === true, 10);
  await page.evaluate(`new Promise((resolve) => { (function poll() { if (window.driftGarage.persisted()) resolve(true); else setTimeout(poll, 20); })(); })`);
  await page.connection.send('Target.closeTarget', { targetId: other.targetId });
  await until('the resume of the page', (st) => st.paused === false, 10);
  await page.reload();
  await page.evaluate(`new Promise((resolve) => { (function poll() { if (window.driftGarage && Module.calledRun) resolve(true); else setTimeout(poll, 20); })(); })`);
  s = await until('the garage after the reload', (st) => topScreen(st) === 'MainUI' || (st.screens || []).includes('MainUI'), 60);
  assert.deepEqual(board(s), kept, 'the board after the reload');
  await shoot('reloaded');

  assert.deepEqual(errorLines(), [], 'error lines in the console');
});
