#!/usr/bin/env node
// The tiny server of the page: node web/serve.mjs [PORT] serves web/ on http://localhost:PORT/
// (8000 by default; 0 picks a free port) with the two headers that let the page run the
// engine's wasm threads (SharedArrayBuffer): Cross-Origin-Opener-Policy: same-origin and
// Cross-Origin-Embedder-Policy: require-corp. Any web server that sends them serves the page.
// It prints the address, then serves until stopped.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.dirname(fileURLToPath(import.meta.url));
const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8', '.svg': 'image/svg+xml', '.wasm': 'application/wasm', '.json': 'application/json',
    '.png': 'image/png',
};
const SERVED = ['index.html', 'app.js', 'style.css', 'engine-worker.js', 'isolation-sw.js', 'lib/', 'pieces/', 'dist/'];

// isolation = false serves the files as a plain server would, without the isolation headers (the
// tests check that the page then isolates itself through its service worker).
export function startServer(port = 8000, host = '127.0.0.1', isolation = true) {
    const server = http.createServer((req, res) => {
        const url = new URL(req.url, 'http://localhost');
        let name = decodeURIComponent(url.pathname).replace(/^\/+/, '');
        if (name === '') name = 'index.html';
        const file = path.join(root, name);
        const inside = file.startsWith(root + path.sep) && SERVED.some((s) => name === s || (s.endsWith('/') && name.startsWith(s)));
        const headers = isolation ? {
            'Cross-Origin-Opener-Policy': 'same-origin',
            'Cross-Origin-Embedder-Policy': 'require-corp',
            'Cross-Origin-Resource-Policy': 'same-origin',
            'Cache-Control': 'no-cache',
        } : { 'Cache-Control': 'no-cache' };
        fs.readFile(file, (err, data) => {
            if (!inside || err) {
                res.writeHead(404, { ...headers, 'Content-Type': 'text/plain' });
                res.end('not found\n');
                return;
            }
            res.writeHead(200, { ...headers, 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
            res.end(data);
        });
    });
    return new Promise((resolve) => server.listen(port, host, () => resolve(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const port = process.argv[2] === undefined ? 8000 : Number(process.argv[2]);
    if (!fs.existsSync(path.join(root, 'dist', 'movra-simd.js'))) {
        console.error('web/dist has no engine yet: scripts/web builds it');
        process.exit(1);
    }
    const server = await startServer(port);
    console.log(`MovraKM's page: http://localhost:${server.address().port}/`);
}
