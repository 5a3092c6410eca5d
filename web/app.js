// The page: a Knightmate game against the engine in its Web Worker, or an analysis of any
// position. The engine is the one authority on the rules: after every move the page asks it
// ("legal") for the position and its legal moves, and the board offers only those.
import { Chessground } from './dist/chessground.min.js';
import { parseEngineLine, scoreText, destinations, movesBetween, statusText } from './lib/engine-lines.js';
import { boardFen, sanOf, withCheck, typedMove, pgnOf, sideToMove, START_FEN } from './lib/position.js';

const $ = (id) => document.getElementById(id);

// ---- Cross-origin isolation, which the engine's threads need: the server's headers, or else
// the service worker that adds them (one reload, once it controls the page).
async function isolated() {
    if (self.crossOriginIsolated) return true;
    if (!('serviceWorker' in navigator) || !self.isSecureContext) return false;
    await navigator.serviceWorker.register('isolation-sw.js');
    await navigator.serviceWorker.ready;
    if (sessionStorage.getItem('movra-reloaded')) return false; // reloaded once already: it did not help
    sessionStorage.setItem('movra-reloaded', '1');
    location.reload();
    return new Promise(() => {});
}
if (!(await isolated())) {
    $('status').textContent = 'This browser cannot run the engine here: the page needs to be cross-origin isolated ' +
        '(a server that sends Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy, or a service worker).';
    throw new Error('not cross-origin isolated');
}
sessionStorage.removeItem('movra-reloaded');

// ---- The engine: text out, lines in; "legal" answered in order.
// "?portable" in the page's address runs the portable build even where the browser has SIMD.
const worker = new Worker('engine-worker.js' + (new URLSearchParams(location.search).has('portable') ? '?portable' : ''));
const legalWaiters = [];
let lastFen = '';
let onReady = null;
const ready = new Promise((resolve) => { onReady = resolve; });
const log = [];
function send(text) {
    log.push('> ' + text);
    worker.postMessage(text + '\n');
}
function askLegal() {
    state.waiting++;
    return new Promise((resolve) => {
        legalWaiters.push((r) => {
            state.waiting--;
            resolve(r);
        });
        send('legal');
    });
}
worker.onmessage = (event) => {
    const line = String(event.data);
    log.push(line);
    if (log.length > 2000) log.splice(0, 1000);
    const r = parseEngineLine(line);
    if (r.type === 'ready') onReady();
    else if (r.type === 'fen') lastFen = r.fen;
    else if (r.type === 'legal') legalWaiters.shift()?.({ ...r, fen: lastFen });
    else if (r.type === 'move') engineMoved(r.move);
    else if (r.type === 'thinking') showThinking(r);
    else if (r.type === 'resign') endGame(state.engineColor === 'white' ? '0-1' : '1-0',
        (state.engineColor === 'white' ? 'White' : 'Black') + ' resigns.');
};

// ---- The game.
const state = {
    fen: START_FEN, legal: [], check: false, status: 0,
    startFen: START_FEN, sans: [], moves: [], lastMove: null,
    humanColor: 'white', engineColor: 'black', orientation: 'white',
    analysing: false, thinking: false, over: null, // over: {result, words}
    waiting: 0, // "legal" questions not answered yet: the page shows no new position until they are
    clock: null, // {white, black (ms), inc (ms), running: colour or null, since}
    date: new Date().toISOString().slice(0, 10).replace(/-/g, '.'),
};
window.movraPage = { state, log, send }; // for the browser tests

const cg = Chessground($('board'), {
    fen: boardFen(START_FEN),
    autoCastle: false,
    premovable: { enabled: false },
    highlight: { lastMove: true, check: true },
    animation: { enabled: true, duration: 120 },
    movable: { free: false, showDests: true, events: { after: (orig, dest) => boardMove(orig, dest) } },
    draggable: { enabled: true, showGhost: true },
});
window.movraPage.cg = cg;

function mayMove() {
    return !state.thinking && !state.waiting && !state.over && (state.analysing || sideToMove(state.fen) === state.humanColor);
}

function drawBoard() {
    const turn = sideToMove(state.fen);
    cg.set({
        fen: boardFen(state.fen),
        orientation: state.orientation,
        turnColor: turn,
        check: state.check ? turn : false,
        lastMove: state.lastMove || undefined,
        movable: { color: mayMove() ? turn : undefined, dests: mayMove() ? destinations(state.legal) : new Map() },
    });
    $('fen').value = state.fen;
    $('pgn').value = pgnOf({
        white: state.analysing ? '?' : state.humanColor === 'white' ? 'You' : 'MovraKM',
        black: state.analysing ? '?' : state.humanColor === 'black' ? 'You' : 'MovraKM',
        result: state.over ? state.over.result : '*', date: state.date, startFen: state.startFen,
        sans: state.sans, standardStart: state.startFen === START_FEN,
    });
    const list = $('moves');
    list.replaceChildren();
    const blackFirst = sideToMove(state.startFen) === 'black';
    const plies = blackFirst ? ['…', ...state.sans] : state.sans;
    for (let i = 0; i < plies.length; i += 2) {
        const li = document.createElement('li');
        li.textContent = plies[i] + (plies[i + 1] ? ' ' + plies[i + 1] : '');
        list.append(li);
    }
    list.scrollTop = list.scrollHeight;
    $('take-back').disabled = state.thinking || state.sans.length === 0;
    $('analyse').setAttribute('aria-pressed', String(state.analysing));
    $('analyse').textContent = state.analysing ? 'Stop analysing' : 'Analyse';
    drawClocks();
}

function setStatus(text) { $('status').textContent = text; }

function turnStatus() {
    if (state.over) return setStatus(state.over.words);
    const turn = sideToMove(state.fen) === 'white' ? 'White' : 'Black';
    if (state.analysing) return setStatus(`Analysing: ${turn} to move${state.check ? ', in check' : ''}.`);
    if (state.thinking) return setStatus('MovraKM is thinking…');
    setStatus(`Your move (${turn})${state.check ? ': you are in check' : ''}.`);
}

// The position after a move, as the engine tells it.
async function refresh() {
    const r = await askLegal();
    state.fen = r.fen;
    state.legal = r.moves;
    state.check = r.check;
    state.status = r.status;
    const end = statusText(r.status);
    if (end && !state.analysing) endGame(end.result, end.words);
    return r;
}

function endGame(result, words) {
    // A flag that falls while the engine thinks: its search ends, and its move, if one still
    // comes, is not played.
    if (state.thinking) {
        state.thinking = false;
        send('force');
    }
    state.over = { result, words };
    stopClock();
    drawBoard();
    turnStatus();
}

// ---- Moves.
function recordMove(move) {
    state.sans.push(sanOf(state.fen, move, state.legal));
    state.moves.push(move);
    state.lastMove = [move.slice(0, 2), move.slice(2, 4)];
}
function markCheck(r) {
    const i = state.sans.length - 1;
    if (i >= 0) state.sans[i] = withCheck(state.sans[i], r.check, r.status);
}

async function playHumanMove(move) {
    recordMove(move);
    addIncrement(sideToMove(state.fen));
    send(state.analysing ? move : 'force\n' + move);
    markCheck(await refresh());
    if (!state.analysing && !state.over) engineTurn();
    else {
        drawBoard();
        turnStatus();
    }
}

function boardMove(orig, dest) {
    if (!mayMove()) return drawBoard();
    const moves = movesBetween(state.legal, orig, dest);
    if (moves.length === 0) return drawBoard();
    if (moves.length === 1) return playHumanMove(moves[0]);
    choosePromotion(moves);
}

function choosePromotion(moves) {
    const box = $('promotion');
    box.hidden = false;
    box.querySelector('button').focus();
    setStatus('Promote to: queen, rook, bishop or mann?');
    box.onclick = (event) => {
        const piece = event.target.dataset?.piece;
        const move = moves.find((m) => m[4] === piece);
        if (!move) return;
        box.hidden = true;
        playHumanMove(move);
    };
}

function engineTurn() {
    state.thinking = true;
    drawBoard();
    turnStatus();
    const c = state.clock;
    if (c) send(`time ${Math.floor(c[state.engineColor] / 10)}\notim ${Math.floor(c[state.humanColor] / 10)}`);
    startClock(state.engineColor);
    send('go');
}

async function engineMoved(move) {
    if (!state.thinking) return;
    recordMove(move);
    addIncrement(state.engineColor);
    state.thinking = false;
    markCheck(await refresh());
    if (!state.over) startClock(state.humanColor);
    drawBoard();
    turnStatus();
}

// ---- The thinking line: depth, score from White's side, time, nodes, line.
function showThinking(t) {
    const sign = sideToMove(state.fen) === 'white' ? 1 : -1;
    const seconds = (t.centiseconds / 100).toFixed(1);
    $('thinking').textContent =
        `depth ${t.depth}  ${scoreText(sign * t.score)}  ${seconds} s  ${t.nodes} nodes\n${t.line.join(' ')}`;
}

// ---- Clocks.
function parseControl(value) {
    if (value === 'st') return null;
    const [minutes, inc] = value.split('+').map(Number);
    return { minutes, inc };
}
function startClock(colour) {
    const c = state.clock;
    if (!c) return;
    tickClock();
    c.running = colour;
    c.since = performance.now();
}
function stopClock() {
    tickClock();
    if (state.clock) state.clock.running = null;
}
function tickClock() {
    const c = state.clock;
    if (!c || !c.running) return;
    const now = performance.now();
    c[c.running] -= now - c.since;
    c.since = now;
    if (c[c.running] <= 0 && !state.over) {
        c[c.running] = 0;
        const loser = c.running === 'white' ? 'White' : 'Black';
        c.running = null;
        endGame(loser === 'White' ? '0-1' : '1-0', `${loser} loses on time.`);
    }
}
function addIncrement(colour) {
    if (state.clock && state.sans.length > 2) state.clock[colour] += state.clock.inc;
}
function clockText(ms) {
    const s = Math.max(0, Math.ceil(ms / 1000));
    return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}
function drawClocks() {
    const c = state.clock;
    const top = state.orientation === 'white' ? 'black' : 'white';
    const bottom = top === 'white' ? 'black' : 'white';
    for (const [id, colour] of [['clock-top', top], ['clock-bottom', bottom]]) {
        const el = $(id);
        el.textContent = c ? `${colour === 'white' ? 'White' : 'Black'} ${clockText(c[colour])}` : '';
        el.classList.toggle('running', !!c && c.running === colour);
    }
}
setInterval(() => {
    tickClock();
    drawClocks();
}, 200);

// ---- Commands of the page.
async function newGame(humanColor) {
    $('promotion').hidden = true;
    if (state.analysing) send('exit');
    state.analysing = false;
    state.humanColor = humanColor;
    state.engineColor = humanColor === 'white' ? 'black' : 'white';
    state.orientation = humanColor;
    state.over = null;
    state.thinking = false;
    state.sans = [];
    state.moves = [];
    state.lastMove = null;
    state.startFen = START_FEN;
    $('thinking').textContent = '–';
    const control = parseControl($('time-control').value);
    const think = $('think-time').value;
    state.clock = control ? { white: control.minutes * 60000, black: control.minutes * 60000, inc: control.inc * 1000, running: null } : null;
    send('new\nforce\neasy\npost\n' + (control ? `level 0 ${control.minutes} ${control.inc}` : `st ${think}`));
    await refresh();
    if (humanColor === 'black') engineTurn();
    else {
        startClock('white');
        drawBoard();
        turnStatus();
    }
}

async function takeBack() {
    if (state.thinking || state.sans.length === 0) return;
    let plies = 1;
    if (!state.analysing && !state.over && sideToMove(state.fen) === state.humanColor && state.sans.length >= 2) plies = 2;
    if (!state.analysing && state.over && sideToMove(state.fen) === state.humanColor && state.sans.length >= 2) plies = 2;
    state.over = null;
    state.sans.splice(-plies);
    state.moves.splice(-plies);
    state.lastMove = null;
    send((state.analysing ? '' : 'force\n') + Array(plies).fill('undo').join('\n'));
    await refresh();
    if (!state.analysing && sideToMove(state.fen) !== state.humanColor && !state.over) return engineTurn();
    if (!state.analysing) startClock(state.humanColor);
    drawBoard();
    turnStatus();
}

async function toggleAnalysis() {
    if (state.thinking) return;
    state.analysing = !state.analysing;
    stopClock();
    if (state.analysing) {
        state.over = null;
        send('force\npost\nanalyze');
    } else {
        send('exit');
        state.humanColor = sideToMove(state.fen);
        state.engineColor = state.humanColor === 'white' ? 'black' : 'white';
    }
    await refresh();
    drawBoard();
    turnStatus();
}

async function setUpFen(fen) {
    if (state.thinking) return;
    const wanted = fen.trim().split(/\s+/);
    if (wanted.length < 4) return setStatus('A FEN needs at least the placement, the side, castling and en passant.');
    if (state.analysing) send('exit');
    send('force\nsetboard ' + wanted.join(' '));
    const r = await askLegal();
    // The engine keeps its position when it refuses one: the board tells.
    const same = (a) => a.split(' ').slice(0, 4).join(' ').replace(/n/g, 'm').replace(/N/g, 'M');
    if (same(r.fen) !== same(wanted.join(' '))) {
        if (state.analysing) send('analyze');
        return setStatus('The engine refused this position: ' + wanted.join(' '));
    }
    state.startFen = r.fen;
    state.sans = [];
    state.moves = [];
    state.lastMove = null;
    state.over = null;
    state.clock = null;
    state.analysing = true;
    send('post\nanalyze');
    state.fen = r.fen;
    state.legal = r.moves;
    state.check = r.check;
    state.status = r.status;
    drawBoard();
    turnStatus();
}

$('new-white').onclick = () => newGame('white');
$('new-black').onclick = () => newGame('black');
$('take-back').onclick = () => takeBack();
$('flip').onclick = () => {
    state.orientation = state.orientation === 'white' ? 'black' : 'white';
    drawBoard();
};
$('analyse').onclick = () => toggleAnalysis();
$('fen-form').onsubmit = (event) => {
    event.preventDefault();
    setUpFen($('fen').value);
};
$('typed-move').onsubmit = (event) => {
    event.preventDefault();
    const move = mayMove() ? typedMove(state.fen, $('move-input').value, state.legal) : null;
    if (!move) {
        $('move-help').textContent = mayMove() ? 'Not a legal move here.' : 'Not your move now.';
        return;
    }
    $('move-help').textContent = '';
    $('move-input').value = '';
    const moves = movesBetween(state.legal, move.slice(0, 2), move.slice(2, 4));
    if (moves.length > 1 && move.length === 4) return choosePromotion(moves);
    playHumanMove(move);
};
$('copy-pgn').onclick = () => navigator.clipboard?.writeText($('pgn').value).then(
    () => setStatus('The PGN is copied.'), () => $('pgn').select());
$('save-pgn').onclick = () => {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([$('pgn').value], { type: 'application/x-chess-pgn' }));
    a.download = 'movrakm-' + state.date.replace(/\./g, '-') + '.pgn';
    a.click();
    URL.revokeObjectURL(a.href);
};

send('xboard\nprotover 2');
ready.then(() => newGame('white')).then(() => { window.movraPage.ready = true; });
