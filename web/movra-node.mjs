#!/usr/bin/env node
// The WebAssembly engine under node, as a program that speaks on standard input and output like
// the native one: node web/movra-node.mjs [--portable] [ENGINE OPTIONS]. It runs the build that
// scripts/web left in web/dist (the SIMD one, or the portable one with --portable), so that
// matches and tests drive the page's engine through the same protocol as the native engine.
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const portable = args[0] === '--portable';
if (portable) args.shift();
const dist = process.env.MOVRA_WEB_DIST || path.join(here, 'dist');
// Emscripten 3.1.6 would fetch the wasm file by URL where a global fetch exists (node 18 on):
// under node it must read the file.
delete globalThis.fetch;
const require = createRequire(import.meta.url);
const createMovra = require(path.join(dist, portable ? 'movra.js' : 'movra-simd.js'));

const engine = await createMovra({
    arguments: args,
    print: (line) => process.stdout.write(line + '\n'),
    printErr: (line) => process.stderr.write(line + '\n'),
});
process.stdin.setEncoding('utf8');
process.stdin.on('data', (text) => engine.ccall('movra_input', null, ['string'], [text]));
process.stdin.on('end', () => engine.ccall('movra_input_end', null, [], []));
