// The engine's lines as the page reads them: the position and its legal moves ("fen", "legal",
// from the user mode's "legal"), the engine's move, its thinking lines and its result lines.
// Pure functions: the page and the tests under node share them.

const MATE = 1000000;
const MATE_BOUND = 999900;

// One line of the engine's output as a record: {type, ...}; type 'other' for what the page
// does not use (the banner, feature lines, ...).
export function parseEngineLine(line) {
    const text = line.replace(/\r$/, '');
    let m;
    if ((m = /^fen (.+)$/.exec(text))) return { type: 'fen', fen: m[1] };
    if ((m = /^legal check=([01]) status=(\d)((?: \S+)*)$/.exec(text)))
        return { type: 'legal', check: m[1] === '1', status: Number(m[2]), moves: m[3].trim() ? m[3].trim().split(' ') : [] };
    if ((m = /^move (\S+)$/.exec(text))) return { type: 'move', move: m[1] };
    if ((m = /^(1-0|0-1|1\/2-1\/2) \{(.*)\}$/.exec(text))) return { type: 'result', result: m[1], reason: m[2] };
    if (text === 'resign' || text === 'tellics resign') return { type: 'resign' };
    if ((m = /^\s*(\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+(.*?)\s*$/.exec(text)))
        return {
            type: 'thinking', depth: Number(m[1]), score: Number(m[2]), centiseconds: Number(m[3]),
            nodes: Number(m[4]), line: m[5] ? m[5].split(/\s+/) : [],
        };
    if (text.startsWith('feature ') && text.includes('done=1')) return { type: 'ready' };
    return { type: 'other', text };
}

// A score from the side to move's view, as a person reads it: pawns, or mate in N moves.
export function scoreText(score) {
    if (Math.abs(score) > MATE_BOUND) {
        const plies = MATE - Math.abs(score);
        const moves = Math.ceil(plies / 2);
        return (score > 0 ? '#' : '#-') + moves;
    }
    const pawns = (score / 100).toFixed(2);
    return score > 0 ? '+' + pawns : pawns;
}

// The legal moves as chessground's destinations: from-square to the squares it may reach.
export function destinations(moves) {
    const dests = new Map();
    for (const m of moves) {
        const from = m.slice(0, 2);
        const to = m.slice(2, 4);
        if (!dests.has(from)) dests.set(from, []);
        if (!dests.get(from).includes(to)) dests.get(from).push(to);
    }
    return dests;
}

// The legal moves from one square to another: one, or the promotions (more than one).
export function movesBetween(moves, from, to) {
    return moves.filter((m) => m.slice(0, 4) === from + to);
}

// The game's end in words, from the status code of "legal" (the codes of the result lines).
export function statusText(status) {
    switch (status) {
        case 1: return { result: '1/2-1/2', words: 'Stalemate: the game is drawn.' };
        case 2: return { result: '0-1', words: 'Checkmate: Black wins.' };
        case 3: return { result: '1-0', words: 'Checkmate: White wins.' };
        case 4: return { result: '1/2-1/2', words: 'Drawn by the fifty-move rule.' };
        case 5: return { result: '1/2-1/2', words: 'Drawn by threefold repetition.' };
        default: return null;
    }
}
