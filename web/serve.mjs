// Serves a folder: `node serve.mjs FOLDER [PORT] [--host ADDRESS]`, port 8000
// unless given, 0 for any free one. It listens on this machine alone
// (127.0.0.1) unless given another address: 0.0.0.0 takes every IPv4 address
// of the machine, so that a phone on the same network can play. Prints the
// addresses it can be reached at once it listens, or one line saying why it
// cannot, and then ends with status 1.
//
// Only the folder's own files are served: a path out of it gets 403, a
// symbolic link that leads out of it 404, as does every file and folder whose
// name begins with a dot (.env, .git), however the path is written.
//
// Text and WebAssembly go gzip-compressed to a browser that accepts it. Every
// file carries an ETag and its Last-Modified time, and `no-cache`: a browser
// keeps what it got but asks again each time, and what has not changed costs
// a 304 Not Modified and no body.
import { createReadStream, realpathSync } from 'node:fs';
import { readFile, realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { isIPv6 } from 'node:net';
import { networkInterfaces } from 'node:os';
import { extname, isAbsolute, join, relative, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs, promisify } from 'node:util';
import { gzip } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8', '.ico': 'image/x-icon', '.svg': 'image/svg+xml',
  '.font': 'application/octet-stream', '.webmanifest': 'application/manifest+json',
};
// What gzip makes smaller (the font's bitmaps too); pictures such as PNG are
// compressed already.
const COMPRESSIBLE = new Set(Object.keys(TYPES).filter((ext) => ext !== '.png'));

export function serve(folder, port = 8000, host = '127.0.0.1') {
  const root = resolve(folder);
  // The compressed copy of each file, made once for each version of it.
  const compressed = new Map();
  const compress = async (file, version) => {
    let entry = compressed.get(file);
    if (entry?.version !== version) {
      const body = await promisify(gzip)(await readFile(file), { level: 9 });
      entry = { version, body };
      compressed.set(file, entry);
    }
    return entry.body;
  };

  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      return reply(response, 405, { Allow: 'GET, HEAD' });
    }
    let path;
    try {
      path = requestedPath(request.url);
    } catch {
      return reply(response, 400);  // no address, or a malformed escape in it
    }
    let file = join(root, path);
    if (file !== root && !file.startsWith(root + sep)) return reply(response, 403);
    if (!shown(root, file)) return reply(response, 404);
    // The file itself, where its links lead: served only if that is the
    // folder's own, not hidden by a dot either.
    let info;
    try {
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      const [top, real] = await Promise.all([realpath(root), realpath(file)]);
      if (!shown(top, real)) throw new Error('not the site\'s');
      info = await stat(real);
      if (!info.isFile()) throw new Error('not a file');
      file = real;
    } catch {
      return reply(response, 404);
    }
    const type = TYPES[extname(file)] ?? 'application/octet-stream';
    const compressible = COMPRESSIBLE.has(extname(file));
    const version = `${info.size.toString(36)}-${Math.floor(info.mtimeMs).toString(36)}`;
    let body = null;
    if (compressible && acceptsGzip(request.headers['accept-encoding'])) {
      try {
        body = await compress(file, version);
      } catch {
        return reply(response, 404);  // gone since it was looked at
      }
      if (body.length >= info.size) body = null;  // gzip would only make it larger
    }
    const headers = {
      'Cache-Control': 'no-cache',
      ETag: body ? `"${version}-gzip"` : `"${version}"`,
      'Last-Modified': info.mtime.toUTCString(),
    };
    if (compressible) headers.Vary = 'Accept-Encoding';
    if (unchanged(request.headers, headers.ETag, info.mtimeMs)) {
      response.writeHead(304, headers);
      return response.end();
    }
    headers['Content-Type'] = type;
    headers['Content-Length'] = body ? body.length : info.size;
    if (body) headers['Content-Encoding'] = 'gzip';
    response.writeHead(200, headers);
    if (request.method === 'HEAD') return response.end();
    if (body) return response.end(body);
    createReadStream(file).on('error', () => response.destroy()).pipe(response);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => done(server));
  });
}

// The path a request names, decoded: from `/path?query`, where a doubled
// slash belongs to the path and names no host, or from a whole address.
function requestedPath(target) {
  const url = new URL(target.startsWith('/') ? `http://localhost${target}` : target);
  if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new Error('not a web address');
  return decodeURIComponent(url.pathname);
}

// Whether `path` lies in `folder` by names none of which begins with a dot.
function shown(folder, path) {
  const inside = relative(folder, path);
  return !isAbsolute(inside) && inside.split(sep).every((name) => !name.startsWith('.'));
}

// Whether an Accept-Encoding header takes gzip: named with a weight above 0,
// or not named and `*` takes any.
function acceptsGzip(header = '') {
  const weights = new Map(header.split(',').map((item) => {
    const [name, ...parameters] = item.trim().toLowerCase().split(';');
    const q = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    return [name.trim(), q ? Number(q.slice(2)) : 1];
  }));
  const weight = weights.get('gzip') ?? weights.get('x-gzip') ?? weights.get('*') ?? 0;
  return weight > 0;
}

// Whether the browser's copy is the one it would get: If-None-Match, when
// sent, decides (weakly compared, `*` for any); otherwise If-Modified-Since,
// to the second.
function unchanged(headers, etag, mtimeMs) {
  const tags = headers['if-none-match'];
  if (tags !== undefined) {
    return tags.split(',').some((tag) => {
      tag = tag.trim();
      return tag === '*' || tag.replace(/^W\//, '') === etag;
    });
  }
  const since = Date.parse(headers['if-modified-since'] ?? '');
  return !Number.isNaN(since) && Math.floor(mtimeMs / 1000) * 1000 <= since;
}

const REASONS = { 400: 'bad request', 403: 'forbidden', 404: 'not found', 405: 'not allowed' };

function reply(response, code, headers = {}) {
  response.writeHead(code, { 'Content-Type': 'text/plain', ...headers });
  response.end(REASONS[code] + '\n');
}

// Why the server could not start, in one line that says what to do.
function explain(error, port, host) {
  const choose = (which, what = 'PORT') => `choose ${which} with scripts/web.sh --serve ${what}`;
  switch (error.code) {
    case 'EADDRINUSE': return `port ${port} is in use by another program; ${choose('another')}`;
    case 'EACCES': return `port ${port} needs root's privileges; ${choose('one above 1023')}`;
    case 'ERR_SOCKET_BAD_PORT': return `${port} is not a port; ${choose('one from 1 to 65535')}`;
    case 'EADDRNOTAVAIL': case 'EAFNOSUPPORT': case 'ENOTFOUND': case 'EAI_AGAIN':
      return `${host} is not an address of this machine; ` +
        `${choose('one', 'PORT --host ADDRESS')} (0.0.0.0 for all of them)`;
    default: return `cannot serve at ${host} on port ${port}: ${error.message}`;
  }
}

// A web address of the server, IPv6 addresses in brackets.
const webAddress = (address, port) =>
  `http://${isIPv6(address) ? `[${address}]` : address}:${port}/`;

// Every address a server on all of them can be reached at, named by its
// interface: IPv4 ones, and IPv6 ones too when it listens on `::`. Link-local
// IPv6 addresses are left out, since a browser takes no interface in an address.
function everyAddress(ipv6, port) {
  return Object.entries(networkInterfaces()).flatMap(([name, addresses]) => addresses
    .filter(({ address, scopeid }) => (ipv6 || !isIPv6(address)) && !scopeid)
    .map(({ address }) => `${webAddress(address, port)} (${name})`));
}

// Whether this file was started as a program, by whatever path (spaces,
// links): Node.js names the module by the file's real path.
function started() {
  try {
    return import.meta.url === pathToFileURL(realpathSync(process.argv[1])).href;
  } catch {
    return false;  // no file started, as in `node -e`
  }
}

if (started()) {
  let folder, port, host;
  try {
    const { values, positionals } = parseArgs({
      options: { host: { type: 'string' } }, allowPositionals: true,
    });
    if (positionals.length < 1 || positionals.length > 2 || values.host === '') throw new Error();
    [folder, port = '8000'] = positionals;
    host = values.host ?? '127.0.0.1';
  } catch {
    console.error('usage: node serve.mjs FOLDER [PORT] [--host ADDRESS]');
    process.exit(2);
  }
  const isFolder = await stat(folder).then((info) => info.isDirectory(), () => false);
  if (!isFolder) {
    console.error(`serve.mjs: no folder to serve at ${folder}; scripts/web.sh builds it`);
    process.exit(1);
  }
  try {
    const bound = (await serve(folder, Number(port), host)).address().port;
    if (host === '0.0.0.0' || host === '::') {
      const lines = everyAddress(host === '::', bound).map((line) => `  ${line}`);
      console.log([`serving ${folder} at all of this machine's addresses (Ctrl+C ends):`,
        ...lines].join('\n'));
    } else {
      // Loopback, as by default, is this machine's own: localhost.
      const name = host === '127.0.0.1' ? 'localhost' : host;
      console.log(`serving ${folder} at ${webAddress(name, bound)} (Ctrl+C ends)`);
    }
  } catch (error) {
    console.error(`serve.mjs: ${explain(error, port, host)}`);
    process.exit(1);
  }
}
