// A small driver for headless Chromium over the DevTools protocol, on
// Node's built-in WebSocket: the browser, one page, its console, and calls
// into the page. Used by the browser test and the browser measurements.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { gzipSync } from 'node:zlib';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// Serves `root` on 127.0.0.1 only, gzip-compressed when the browser asks,
// as a static host would. Resolves to { url, close, bytesSent }.
export function serve(root) {
  const gzipped = new Map();
  let bytesSent = 0;
  const server = createServer(async (request, response) => {
    try {
      const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
      if (path.includes('..')) throw new Error('outside the root');
      const file = join(root, path.endsWith('/') ? path + 'index.html' : path);
      if (!(await stat(file)).isFile()) throw new Error('not a file');
      let body = await readFile(file);
      const headers = { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
      if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
        if (!gzipped.has(file)) gzipped.set(file, gzipSync(body, { level: 9 }));
        body = gzipped.get(file);
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = body.length;
      bytesSent += body.length;
      response.writeHead(200, headers);
      response.end(body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
    }
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r)), bytesSent: () => bytesSent });
    });
  });
}

export function findChromium() {
  for (const name of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) if (name) return name;
  return 'chromium';
}

// Starts headless Chromium with WebGL 2 on SwiftShader and opens one page.
export async function launch({ width = 540, height = 960, uncapped = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'drift-garage-chromium-'));
  const args = [
    '--headless=new', '--no-sandbox', '--no-first-run', '--no-default-browser-check', '--disable-extensions',
    '--disable-background-networking', '--disable-sync', '--metrics-recording-only', '--mute-audio',
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--autoplay-policy=no-user-gesture-required', `--window-size=${width},${height}`,
    '--remote-debugging-port=0', '--remote-debugging-address=127.0.0.1', `--user-data-dir=${profile}`,
  ];
  if (uncapped) args.push('--disable-gpu-vsync', '--disable-frame-rate-limit');
  args.push('about:blank');
  const child = spawn(findChromium(), args, { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  const wsUrl = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('Chromium did not open its DevTools port in 30 s:\n' + stderr)), 30000);
    child.stderr.on('data', (chunk) => {
      stderr += chunk;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(stderr);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`Chromium exited (${code}):\n${stderr}`)); });
  });
  const browser = await Connection.open(wsUrl);
  const { targetInfos } = await browser.send('Target.getTargets');
  const pageTarget = targetInfos.find((t) => t.type === 'page');
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId: pageTarget.targetId, flatten: true });
  const page = new Page(browser, sessionId, width, height);
  await page.init();
  return {
    page,
    async close() {
      try { await browser.send('Browser.close'); } catch { /* already gone */ }
      browser.close();
      await new Promise((r) => { if (child.exitCode !== null) r(); else { child.on('exit', r); setTimeout(() => { child.kill('SIGKILL'); r(); }, 5000); } });
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

class Connection {
  static open(url) {
    return new Promise((resolve, reject) => {
      const ws = new WebSocket(url);
      ws.onopen = () => resolve(new Connection(ws));
      ws.onerror = () => reject(new Error('cannot reach the DevTools socket ' + url));
    });
  }
  constructor(ws) {
    this.ws = ws;
    this.next = 1;
    this.pending = new Map();
    this.listeners = [];
    ws.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.id && this.pending.has(message.id)) {
        const { resolve, reject, method } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of this.listeners) listener(message);
      }
    };
  }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.ws.send(JSON.stringify(message));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }
  close() { this.ws.close(); }
}

class Page {
  constructor(connection, sessionId, width, height) {
    this.connection = connection;
    this.sessionId = sessionId;
    this.width = width;
    this.height = height;
    // Every line the page wrote to its console or logged as an error, in order.
    this.console = [];
    this.loadWaiters = [];
    connection.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled') {
        const text = m.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' ');
        this.console.push({ level: m.params.type, text });
      } else if (m.method === 'Runtime.exceptionThrown') {
        const d = m.params.exceptionDetails;
        this.console.push({ level: 'error', text: 'uncaught: ' + ((d.exception && d.exception.description) || d.text) });
      } else if (m.method === 'Log.entryAdded') {
        this.console.push({ level: m.params.entry.level, text: `[${m.params.entry.source}] ${m.params.entry.text}${m.params.entry.url ? ' ' + m.params.entry.url : ''}` });
      } else if (m.method === 'Page.loadEventFired') {
        for (const w of this.loadWaiters.splice(0)) w();
      }
    });
  }
  send(method, params) { return this.connection.send(method, params, this.sessionId); }
  async init() {
    await this.send('Runtime.enable');
    await this.send('Log.enable');
    await this.send('Page.enable');
    await this.send('Emulation.setDeviceMetricsOverride', { width: this.width, height: this.height, deviceScaleFactor: 1, mobile: false });
  }
  async navigate(url) {
    const loaded = new Promise((r) => this.loadWaiters.push(r));
    await this.send('Page.navigate', { url });
    await loaded;
  }
  // Navigates and waits (up to a minute) until the game's runtime is up
  // and its automation function is there.
  async openGame(url) {
    await this.navigate(url);
    await this.evaluate(`new Promise((resolve, reject) => {
      const end = Date.now() + 60000;
      (function poll() {
        if (window.driftGarage && window.Module && Module.calledRun) return resolve(true);
        if (Date.now() > end) return reject(new Error('the game did not start'));
        setTimeout(poll, 20);
      })();
    })`);
  }
  async reload() {
    const loaded = new Promise((r) => this.loadWaiters.push(r));
    await this.send('Page.reload', { ignoreCache: true });
    await loaded;
  }
  // The value of a page expression (awaited when it is a promise).
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) throw new Error(`${expression}: ${(exceptionDetails.exception && exceptionDetails.exception.description) || exceptionDetails.text}`);
    return result.value;
  }
  // One automation request, its parsed reply.
  async automation(request) {
    const line = await this.evaluate(`window.driftGarage.automation(${JSON.stringify(JSON.stringify(request))})`);
    return JSON.parse(line);
  }
  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }
  async touch(type, x, y) {
    const touchPoints = type === 'touchEnd' ? [] : [{ x, y, id: 1 }];
    await this.send('Input.dispatchTouchEvent', { type, touchPoints });
  }
}
