// The Web Worker that runs the engine: the wasm SIMD build where the browser validates SIMD
// code, the portable build otherwise (or when the worker's address asks for it, "?portable"). Each message to the worker is text typed to the engine;
// each line the engine prints comes back as one message. The engine runs as "movra -user"
// with its embedded network and book.
/* global importScripts, createMovra */

// A module of one function that uses a SIMD instruction: valid only where wasm SIMD runs.
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0,
    65, 0, 253, 15, 253, 98, 11]);
const simd = !new URL(self.location.href).searchParams.has('portable') && WebAssembly.validate(SIMD_PROBE);
const name = simd ? 'movra-simd' : 'movra';
const base = new URL('dist/', self.location.href).href;
importScripts(base + name + '.js');

let engine = null;
const early = []; // text typed before the module was ready
self.onmessage = (event) => {
    if (engine) engine.ccall('movra_input', null, ['string'], [event.data]);
    else early.push(event.data);
};
self.postMessage('info build ' + name + (self.crossOriginIsolated ? '' : ' (not cross-origin isolated)'));
createMovra({
    arguments: ['-user'],
    mainScriptUrlOrBlob: base + name + '.js',
    locateFile: (file) => base + file,
    print: (line) => self.postMessage(line),
    printErr: (line) => self.postMessage('info stderr ' + line),
}).then((module) => {
    engine = module;
    for (const text of early) engine.ccall('movra_input', null, ['string'], [text]);
    early.length = 0;
});
