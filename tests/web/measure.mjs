// The browser build's figures, written for the benchmark chain's table
// (tools/bench-table) as DIR/web.json:
//   BM_WebDownload      what a player downloads: wasm, JS, data, page; raw and gzip -9
//   BM_WebFirstFrame    navigation to the first frame of an interactive screen, headless Chromium
//   BM_WebRaceFrame     a race at 540x960 on SwiftShader: the main thread's cost per frame, and
//                       the rate the browser's display loop (60 Hz) kept
//   node --experimental-websocket tests/web/measure.mjs BUILD_DIR OUT_DIR [--runs N]
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, serve } from './browser.mjs';

const [root = 'build-web', out = 'build-web/bench-results'] = process.argv.slice(2);
const runsAt = process.argv.indexOf('--runs');
const runs = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 5;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const percentile = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };

const benchmarks = [];

// Download size.
const files = ['drift-garage.wasm', 'drift-garage.js', 'drift-garage.data', 'index.html'];
const sizes = {};
let raw = 0, gzip = 0;
for (const f of files) {
  const body = readFileSync(join(root, f));
  const packed = gzipSync(body, { level: 9 }).length;
  sizes[f] = { raw: body.length, gzip: packed };
  raw += body.length;
  gzip += packed;
}
const mb = (n) => n / (1024 * 1024);
benchmarks.push({
  name: 'BM_WebDownload', real_time: 0, time_unit: 'ms', raw_mb: mb(raw), gzip_mb: mb(gzip),
  wasm_gzip_mb: mb(sizes['drift-garage.wasm'].gzip), js_gzip_mb: mb(sizes['drift-garage.js'].gzip),
  data_gzip_mb: mb(sizes['drift-garage.data'].gzip), wasm_mb: mb(sizes['drift-garage.wasm'].raw),
  js_mb: mb(sizes['drift-garage.js'].raw), data_mb: mb(sizes['drift-garage.data'].raw),
});

const server = await serve(root);
// A static host keeps its compressed copies; this server makes each on the
// first request, which is not the player's wait.
for (const f of files) await fetch(server.url + f, { headers: { 'accept-encoding': 'gzip' } }).then((r) => r.arrayBuffer());

async function interactiveAt(page) {
  // Polled from here every few milliseconds: the figure is good to about 10 ms.
  const end = Date.now() + 30000;
  while (Date.now() < end) {
    const at = await page.evaluate(`(() => {
      if (!window.driftGarage || !window.Module || !Module.calledRun) return 0;
      const s = JSON.parse(window.driftGarage.automation('{"cmd":"state"}'));
      return (s.screens || []).some((n) => n === 'GameUI' || n === 'MainUI') ? performance.now() : 0;
    })()`);
    if (at) return at;
    await sleep(5);
  }
  throw new Error('no interactive screen within 30 s');
}

// First interactive frame: each run a fresh browser (an empty cache and storage: a first visit).
const firstFrames = [];
for (let i = 0; i < runs; ++i) {
  const chromium = await launch({ width: 540, height: 960 });
  await chromium.page.navigate(server.url);
  firstFrames.push(await interactiveAt(chromium.page));
  await chromium.close();
}
benchmarks.push({ name: 'BM_WebFirstFrame', real_time: median(firstFrames), time_unit: 'ms', median_ms: median(firstFrames),
                  min_ms: Math.min(...firstFrames), max_ms: Math.max(...firstFrames) });

// A race: the tutorial race of a first launch, driven by the autopilot.
{
  const chromium = await launch({ width: 540, height: 960 });
  const { page } = chromium;
  await page.navigate(server.url + '?autopilot=1');
  await interactiveAt(page);
  for (let i = 0; i < 50; ++i) {
    const s = await page.automation({ cmd: 'state' });
    if (s.race?.isPlay) break;
    await page.automation({ cmd: 'tap', node: 'GameUI/guideBtn' });
    await sleep(200);
  }
  await page.evaluate(`(() => {
    window.dgFrames = { costs: [], starts: [] };
    let t0 = 0;
    Module.preMainLoop = () => { t0 = performance.now(); window.dgFrames.starts.push(t0); };
    Module.postMainLoop = () => { window.dgFrames.costs.push(performance.now() - t0); };
  })()`);
  await sleep(8000);
  const { costs, starts } = await page.evaluate('window.dgFrames');
  const intervals = starts.slice(1).map((t, i) => t - starts[i]);
  const state = await page.automation({ cmd: 'state' });
  benchmarks.push({
    name: 'BM_WebRaceFrame/540x960', real_time: median(costs), time_unit: 'ms', median_ms: median(costs),
    p99_ms: percentile(costs, 0.99), frames: costs.length, hz: 1000 / median(intervals),
    interval_p99_ms: percentile(intervals, 0.99), in_race: state.race?.isPlay ? 1 : 0,
  });
  await chromium.close();
}
await server.close();

mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'web.json'), JSON.stringify({ context: { runs, sizes }, benchmarks }, null, 1) + '\n');
for (const b of benchmarks) console.log(JSON.stringify(b));
