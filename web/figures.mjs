// The wasm engine's speed against the native one, in one run: the fixed-depth bench of both
// profiles natively (build/movra_bench), under node and in headless Chromium (a Web Worker),
// each wasm build (SIMD and portable). Prints nodes per second and the ratio to the native.
//   node web/figures.mjs      (scripts/web figures)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from './serve.mjs';

const web = path.dirname(fileURLToPath(import.meta.url));
const repo = path.dirname(web);
const rows = [];

function speeds(out) {
    const get = (name) => Number(new RegExp(`^${name} speed: (\\d+) nodes/s`, 'm').exec(out)?.[1]);
    return { classic: get('Bench'), strong: get('Strong bench') };
}

const bench = path.join(repo, 'build', 'movra_bench');
if (fs.existsSync(bench)) {
    const file = path.join(fs.mkdtempSync(path.join(repo, 'build', 'figures-')), 'bench.json');
    execFileSync(bench, ['--benchmark_filter=BM_(Strong)?SearchFixedDepth/', `--benchmark_out=${file}`,
        '--benchmark_out_format=json'], { encoding: 'utf8' });
    const json = JSON.parse(fs.readFileSync(file, 'utf8'));
    fs.rmSync(path.dirname(file), { recursive: true });
    const nps = (name) => Math.round(json.benchmarks.find((b) => b.name.startsWith(name + '/')).nodes_per_second);
    rows.push(['native', { classic: nps('BM_SearchFixedDepth'), strong: nps('BM_StrongSearchFixedDepth') }]);
}
for (const build of ['movra_bench-simd.js', 'movra_bench.js']) {
    const out = execFileSync(process.execPath, ['--no-experimental-fetch', path.join(web, 'dist', build)], { encoding: 'utf8' });
    rows.push([`node ${build.includes('simd') ? 'SIMD' : 'portable'}`, speeds(out)]);
}
const chromium = process.env.MOVRA_CHROMIUM || '/usr/bin/chromium';
if (fs.existsSync(chromium)) {
    const puppeteer = (await import('puppeteer-core')).default;
    const server = await startServer(0);
    const base = `http://localhost:${server.address().port}/`;
    const browser = await puppeteer.launch({ executablePath: chromium, headless: true,
        args: process.getuid?.() === 0 ? ['--no-sandbox'] : [] });
    const page = await browser.newPage();
    await page.goto(base + 'dist/package.json'); // an isolated page of the server's origin
    for (const build of ['movra_bench-simd.js', 'movra_bench.js']) {
        const out = await page.evaluate((url) => new Promise((resolve) => {
            const lines = [];
            const code = `var Module = { locateFile: (f) => '${url}'.replace(/[^/]*$/, f), mainScriptUrlOrBlob: '${url}',
                print: (l) => postMessage(l), onExit: () => postMessage(null) }; importScripts('${url}');`;
            const w = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
            w.onmessage = (e) => {
                if (e.data === null) resolve(lines.join('\n'));
                else if (typeof e.data === 'string') lines.push(e.data);
            };
        }), base + 'dist/' + build);
        rows.push([`Chromium ${build.includes('simd') ? 'SIMD' : 'portable'}`, speeds(out)]);
    }
    await browser.close();
    server.close();
}
const native = rows.find(([name]) => name === 'native')?.[1];
console.log('| run | classic nodes/s | strong nodes/s | of native (classic, strong) |');
console.log('|---|---|---|---|');
for (const [name, s] of rows) {
    const ratio = native ? `${(100 * s.classic / native.classic).toFixed(0)} %, ${(100 * s.strong / native.strong).toFixed(0)} %` : '';
    console.log(`| ${name} | ${s.classic} | ${s.strong} | ${ratio} |`);
}
