// The page in headless Chromium (Debian's /usr/bin/chromium, driven by puppeteer-core; nothing is
// downloaded): a whole game against the engine by clicks (its first move typed, taken back and
// typed again), an illegal drop refused, castling, promotion and take-back on set-up positions,
// the thinking line as the engine searches, an analysis of a FEN, a server without the
// isolation headers, a narrow screen with the portable build. The board's picture at the end of the game and the game's PGN are saved in
// web/test-output (board.png, game.pgn).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const CHROMIUM = process.env.MOVRA_CHROMIUM || '/usr/bin/chromium';
const missing = !fs.existsSync(CHROMIUM) ? `no ${CHROMIUM}` : !fs.existsSync(path.join(here, '..', 'node_modules', 'puppeteer-core'))
    ? 'no puppeteer-core (npm ci in web/)' : null;
const outDir = path.join(here, '..', 'test-output');

let puppeteer, server, browser, base;
test.before(async () => {
    if (missing) return;
    puppeteer = (await import('puppeteer-core')).default;
    server = await startServer(0);
    base = `http://localhost:${server.address().port}/`;
    const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
    browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args });
});
test.after(async () => {
    await browser?.close();
    server?.closeAllConnections();
    server?.close();
});

async function openPage(viewport = { width: 1100, height: 900 }, query = '') {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(base + query);
    await page.waitForFunction(() => window.movraPage?.ready, { timeout: 30000 });
    return { page, errors };
}

const pageState = (page) => page.evaluate(() => {
    const s = window.movraPage.state;
    return { fen: s.fen, legal: s.legal, sans: [...s.sans], over: s.over, thinking: s.thinking, analysing: s.analysing,
        humanColor: s.humanColor, orientation: s.orientation, board: window.movraPage.cg.getFen() };
});

// The centre of a square on the screen, as the board is turned.
async function squarePoint(page, square) {
    return page.evaluate((sq) => {
        const r = document.querySelector('cg-board').getBoundingClientRect();
        const size = r.width / 8;
        const file = sq.charCodeAt(0) - 97;
        const rank = Number(sq[1]) - 1;
        const white = window.movraPage.state.orientation === 'white';
        return { x: r.left + ((white ? file : 7 - file) + 0.5) * size, y: r.top + ((white ? 7 - rank : rank) + 0.5) * size };
    }, square);
}
async function clickSquare(page, square) {
    const p = await squarePoint(page, square);
    await page.mouse.click(p.x, p.y);
}
async function drag(page, from, to) {
    const a = await squarePoint(page, from);
    const b = await squarePoint(page, to);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 4 });
    await page.mouse.move(b.x, b.y, { steps: 4 });
    await page.mouse.up();
}
// Waits until the page may take a move of the person's (or the game is over).
const idle = (page) => page.waitForFunction(() => {
    const s = window.movraPage.state;
    return !s.waiting && (s.over || !s.thinking && (s.analysing || s.fen.split(' ')[1][0] === s.humanColor[0]));
}, { timeout: 60000 });
// Waits until the page shows the position after one more move than `plies`.
const moved = (page, plies) => page.waitForFunction((n) => {
    const s = window.movraPage.state;
    return s.sans.length > n && !s.waiting;
}, { timeout: 30000 }, plies);

async function setUp(page, fen) {
    await page.$eval('#fen', (el, f) => { el.value = f; }, fen);
    await page.click('#fen-form button');
    await page.waitForFunction((f) => window.movraPage.state.fen.split(' ')[0] === f.split(' ')[0], { timeout: 20000 }, fen);
}

test('a whole game against the engine, by clicks', { skip: missing || false }, async () => {
    const { page, errors } = await openPage();
    await page.select('#think-time', '0.2');
    await page.click('#new-white');
    await idle(page);
    // The first move by the keyboard.
    await page.focus('#move-input');
    await page.keyboard.type('e4');
    await page.keyboard.press('Enter');
    await moved(page, 1);
    // The engine's answer, then a take-back of both moves: the start again, the person to move.
    await idle(page);
    assert.equal((await pageState(page)).sans.length, 2);
    await page.click('#take-back');
    await page.waitForFunction(() => window.movraPage.state.sans.length === 0 && !window.movraPage.state.waiting);
    assert.match((await pageState(page)).fen, /^rmbqkbmr\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/RMBQKBMR w /);
    await page.focus('#move-input');
    await page.keyboard.type('e2e4');
    await page.keyboard.press('Enter');
    await moved(page, 1);
    let seed = 7;
    const random = (n) => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed % n;
    };
    for (let ply = 0; ply < 400; ply++) {
        await idle(page);
        const s = await pageState(page);
        if (s.over) break;
        const move = s.legal[random(s.legal.length)];
        await clickSquare(page, move.slice(0, 2));
        await clickSquare(page, move.slice(2, 4));
        if (move.length === 5) {
            await page.waitForSelector('#promotion:not([hidden])');
            await page.click(`#promotion button[data-piece="${move[4]}"]`);
        }
        await moved(page, s.sans.length);
    }
    const end = await pageState(page);
    assert.ok(end.over, 'the game has ended');
    const status = await page.$eval('#status', (el) => el.textContent);
    assert.equal(status, end.over.words);
    assert.match(status, /Checkmate|Drawn|Stalemate|resigns|time/);
    const pgn = await page.$eval('#pgn', (el) => el.value);
    assert.match(pgn, new RegExp(`\\[Result "${end.over.result.replace('/', '\\/')}"\\]`));
    assert.match(pgn, /^1\. e4 /m);
    fs.mkdirSync(outDir, { recursive: true });
    const board = await page.$('#board');
    await board.screenshot({ path: path.join(outDir, 'board.png') });
    fs.writeFileSync(path.join(outDir, 'game.pgn'), pgn);
    assert.deepEqual(errors, []);
    await page.close();
});

test('an illegal drop is refused; castling, promotion and take-back', { skip: missing || false }, async () => {
    const { page, errors } = await openPage();
    // From the start: e2-e5 is no move, and the royal piece cannot step like a king.
    const before = await pageState(page);
    await drag(page, 'e2', 'e5');
    await drag(page, 'e1', 'e2');
    await new Promise((r) => setTimeout(r, 300));
    const after = await pageState(page);
    assert.equal(after.board, before.board);
    assert.deepEqual(after.sans, []);
    // Castling on a set-up position: the royal piece to g1, the rook beside it.
    await setUp(page, 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1');
    await clickSquare(page, 'e1');
    await clickSquare(page, 'g1');
    await moved(page, 0);
    let s = await pageState(page);
    assert.equal(s.fen.split(' ')[0], 'r3k2r/8/8/8/8/8/8/R4RK1');
    assert.deepEqual(s.sans, ['O-O']);
    // Take-back: the position before the castling.
    await page.click('#take-back');
    await page.waitForFunction(() => window.movraPage.state.sans.length === 0);
    await page.waitForFunction(() => window.movraPage.state.fen.startsWith('r3k2r/8/8/8/8/8/8/R3K2R w'));
    // Promotion to the one-step piece, by drag and the dialog.
    await setUp(page, '8/4P1k1/8/8/8/8/8/K7 w - - 0 1');
    await drag(page, 'e7', 'e8');
    await page.waitForSelector('#promotion:not([hidden])');
    await page.click('#promotion button[data-piece="m"]');
    await moved(page, 0);
    s = await pageState(page);
    assert.equal(s.fen.split(' ')[0], '4M3/6k1/8/8/8/8/8/K7');
    assert.equal(s.board.split('/')[0], '4N3'); // drawn with the one-step piece's image
    assert.deepEqual(s.sans, ['e8=M']);
    assert.deepEqual(errors, []);
    await page.close();
});

test('the thinking line updates, and a FEN set up is analysed', { skip: missing || false }, async () => {
    const { page, errors } = await openPage();
    await setUp(page, 'r1bqkb1r/pppp1ppp/2m2m2/4p3/4P3/2M2M2/PPPP1PPP/R1BQKB1R w KQkq - 4 4');
    const s = await pageState(page);
    assert.ok(s.analysing);
    assert.match(await page.$eval('#status', (el) => el.textContent), /^Analysing: White to move/);
    const depthShown = () => page.$eval('#thinking', (el) => Number((/depth (\d+)/.exec(el.textContent) || [0, 0])[1]));
    await page.waitForFunction(() => /depth \d+/.test(document.getElementById('thinking').textContent), { timeout: 20000 });
    const first = await page.$eval('#thinking', (el) => el.textContent);
    await page.waitForFunction((t) => document.getElementById('thinking').textContent !== t, { timeout: 20000 }, first);
    await page.waitForFunction(() => /depth (1[0-9]|[2-9][0-9])/.test(document.getElementById('thinking').textContent),
        { timeout: 30000 });
    assert.ok((await depthShown()) >= 10);
    assert.match(await page.$eval('#thinking', (el) => el.textContent), /[+-]?\d+\.\d\d .* nodes\n[a-h][1-8][a-h][1-8]/);
    // The FEN out is the position's; a bad FEN is refused in words.
    assert.equal(await page.$eval('#fen', (el) => el.value), s.fen);
    await page.$eval('#fen', (el) => { el.value = 'rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq'; });
    await page.click('#fen-form button');
    await page.waitForFunction(() => /refused|needs/.test(document.getElementById('status').textContent));
    await page.$eval('#fen', (el) => { el.value = '8/8/8/8/8/8/8/8 w - - 0 1'; });
    await page.click('#fen-form button');
    await page.waitForFunction(() => /refused/.test(document.getElementById('status').textContent), { timeout: 20000 });
    assert.equal((await pageState(page)).fen, s.fen);
    assert.deepEqual(errors, []);
    await page.close();
});

test('served without the isolation headers, the page isolates itself by its service worker', { skip: missing || false }, async () => {
    const plain = await startServer(0, '127.0.0.1', false);
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`http://localhost:${plain.address().port}/`);
    // The page reloads itself once the worker controls it: wait across that navigation.
    for (let tries = 0; ; tries++) {
        try {
            await page.waitForFunction(() => window.movraPage?.ready, { timeout: 30000 });
            break;
        } catch (e) {
            if (tries > 3 || !/context|navigat/i.test(e.message)) throw e;
        }
    }
    assert.equal(await page.evaluate(() => self.crossOriginIsolated), true);
    assert.equal((await pageState(page)).legal.length, 18); // the start position's moves
    assert.deepEqual(errors, []);
    await page.close();
    plain.closeAllConnections();
    plain.close();
});

test('the page fits a narrow screen, with the portable build', { skip: missing || false }, async () => {
    const { page, errors } = await openPage({ width: 360, height: 740, isMobile: true, hasTouch: true }, '?portable');
    assert.ok(await page.evaluate(() => window.movraPage.log.includes('info build movra')));
    const widths = await page.evaluate(() => ({
        page: document.scrollingElement.scrollWidth,
        board: document.querySelector('cg-board').getBoundingClientRect().width,
    }));
    assert.ok(widths.page <= 360, `the page is ${widths.page} px wide`);
    assert.ok(widths.board >= 300 && widths.board <= 360, `the board is ${widths.board} px wide`);
    assert.deepEqual(errors, []);
    await page.close();
});
