// Serves a folder on localhost: `node serve.mjs FOLDER [PORT]`, port 8000
// unless given, 0 for any free one. Prints the address once it listens.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8', '.ico': 'image/x-icon',
};

export function serve(folder, port = 8000) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      return reply(response, 400);  // no address, or a malformed escape in it
    }
    let file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) return reply(response, 403);
    try {
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      const info = await stat(file);
      response.writeHead(200, {
        'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
        'Content-Length': info.size, 'Cache-Control': 'no-cache',
      });
      if (request.method === 'HEAD') return response.end();
      createReadStream(file).on('error', () => response.destroy()).pipe(response);
    } catch {
      reply(response, 404);
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

const REASONS = { 400: 'bad request', 403: 'forbidden', 404: 'not found' };

function reply(response, code) {
  response.writeHead(code, { 'Content-Type': 'text/plain' });
  response.end(REASONS[code] + '\n');
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, port = '8000'] = process.argv.slice(2);
  const server = await serve(folder, Number(port));
  console.log(`serving ${folder} at http://localhost:${server.address().port}/ (Ctrl+C ends)`);
}
