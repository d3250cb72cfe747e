// The browser build's cloud backups over the page's fetch(), against a
// loopback stand-in of a Parse-compatible server (parse-standin.mjs): the
// page named in its query string the server, the application id and the
// key; the game must ask the server for its object with the REST calls and
// headers of the desktop client, write its backup there, keep the key out
// of the console, and carry on with its local save when the server refuses.
//
//   node --experimental-websocket --test tests/web/cloud.test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launch, serve } from './browser.mjs';
import { parseStandIn } from './parse-standin.mjs';

const root = resolve(process.env.DG_WEB_BUILD || 'build-web');
const artifacts = resolve(process.env.DG_WEB_ARTIFACTS || join(root, 'test-artifacts'));
const appId = 'drift-garage-web-test';
const key = 'web-test-key-7f3a9c';

let server;
let cloud;
let chromium;
let page;

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

async function until(what, check, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await check()) return;
    await sleep(100);
  }
  assert.fail(`${what}: not within ${seconds} s; the server saw: ${JSON.stringify(cloud.requests.map((r) => `${r.method} ${r.path}`))}`);
}

function openGame(query) { return page.openGame(server.url + '?' + new URLSearchParams(query)); }

before(async () => {
  assert.ok(existsSync(join(root, 'drift-garage.wasm')), `no browser build in ${root}: run tools/web/build-game`);
  mkdirSync(artifacts, { recursive: true });
  server = await serve(root);
  cloud = await parseStandIn({ appId, key });
  chromium = await launch({ width: 540, height: 960 });
  page = chromium.page;
});

after(async () => {
  if (page) writeFileSync(join(artifacts, 'cloud-console.log'), page.console.map((l) => `${l.level}\t${l.text}`).join('\n') + '\n');
  if (chromium) await chromium.close();
  if (cloud) await cloud.close();
  if (server) await server.close();
});

test('a configured server gets the REST calls of the desktop client and the backup, and never sees the key logged', async () => {
  await openGame({ autopilot: '1', cloudUrl: cloud.url, cloudAppId: appId, cloudKey: key });
  const db = JSON.parse(await page.evaluate(`window.driftGarage.automation({cmd: 'state'})`)).db;
  assert.equal(db?.cloud, 'rest', JSON.stringify(db));

  // The first launch asks for the device's object by its advertising id.
  await until('the count of the device\'s objects', () => cloud.requests.some((r) => r.method === 'GET' && r.query.count === '1'));
  const count = cloud.requests.find((r) => r.method === 'GET');
  assert.equal(count.path, '/parse/classes/MyData');
  assert.deepEqual(Object.keys(JSON.parse(count.query.where)), ['adid']);
  assert.equal(count.query.limit, '0');
  for (const r of cloud.requests) {
    assert.equal(r.headers['x-parse-application-id'], appId);
    assert.equal(r.headers['x-parse-rest-api-key'], key);
    assert.equal(r.headers.accept, 'application/json');
    assert.equal(r.headers.cookie, undefined, 'no cookies go to the cloud');
  }

  // Its backup is written there: created once, then updated in place.
  await until('the backup', () => (cloud.objects.get('MyData') || []).length > 0, 120);
  const posts = cloud.requests.filter((r) => r.method === 'POST');
  assert.equal(posts.length, 1, 'one object per device');
  assert.equal(posts[0].headers['content-type'], 'application/json');
  const [object] = cloud.objects.get('MyData');
  assert.equal(object.adid, JSON.parse(count.query.where).adid);

  const logged = page.console.filter((l) => l.text.includes(key));
  assert.deepEqual(logged, [], 'the key in the console');
  const errors = page.console.filter((l) => l.level === 'error' || /\[(error|critical)\]|^uncaught|Aborted\(/i.test(l.text));
  assert.deepEqual(errors, [], 'error lines in the console');
});

test('a server that refuses the key costs nothing but the backup', async () => {
  const seen = cloud.requests.length;
  await openGame({ autopilot: '1', cloudUrl: cloud.url, cloudAppId: appId, cloudKey: 'not-the-key' });
  await until('a refused request', () => cloud.requests.length > seen);
  await sleep(1000);
  const s = JSON.parse(await page.evaluate(`window.driftGarage.automation({cmd: 'state'})`));
  assert.equal(s.ok, true);
  assert.ok((s.screens || []).length > 0, 'the game runs on');
  assert.ok(page.console.some((l) => /RestCloudStore::\w+\(\): \w+ \/classes\/MyData\S*: HTTP 403/.test(l.text)), 'the refusal is logged');
  assert.deepEqual(page.console.filter((l) => l.text.includes('not-the-key')), [], 'the key in the console');
});

test('an unreachable server and one that never answers fail their requests and the game plays on', async () => {
  // (The device has its object by now, so these are its updates.)
  // A port nothing listens on: the request fails at once.
  const closed = await parseStandIn({ appId, key });
  const closedUrl = closed.url;
  await closed.close();
  await openGame({ autopilot: '1', cloudUrl: closedUrl, cloudAppId: appId, cloudKey: key });
  const failed = () => page.console.some((l) => /RestCloudStore::\w+\(\): \w+ \/classes\/MyData\S*: the request failed \(/.test(l.text));
  await until('the unreachable server\'s failure', failed, 30);

  // A server that takes the request and never answers: the time-out (15 s)
  // ends it, and meanwhile the frames go on.
  const silent = await parseStandIn({ appId, key, silent: true });
  try {
    await openGame({ autopilot: '1', cloudUrl: silent.url, cloudAppId: appId, cloudKey: key });
    const started = Date.now();
    const frame = async () => JSON.parse(await page.evaluate(`window.driftGarage.automation({cmd: 'state'})`)).frame;
    const first = await frame();
    await sleep(1000);
    assert.ok((await frame()) > first + 10, 'the frames stop while the server is silent');
    const timedOut = () => page.console.some((l) => /RestCloudStore::\w+\(\): \w+ \/classes\/MyData\S*: no answer within 15000 ms/.test(l.text));
    await until('the time-out', timedOut, 40);
    const seconds = (Date.now() - started) / 1000;
    assert.ok(silent.requests.length >= 1 && seconds >= 12, `timed out after ${seconds} s`);
  } finally {
    await silent.close();
  }
  assert.deepEqual(page.console.filter((l) => l.text.includes(key)), [], 'the key in the console');
});
