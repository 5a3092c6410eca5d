// The page's logic that needs no browser: the engine's lines, SAN, typed moves, PGN.
import test from 'node:test';
import assert from 'node:assert/strict';
import { parseEngineLine, scoreText, destinations, movesBetween, statusText } from '../lib/engine-lines.js';
import { boardFen, sanOf, withCheck, typedMove, pgnOf, pieceAt, sideToMove, START_FEN } from '../lib/position.js';

test('the engine lines the page reads', () => {
    const cases = [
        ['fen rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1',
            { type: 'fen', fen: 'rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1' }],
        ['legal check=1 status=0 h8f7 h8g6', { type: 'legal', check: true, status: 0, moves: ['h8f7', 'h8g6'] }],
        ['legal check=1 status=3', { type: 'legal', check: true, status: 3, moves: [] }],
        ['move e7e8m', { type: 'move', move: 'e7e8m' }],
        ['0-1 {Black mates}', { type: 'result', result: '0-1', reason: 'Black mates' }],
        ['1/2-1/2 {Draw by repetition}', { type: 'result', result: '1/2-1/2', reason: 'Draw by repetition' }],
        ['7 -35 120 51234 e2e4 e7e5 ', { type: 'thinking', depth: 7, score: -35, centiseconds: 120, nodes: 51234, line: ['e2e4', 'e7e5'] }],
        ['feature done=1', { type: 'ready' }],
        ['feature done=0', { type: 'other', text: 'feature done=0' }],
        ['Illegal move: e2e5', { type: 'other', text: 'Illegal move: e2e5' }],
        ['legal check=2 status=0', { type: 'other', text: 'legal check=2 status=0' }],
    ];
    for (const [line, expected] of cases) assert.deepEqual(parseEngineLine(line), expected, line);
});

test('scores in pawns and mates in moves', () => {
    assert.equal(scoreText(35), '+0.35');
    assert.equal(scoreText(-120), '-1.20');
    assert.equal(scoreText(0), '0.00');
    assert.equal(scoreText(999999), '#1');  // mate with the next move
    assert.equal(scoreText(999997), '#2');
    assert.equal(scoreText(-999998), '#-1'); // mated after one move
    assert.equal(scoreText(999900), '+9999.00'); // the bound itself is no mate
});

test('destinations and promotions from the legal moves', () => {
    const legal = ['e1g1', 'e1f3', 'e7e8q', 'e7e8r', 'e7e8m', 'e7e8b', 'e7d8q', 'e7d8r', 'e7d8m', 'e7d8b'];
    const d = destinations(legal);
    assert.deepEqual([...d.keys()], ['e1', 'e7']);
    assert.deepEqual(d.get('e7'), ['e8', 'd8']);
    assert.equal(movesBetween(legal, 'e7', 'e8').length, 4);
    assert.deepEqual(movesBetween(legal, 'e1', 'g1'), ['e1g1']);
    assert.deepEqual(movesBetween(legal, 'e1', 'e2'), []);
});

test('SAN of Knightmate moves', () => {
    const fen = 'r3k2r/4P3/8/3p4/2M1P3/8/1M6/R3K2R w KQkq - 0 1';
    const legal = ['e1g1', 'e1c1', 'e1f3', 'e1d3', 'e4d5', 'e4e5', 'e7e8q', 'e7e8m', 'c4d3', 'b2c3', 'b2b3', 'c4b3',
        'c4c3', 'e7d8q', 'a1a8'];
    const cases = [
        ['e1g1', 'O-O'], ['e1c1', 'O-O-O'], ['e1f3', 'Kf3'], ['e4d5', 'exd5'], ['e4e5', 'e5'],
        ['e7e8q', 'e8=Q'], ['e7e8m', 'e8=M'], ['c4d3', 'Md3'], ['b2c3', 'Mbc3'], ['c4c3', 'Mcc3'],
        ['b2b3', 'Mbb3'], ['a1a8', 'Rxa8'],
    ];
    for (const [move, san] of cases) assert.equal(sanOf(fen, move, legal), san, move);
    // The same file: the rank tells them apart.
    const rooks = '4k3/8/8/R7/8/8/8/R3K3 w - - 0 1';
    assert.equal(sanOf(rooks, 'a1a3', ['a1a3', 'a5a3']), 'R1a3');
    assert.equal(withCheck('Qh5', true, 0), 'Qh5+');
    assert.equal(withCheck('Qh5', true, 3), 'Qh5#');
    assert.equal(withCheck('Qh5', false, 0), 'Qh5');
});

test('moves as a person types them', () => {
    const legal = ['e1d3', 'e1f3', 'e2e4', 'e2e3', 'b1c2', 'd1c2'];
    const fen = START_FEN;
    assert.equal(typedMove(fen, 'e4', legal), 'e2e4');
    assert.equal(typedMove(fen, 'Kf3', legal), 'e1f3');
    assert.equal(typedMove(fen, 'e2e4', legal), 'e2e4');
    assert.equal(typedMove(fen, 'e2-e4', legal), 'e2e4');
    assert.equal(typedMove(fen, 'Kf3+', legal), 'e1f3');
    assert.equal(typedMove(fen, 'e5', legal), null);
    assert.equal(typedMove(fen, '', legal), null);
    // Promotions: a coordinate move without its piece is a queen; N or M names the one-step piece.
    const promo = ['e7e8q', 'e7e8r', 'e7e8m', 'e7e8b'];
    const pfen = '8/4P3/8/8/8/8/8/k3K3 w - - 0 1';
    assert.equal(typedMove(pfen, 'e7e8', promo), 'e7e8q');
    assert.equal(typedMove(pfen, 'e8=N', promo), 'e7e8m');
    assert.equal(typedMove(pfen, 'e8=M', promo), 'e7e8m');
    assert.equal(typedMove(pfen, 'e7e8r', promo), 'e7e8r');
});

test('the board and the PGN', () => {
    assert.equal(boardFen(START_FEN), 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR');
    assert.equal(pieceAt(START_FEN, 'e1'), 'K');
    assert.equal(pieceAt(START_FEN, 'g8'), 'm');
    assert.equal(pieceAt(START_FEN, 'e4'), '');
    assert.equal(sideToMove('8/8/8/8/8/8/8/k3K3 b - - 0 1'), 'black');
    const pgn = pgnOf({ white: 'You', black: 'MovraKM', result: '1-0', date: '2027.01.01', startFen: START_FEN,
        sans: ['e4', 'Kf6', 'Kf3'], standardStart: true });
    assert.match(pgn, /\[Variant "knightmate"\]\n\n1\. e4 Kf6 2\. Kf3 1-0\n$/);
    assert.doesNotMatch(pgn, /FEN/);
    const fen = '4k3/8/8/8/8/8/8/4K3 b - - 0 12';
    const set = pgnOf({ white: '?', black: '?', result: '*', date: '2027.01.01', startFen: fen, sans: ['Kd6', 'Kd3', 'Kb5'],
        standardStart: false });
    assert.match(set, /\[SetUp "1"\]\n\[FEN "4k3\/8\/8\/8\/8\/8\/8\/4K3 b - - 0 12"\]\n\n12\.\.\. Kd6 13\. Kd3 Kb5 \*\n$/);
    // Long games wrap before 80 columns.
    const long = pgnOf({ white: 'a', black: 'b', result: '*', date: 'd', startFen: START_FEN, sans: Array(60).fill('Kf3'),
        standardStart: true });
    for (const line of long.split('\n')) assert.ok(line.length < 80, line);
});

test('the game\'s end in words', () => {
    assert.equal(statusText(0), null);
    assert.deepEqual(statusText(3), { result: '1-0', words: 'Checkmate: White wins.' });
    assert.deepEqual(statusText(2), { result: '0-1', words: 'Checkmate: Black wins.' });
    for (const code of [1, 4, 5]) assert.equal(statusText(code).result, '1/2-1/2');
});
