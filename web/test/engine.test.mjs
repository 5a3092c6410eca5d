// The WebAssembly engine under node: the bench signatures of both builds are the native ones,
// and over the protocol both builds answer a session line for line as the native engine does
// (the same search, the same numbers; only the time column differs).
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const web = path.dirname(here);
const repo = path.dirname(web);
const dist = path.join(web, 'dist');
const native = path.join(repo, 'build', 'movra');
const NODE = [process.execPath, '--no-experimental-fetch'];

// The signatures the native bench must give, where the tests that check them keep them.
function signatures() {
    const golden = fs.readFileSync(path.join(repo, 'tests', 'test_util.h'), 'utf8');
    return {
        classic: Number(/BENCH_SIGNATURE =\s*(\d+)/.exec(golden)[1]),
        strong: Number(/STRONG_BENCH_SIGNATURE =\s*(\d+)/.exec(golden)[1]),
    };
}

for (const build of ['movra_bench-simd.js', 'movra_bench.js']) {
    test(`the bench of ${build} gives the native signatures`, () => {
        const out = execFileSync(NODE[0], [...NODE.slice(1), path.join(dist, build)], { encoding: 'utf8' });
        const s = signatures();
        assert.match(out, new RegExp(`^Bench: ${s.classic} nodes$`, 'm'), out);
        assert.match(out, new RegExp(`^Strong bench: ${s.strong} nodes$`, 'm'), out);
    });
}

// A session: each step's text is written once the line that step waits for has come.
function session(command, args, steps, timeoutMs = 60000) {
    return new Promise((resolve, reject) => {
        const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'pipe'] });
        let out = '';
        let err = '';
        let step = 0;
        const timer = setTimeout(() => {
            child.kill();
            reject(new Error(`no answer to step ${step}; output:\n${out}`));
        }, timeoutMs);
        const next = () => {
            while (step < steps.length && (!steps[step].after || steps[step].after.test(out))) {
                if (steps[step].text === null) child.stdin.end();
                else child.stdin.write(steps[step].text);
                steps[step].after = null;
                step++;
            }
        };
        child.stdout.on('data', (d) => {
            out += d;
            next();
        });
        child.stderr.on('data', (d) => { err += d; });
        child.on('exit', (code) => {
            clearTimeout(timer);
            resolve({ out, err, code });
        });
        next();
    });
}

const SESSION = () => [
    { text: 'xboard\nprotover 2\neasy\n' },
    { text: 'force\nsetboard r1bqkb1r/pppp1ppp/2m2m2/4p3/4P3/2M2M2/PPPP1PPP/R1BQKB1R w KQkq - 4 4\nlegal\npost\nsd 8\ngo\n',
        after: /feature done=1/ },
    { text: 'legal\nforce\nundo\nlegal\nnew\nforce\ne2e4\nlegal\n', after: /^move /m },
    { text: null, after: /legal.*\n(?:.*\n)*fen .*\nlegal.*\n(?:.*\n)*fen .* b KQkq/ },
];
// The time column of the thinking lines, and where the book was found, are all that may differ.
const timeless = (out) => out.split('\n').map((l) => l.replace(/^(\d+ -?\d+) \d+ (\d+ )/, '$1 T $2')
    .replace(/^(feature option="Book file -file ).*movra\.obk"$/, '$1BOOK"')).join('\n');

test('both wasm builds answer a session as the native engine does', { skip: !fs.existsSync(native) && 'no native build/movra' }, async () => {
    const expected = await session(native, ['-user'], SESSION());
    assert.equal(expected.code, 0);
    assert.match(expected.out, /^move /m);
    for (const build of [[], ['--portable']]) {
        const r = await session(NODE[0], [...NODE.slice(1), path.join(web, 'movra-node.mjs'), ...build, '-user'], SESSION());
        assert.equal(timeless(r.out), timeless(expected.out), build.join(''));
        assert.equal(r.code, 0, r.err);
    }
});
