// A loopback stand-in for a Parse-compatible server, for the browser test:
// the four REST calls the game's cloud client makes (count, first, create,
// update) on an in-memory store, with the browser's cross-origin preflight,
// and every request kept for the test to look at. It refuses a wrong
// application id or key as the real server does (403 "unauthorized").
// With silent set it takes every request and never answers (a server that
// hangs); close() drops such connections.
import { createServer } from 'node:http';
import { randomBytes } from 'node:crypto';

export function parseStandIn({ appId, key, silent = false }) {
  const objects = new Map(); // class -> [{objectId, createdAt, ...fields}]
  const requests = [];
  const cors = {
    'Access-Control-Allow-Origin': '*',
    'Access-Control-Allow-Methods': 'GET, POST, PUT, OPTIONS',
    'Access-Control-Allow-Headers': 'X-Parse-Application-Id, X-Parse-REST-API-Key, Content-Type, Accept',
  };
  const answer = (response, status, body) => {
    response.writeHead(status, { ...cors, 'Content-Type': 'application/json' });
    response.end(JSON.stringify(body));
  };
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => { body += chunk; });
    request.on('end', () => {
      if (request.method === 'OPTIONS') { response.writeHead(204, cors); return response.end(); }
      const url = new URL(request.url, 'http://127.0.0.1');
      requests.push({ method: request.method, path: url.pathname, query: Object.fromEntries(url.searchParams), headers: request.headers, body });
      if (silent) return;
      if (request.headers['x-parse-application-id'] !== appId || request.headers['x-parse-rest-api-key'] !== key)
        return answer(response, 403, { error: 'unauthorized' });
      const m = /^\/parse\/classes\/([A-Za-z_][A-Za-z0-9_]*)(?:\/([A-Za-z0-9]+))?$/.exec(url.pathname);
      if (!m) return answer(response, 404, { code: 101, error: 'no such path' });
      const list = objects.get(m[1]) || [];
      objects.set(m[1], list);
      if (request.method === 'GET' && !m[2]) {
        const where = JSON.parse(url.searchParams.get('where') || '{}');
        const found = list.filter((o) => Object.entries(where).every(([k, v]) => o[k] === v));
        if (url.searchParams.get('count') === '1') return answer(response, 200, { results: [], count: found.length });
        return answer(response, 200, { results: found.slice(0, Number(url.searchParams.get('limit') || 100)) });
      }
      if (request.method === 'POST' && !m[2]) {
        const object = { ...JSON.parse(body), objectId: randomBytes(5).toString('hex'), createdAt: new Date().toISOString() };
        list.push(object);
        return answer(response, 201, { objectId: object.objectId, createdAt: object.createdAt });
      }
      if (request.method === 'PUT' && m[2]) {
        const object = list.find((o) => o.objectId === m[2]);
        if (!object) return answer(response, 404, { code: 101, error: 'Object not found.' });
        Object.assign(object, JSON.parse(body));
        return answer(response, 200, { updatedAt: new Date().toISOString() });
      }
      return answer(response, 400, { code: 107, error: 'unexpected request' });
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}/parse`, requests, objects, close: () => new Promise((r) => { server.close(r); server.closeAllConnections(); }) });
    });
  });
}
