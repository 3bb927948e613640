// The site's local server: what each request gets, and that no request,
// however malformed, stops it serving the next.
//   node serve_test.mjs
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { get } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const { serve } = await import(join(ROOT, 'web', 'serve.mjs'));

// The path is sent as written: no client-side normalising of dots or escapes.
const request = (port, path) => new Promise((done, fail) => {
  get({ host: '127.0.0.1', port, path, agent: false }, (response) => {
    let body = '';
    response.setEncoding('utf8');
    response.on('data', (chunk) => { body += chunk; });
    response.on('end', () => done({ code: response.statusCode, body }));
  }).on('error', fail);
});

const outside = mkdtempSync(join(tmpdir(), 'serve-test-'));
const folder = join(outside, 'site');
const failures = [];
try {
  writeFileSync(join(outside, 'secret.txt'), 'outside the site\n');
  mkdirSync(folder);
  writeFileSync(join(folder, 'index.html'), 'the page\n');
  writeFileSync(join(folder, 'a b.txt'), 'spaced\n');
  const server = await serve(folder, 0);
  const port = server.address().port;
  // (label, path, status, body)
  const rows = [
    ['the folder is its index', '/', 200, 'the page\n'],
    ['a file by name, with a query', '/index.html?program=notice', 200, 'the page\n'],
    ['an escaped name', '/a%20b.txt', 200, 'spaced\n'],
    ['a missing file', '/missing.js', 404, 'not found\n'],
    ['an escaped slash out of the folder', '/..%2fsecret.txt', 403, 'forbidden\n'],
    ['a malformed escape', '/%E0%A4%A', 400, 'bad request\n'],
    ['an address with no host that parses', '//[', 400, 'bad request\n'],
    ['served again after those', '/', 200, 'the page\n'],
  ];
  for (const [label, path, code, body] of rows) {
    const got = await request(port, path);
    if (got.code !== code || got.body !== body) {
      failures.push(`${label} (${path}): ${got.code} ${JSON.stringify(got.body)}, wanted ${code}`);
    }
  }
  server.close();
} finally {
  rmSync(outside, { recursive: true, force: true });
}
if (failures.length > 0) {
  console.error(failures.join('\n'));
  process.exit(1);
}
console.log('ok: every request answered as it should, and the server kept serving');
