// A static file server for the page, on 127.0.0.1 only: what tools/web.sh
// starts for playing, and what the browser tests load the page from.
//
//   node tools/serve.mjs FOLDER [PORT]
//
// Without a port (or with 0) the system picks a free one. Prints the address.
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.json': 'application/json',
};

// Serves FOLDER; resolves to the listening server once it has its port.
export function serve(folder, port = 0) {
  const top = resolve(folder);
  const server = createServer((request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    } catch {
      response.writeHead(400).end('bad address\n');
      return;
    }
    let file = normalize(join(top, path));
    if (file !== top && !file.startsWith(top + sep)) {
      response.writeHead(403).end('outside the site\n');
      return;
    }
    try {
      if (statSync(file).isDirectory()) file = join(file, 'index.html');
      const size = statSync(file).size;
      response.writeHead(200, {
        'Content-Type': types[extname(file)] || 'application/octet-stream',
        'Content-Length': size,
        'Cache-Control': 'no-cache',
      });
      if (request.method === 'HEAD') response.end();
      else createReadStream(file).pipe(response);
    } catch {
      response.writeHead(404).end('not found\n');
    }
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder, port] = process.argv.slice(2);
  if (!folder || (port !== undefined && !/^\d+$/.test(port))) {
    console.error('usage: node tools/serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  try {
    statSync(join(folder, 'index.html'));
  } catch {
    console.error(`serve: no index.html in ${folder}; build the page first (tools/web.sh build)`);
    process.exit(1);
  }
  serve(folder, Number(port || 0)).then(
    (server) => {
      console.log(`Vantrel is at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops it)`);
    },
    (error) => {
      console.error(`serve: cannot listen on 127.0.0.1:${port}: ${error.message}`);
      process.exit(1);
    },
  );
}
