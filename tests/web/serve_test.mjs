// The site's local server: what each request gets (the file, compressed or
// not, or 304 for a copy the browser has, or an error); that it serves the
// folder's own files alone, links followed only as far as the folder, and
// none whose name begins with a dot; that no request, however malformed,
// stops it serving the next; where it listens and what it says of it; that
// it starts from any path; and that what keeps it from starting (a busy
// port, an address not of this machine, a wrong command, its own or
// scripts/web.sh's) is said in one line. It connects to loopback addresses
// (127.0.0.0/8) alone.
//   node serve_test.mjs
import { spawn, spawnSync } from 'node:child_process';
import {
  copyFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, utimesSync, writeFileSync,
} from 'node:fs';
import { request as send } from 'node:http';
import { networkInterfaces, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const SERVER = join(ROOT, 'web', 'serve.mjs');
const { serve } = await import(SERVER);

// The path is sent as written: no client-side normalising of dots or escapes.
const request = (port, path, { headers = {}, method = 'GET', host = '127.0.0.1' } = {}) =>
  new Promise((done, fail) => {
    send({ host, port, path, headers, method, agent: false }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        const raw = Buffer.concat(chunks);
        const gzipped = response.headers['content-encoding'] === 'gzip' && raw.length > 0;
        done({ code: response.statusCode, headers: response.headers, raw,
          body: (gzipped ? gunzipSync(raw) : raw).toString('utf8') });
      });
    }).on('error', fail).end();
  });

// What a GET of the folder's index at `host` gets: its status and body, or
// why no connection was made (ECONNREFUSED where nothing listens).
const reach = (port, host) => request(port, '/', { host })
  .then((got) => `${got.code} ${got.body}`, (error) => error.code);

// Starts the server as a program and waits until it has said where it
// serves (one line or more, printed at once), or has ended, or 10 s at most.
function start(args) {
  return new Promise((done) => {
    const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'inherit'] });
    let said = '';
    const finish = () => {
      clearTimeout(timer);
      done({ child, said, port: Number(said.match(/:(\d+)\//)?.[1]) });
    };
    const timer = setTimeout(finish, 10000);
    child.stdout.on('data', (chunk) => {
      said += chunk;
      if (said.endsWith('\n')) finish();
    });
    child.on('exit', finish);
  });
}

const outside = mkdtempSync(join(tmpdir(), 'serve-test-'));
const folder = join(outside, 'site');
const failures = [];
const script = `console.log("${'the program '.repeat(40)}");\n`;
try {
  writeFileSync(join(outside, 'secret.txt'), 'outside the site\n');
  mkdirSync(folder);
  writeFileSync(join(folder, 'index.html'), 'the page\n');
  writeFileSync(join(folder, 'a b.txt'), 'spaced\n');
  writeFileSync(join(folder, 'page.js'), script);
  writeFileSync(join(folder, 'picture.png'), script);
  writeFileSync(join(folder, 'vga9x16.font'), script);
  // What is not to be served: dot-files, and links out of the folder; links
  // inside it, which are.
  writeFileSync(join(folder, '.env'), 'SECRET=1\n');
  mkdirSync(join(folder, '.git'));
  writeFileSync(join(folder, '.git', 'config'), '[core]\n');
  mkdirSync(join(folder, 'sub'));
  writeFileSync(join(folder, 'sub', 'index.html'), 'the sub page\n');
  writeFileSync(join(folder, 'sub', '.hidden'), 'hidden\n');
  symlinkSync('../secret.txt', join(folder, 'passwd.txt'));
  symlinkSync(outside, join(folder, 'out'));
  symlinkSync('a b.txt', join(folder, 'alias.txt'));
  symlinkSync('sub', join(folder, 'docs'));
  symlinkSync('.env', join(folder, 'env.txt'));
  symlinkSync('sub', join(folder, '.config'));
  symlinkSync('nothing', join(folder, 'gone.txt'));
  const modified = new Date('2026-01-02T03:04:05Z');
  utimesSync(join(folder, 'page.js'), modified, modified);
  const server = await serve(folder, 0);
  const port = server.address().port;

  const gzip = { 'Accept-Encoding': 'gzip, deflate, br' };
  const tag = (await request(port, '/page.js')).headers.etag;
  const gzipTag = (await request(port, '/page.js', { headers: gzip })).headers.etag;
  const plain = { 'content-encoding': undefined, vary: 'Accept-Encoding' };
  const zipped = { 'content-encoding': 'gzip', vary: 'Accept-Encoding' };
  const revalidated = { etag: tag, 'cache-control': 'no-cache' };
  // (label, path, request headers, status, headers wanted, body; '' for none)
  const rows = [
    ['the folder is its index', '/', {}, 200, {}, 'the page\n'],
    ['a file by name, with a query', '/index.html?program=notice', {}, 200, {}, 'the page\n'],
    ['an escaped name', '/a%20b.txt', {}, 200, {}, 'spaced\n'],
    ['a missing file', '/missing.js', {}, 404, {}, 'not found\n'],
    ['an escaped slash out of the folder', '/..%2fsecret.txt', {}, 403, {}, 'forbidden\n'],
    ['a malformed escape', '/%E0%A4%A', {}, 400, {}, 'bad request\n'],
    ['a doubled slash names a path, not a host', '//sub/', {}, 200, {}, 'the sub page\n'],
    ['a whole address: its path', 'http://elsewhere/index.html', {}, 200, {}, 'the page\n'],
    ['a whole address that is not the web\'s', 'file:///etc/passwd', {}, 400, {},
      'bad request\n'],
    ['a link to a file inside the folder', '/alias.txt', {}, 200, {}, 'spaced\n'],
    ['a folder inside through a link: its index', '/docs/', {}, 200, {}, 'the sub page\n'],
    ['a link to a file outside the folder', '/passwd.txt', {}, 404, {}, 'not found\n'],
    ['a file through a link to a folder outside', '/out/secret.txt', {}, 404, {}, 'not found\n'],
    ['a link to nothing', '/gone.txt', {}, 404, {}, 'not found\n'],
    ['a dot-file', '/.env', {}, 404, {}, 'not found\n'],
    ['a file in a dot-folder', '/.git/config', {}, 404, {}, 'not found\n'],
    ['a dot-file in a folder', '/sub/.hidden', {}, 404, {}, 'not found\n'],
    ['a dot-file by an escaped dot', '/%2eenv', {}, 404, {}, 'not found\n'],
    ['a dot-file after a doubled slash', '//.env', {}, 404, {}, 'not found\n'],
    ['a dot-file after an escaped slash', '/sub%2f.hidden', {}, 404, {}, 'not found\n'],
    ['a dot-file after a doubled slash in a folder', '/sub//.hidden', {}, 404, {}, 'not found\n'],
    ['a dot-file by an escaped way back up', '/sub/..%2f.env', {}, 404, {}, 'not found\n'],
    ['a dot-file by a link with a plain name', '/env.txt', {}, 404, {}, 'not found\n'],
    ['a plain folder by a dot-named link', '/.config/index.html', {}, 404, {}, 'not found\n'],
    ['served again after those', '/', {}, 200, {}, 'the page\n'],
    ['gzip to a browser that takes it', '/page.js', gzip, 200,
      { ...zipped, 'cache-control': 'no-cache', 'last-modified': modified.toUTCString() }, script],
    ['as it is to one that does not', '/page.js', {}, 200,
      { ...plain, 'cache-control': 'no-cache', 'last-modified': modified.toUTCString() }, script],
    ['as it is when gzip has weight 0', '/page.js', { 'Accept-Encoding': 'gzip;q=0, br' }, 200,
      plain, script],
    ['gzip when any encoding will do', '/page.js', { 'Accept-Encoding': '*' }, 200, zipped, script],
    ['the font\'s bitmaps gzip-compressed', '/vga9x16.font', gzip, 200, zipped, script],
    ['a picture as it is, whatever is accepted', '/picture.png', gzip, 200,
      { 'content-encoding': undefined, vary: undefined }, script],
    ['a file gzip would only make larger, as it is', '/index.html', gzip, 200, plain, 'the page\n'],
    ['the copy the browser has: 304', '/page.js', { 'If-None-Match': tag }, 304, revalidated, ''],
    ['its compressed copy: 304', '/page.js', { ...gzip, 'If-None-Match': `"x", W/${gzipTag}` }, 304,
      { ...zipped, 'content-encoding': undefined, etag: gzipTag }, ''],
    ['the plain copy when gzip is taken: the file', '/page.js', { ...gzip, 'If-None-Match': tag },
      200, { ...zipped, etag: gzipTag }, script],
    ['a copy of another version: the file', '/page.js', { 'If-None-Match': '"old"' }, 200, {},
      script],
    ['not modified since the file\'s time: 304', '/page.js',
      { 'If-Modified-Since': modified.toUTCString() }, 304, revalidated, ''],
    ['modified since then: the file', '/page.js',
      { 'If-Modified-Since': new Date(modified - 1000).toUTCString() }, 200, {}, script],
    ['a tag that does not match outweighs the time', '/page.js',
      { 'If-None-Match': '"old"', 'If-Modified-Since': modified.toUTCString() }, 200, {}, script],
  ];
  for (const [label, path, headers, code, wanted, body] of rows) {
    const got = await request(port, path, { headers });
    const wrong = Object.entries(wanted).filter(([name, value]) => got.headers[name] !== value)
      .map(([name]) => `${name}: ${got.headers[name]}`);
    if (got.code === 200 && Number(got.headers['content-length']) !== got.raw.length) {
      wrong.push(`content-length: ${got.headers['content-length']} for ${got.raw.length} bytes`);
    }
    if (got.code !== code || got.body !== body || wrong.length > 0) {
      failures.push(`${label} (${path}): ${got.code} ${JSON.stringify(got.body.slice(0, 40))} ` +
        `${wrong.join(', ')}; wanted ${code}`);
    }
  }

  // (label, method, status, headers wanted, body)
  const methods = [
    ['HEAD: the headers alone', 'HEAD', 200, { ...zipped, etag: gzipTag }, ''],
    ['POST: not allowed', 'POST', 405, { allow: 'GET, HEAD' }, 'not allowed\n'],
  ];
  for (const [label, method, code, wanted, body] of methods) {
    const got = await request(port, '/page.js', { headers: gzip, method });
    const wrong = Object.entries(wanted).filter(([name, value]) => got.headers[name] !== value);
    if (got.code !== code || got.body !== body || wrong.length > 0) {
      failures.push(`${label}: ${got.code} ${JSON.stringify(got.body)} ` +
        JSON.stringify(got.headers));
    }
  }

  // A new version of the file, as a new build writes it: the old copies are stale.
  const newScript = script.replaceAll('the program', 'the new one');
  writeFileSync(join(folder, 'page.js'), newScript);
  for (const [label, headers] of [['plain', { 'If-None-Match': tag }],
    ['compressed', { ...gzip, 'If-None-Match': gzipTag }]]) {
    const got = await request(port, '/page.js', { headers });
    if (got.code !== 200 || got.body !== newScript) {
      failures.push(`a new version after its old ${label} copy: ${got.code} ` +
        got.body.slice(0, 40));
    }
  }

  // serve(folder, port) itself, as the browser tests call it, on loopback alone.
  const elsewhere = await reach(port, '127.0.0.2');
  if (elsewhere !== 'ECONNREFUSED') failures.push(`serve() at 127.0.0.2: ${elsewhere}`);

  // The server started as a program: where it listens and says it does, and
  // from where it starts. (label, its arguments, what it must say with
  // `port` for the port it took, what it answers at each loopback address)
  const page = '200 the page\n';
  const addresses = Object.entries(networkInterfaces()).flatMap(([name, list]) => list
    .filter(({ address }) => !address.includes(':')).map(({ address }) => [address, name]));
  const spaced = join(outside, 'sp ace', 'serve.mjs');
  mkdirSync(dirname(spaced));
  copyFileSync(SERVER, spaced);
  const linked = join(outside, 'link.mjs');
  symlinkSync(SERVER, linked);
  const linkedFolder = join(outside, 'linked site');
  symlinkSync(folder, linkedFolder);
  const starts = [
    ['on loopback by default: 127.0.0.1 answers, 127.0.0.2 does not', [SERVER, folder, '0'],
      (port) => [`serving ${folder} at http://localhost:${port}/ (Ctrl+C ends)`],
      { '127.0.0.1': page, '127.0.0.2': 'ECONNREFUSED' }],
    ['on 0.0.0.0: each of the machine\'s IPv4 addresses said, and 127.0.0.2 answers',
      [SERVER, folder, '0', '--host', '0.0.0.0'],
      (port) => [`serving ${folder} at all of this machine's addresses (Ctrl+C ends):`,
        ...addresses.map(([address, name]) => `  http://${address}:${port}/ (${name})`)],
      { '127.0.0.1': page, '127.0.0.2': page }],
    ['on the address given alone', [SERVER, folder, '0', '--host', '127.0.0.2'],
      (port) => [`serving ${folder} at http://127.0.0.2:${port}/ (Ctrl+C ends)`],
      { '127.0.0.1': 'ECONNREFUSED', '127.0.0.2': page }],
    ['from a path with a space', [spaced, folder, '0'],
      (port) => [`serving ${folder} at http://localhost:${port}/ (Ctrl+C ends)`],
      { '127.0.0.1': page }],
    ['through a link to it', [linked, folder, '0'],
      (port) => [`serving ${folder} at http://localhost:${port}/ (Ctrl+C ends)`],
      { '127.0.0.1': page }],
    ['a folder given by a link', [SERVER, linkedFolder, '0'],
      (port) => [`serving ${linkedFolder} at http://localhost:${port}/ (Ctrl+C ends)`],
      { '127.0.0.1': page }],
  ];
  for (const [label, args, lines, answers] of starts) {
    const { child, said, port: taken } = await start(args);
    const wrong = [];
    const wanted = lines(taken).join('\n') + '\n';
    if (said !== wanted) wrong.push(`said ${JSON.stringify(said)}, not ${JSON.stringify(wanted)}`);
    for (const [host, answer] of Object.entries(answers)) {
      const got = taken ? await reach(taken, host) : 'no port';
      if (got !== answer) wrong.push(`at ${host}: ${JSON.stringify(got)}`);
    }
    if (child.exitCode === null && child.signalCode === null) {
      await new Promise((done) => child.once('exit', done).kill());
    }
    if (wrong.length > 0) failures.push(`${label}: ${wrong.join('; ')}`);
  }

  // What keeps it from starting, said in one line with a status: the server's
  // own, and scripts/web.sh's, from a copy of it alone in a tree, so that
  // what it accepts stops at the next step (the missing scripts/need.sh)
  // before it builds anything. (label, command, status, words of the line)
  const foreign = ['198.51.100.1', '203.0.113.1', '192.0.2.1']
    .find((address) => !addresses.some(([mine]) => mine === address));
  const tree = join(outside, 'tree');
  mkdirSync(join(tree, 'scripts'), { recursive: true });
  copyFileSync(join(ROOT, 'scripts', 'web.sh'), join(tree, 'scripts', 'web.sh'));
  const serveCommand = [process.execPath, SERVER, folder];
  const webCommand = ['bash', join(tree, 'scripts', 'web.sh')];
  const usage = ['usage: ', '[--serve [PORT] [--host ADDRESS]]'];
  const refusals = [
    ['a busy port', [...serveCommand, String(port)], 1,
      [`port ${port} is in use`, 'scripts/web.sh --serve PORT']],
    ['an address not of this machine', [...serveCommand, '0', '--host', foreign], 1,
      [`${foreign} is not an address of this machine`, '--host ADDRESS']],
    ['--host with no address', [...serveCommand, '0', '--host'], 2, ['usage: ', '[--host ADDR']],
    ['an empty address', [...serveCommand, '0', '--host='], 2, ['usage: ', '[--host ADDR']],
    ['an option it does not know', [...serveCommand, '--port', '0'], 2, ['usage: ']],
    ['no folder', [process.execPath, SERVER, join(outside, 'none')], 1, ['no folder to serve']],
    ['web.sh: --host with no address', [...webCommand, '--serve', '8000', '--host'], 2, usage],
    ['web.sh: an address without --serve', [...webCommand, '--host', '0.0.0.0'], 2, usage],
    ['web.sh: more after the address', [...webCommand, '--serve', '--host', '0.0.0.0', '1'], 2,
      usage],
    ['web.sh: not a port', [...webCommand, '--serve', 'eighty', '--host', '0.0.0.0'], 2,
      ['not a port: eighty']],
    ['web.sh: a port and an address taken', [...webCommand, '--serve', '8000', '--host', '0.0.0.0'],
      1, ['scripts/need.sh']],
    ['web.sh: an address alone taken', [...webCommand, '--serve', '--host', '0.0.0.0'], 1,
      ['scripts/need.sh']],
  ];
  for (const [label, [command, ...args], status, words] of refusals) {
    const run = spawnSync(command, args, { encoding: 'utf8', timeout: 10000 });
    const said = run.stderr.trimEnd().split('\n');
    if (run.status !== status || said.length !== 1 || !words.every((w) => said[0].includes(w))) {
      failures.push(`${label}: status ${run.status}, said ${JSON.stringify(run.stderr)}`);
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
console.log('ok: every request answered as it should, the server kept serving, and it started ' +
  'where it should and said why where it could not');
