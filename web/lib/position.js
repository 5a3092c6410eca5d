// Positions and moves on the page's side: the board of a FEN, the FEN chessground draws
// (Knightmate's one-step piece M drawn as chessground's "knight" role, the royal leaper K as its
// "king" role), SAN of a legal move, and the game's PGN. Pure functions, tested under node.

// The 64 squares of a FEN's placement, a8 first; '' for an empty square.
export function boardOf(fen) {
    const rows = fen.split(' ')[0].split('/');
    const squares = [];
    for (const row of rows) for (const c of row) {
        if (c >= '1' && c <= '8') for (let i = 0; i < Number(c); i++) squares.push('');
        else squares.push(c);
    }
    return squares;
}

export function pieceAt(fen, square) {
    const file = square.charCodeAt(0) - 97;
    const rank = Number(square[1]);
    return boardOf(fen)[(8 - rank) * 8 + file] || '';
}

export function sideToMove(fen) {
    return fen.split(' ')[1] === 'b' ? 'black' : 'white';
}

// The placement as chessground reads it: M (or N) is the one-step piece, drawn by the "knight"
// role's images, which the page replaces with its own.
export function boardFen(fen) {
    return fen.split(' ')[0].replace(/m/g, 'n').replace(/M/g, 'N');
}

// SAN of a legal move (protocol coordinates, one-step promotion as m) in the position: the
// piece's letter (K the royal leaper, M the one-step piece), the file or rank that tells it from
// another of its kind that reaches the same square, x for a capture, =Q for a promotion, O-O and
// O-O-O for castling. The check sign is added once the next position is known (withCheck).
export function sanOf(fen, move, legal) {
    const from = move.slice(0, 2);
    const to = move.slice(2, 4);
    const promo = move[4];
    const piece = pieceAt(fen, from).toUpperCase();
    const target = pieceAt(fen, to);
    if (piece === 'K' && from[1] === to[1] && Math.abs(from.charCodeAt(0) - to.charCodeAt(0)) === 2)
        return to[0] === 'g' ? 'O-O' : 'O-O-O';
    if (piece === 'P') {
        const capture = from[0] !== to[0];
        return (capture ? from[0] + 'x' : '') + to + (promo ? '=' + promo.toUpperCase() : '');
    }
    const letter = piece === 'N' ? 'M' : piece;
    const rivals = legal.filter((m) => m.slice(2, 4) === to && m.slice(0, 2) !== from &&
        pieceAt(fen, m.slice(0, 2)).toUpperCase() === piece);
    let which = '';
    if (rivals.length > 0) {
        if (!rivals.some((m) => m[0] === from[0])) which = from[0];
        else if (!rivals.some((m) => m[1] === from[1])) which = from[1];
        else which = from;
    }
    return letter + which + (target ? 'x' : '') + to;
}

// The SAN with its check or mate sign, from what "legal" said of the position after it.
export function withCheck(san, check, status) {
    if (!check) return san;
    return san + (status === 2 || status === 3 ? '#' : '+');
}

// The move a person typed (SAN in either piece letter, or coordinates), as the legal move it
// names; null when it names none or more than one.
export function typedMove(fen, text, legal) {
    const t = text.trim().replace(/[+#!?]+$/, '');
    if (!t) return null;
    const coord = t.toLowerCase().replace(/-/g, '').replace(/=/, '');
    const byCoord = legal.filter((m) => m === coord || (coord.length === 4 && m === coord + 'q'));
    if (byCoord.length === 1) return byCoord[0];
    const norm = (s) => s.replace(/^N/, 'M').replace(/=N$/, '=M').replace(/0/g, 'O');
    const hits = legal.filter((m) => norm(sanOf(fen, m, legal)) === norm(t));
    return hits.length === 1 ? hits[0] : null;
}

// The PGN of a game: tags, then the moves numbered from the start position's move.
export function pgnOf({ white, black, result, date, startFen, sans, standardStart }) {
    const tags = [
        ['Event', 'Casual game'], ['Site', 'MovraKM in the browser'], ['Date', date],
        ['Round', '-'], ['White', white], ['Black', black], ['Result', result], ['Variant', 'knightmate'],
    ];
    if (!standardStart) tags.push(['SetUp', '1'], ['FEN', startFen]);
    let text = tags.map(([k, v]) => `[${k} "${v}"]`).join('\n') + '\n\n';
    const parts = startFen.split(' ');
    let number = Number(parts[5] || 1);
    let black_ = parts[1] === 'b';
    const words = [];
    sans.forEach((san, i) => {
        if (!black_) words.push(number + '.');
        else if (i === 0) words.push(number + '...');
        words.push(san);
        if (black_) number++;
        black_ = !black_;
    });
    words.push(result);
    let line = '';
    for (const w of words) {
        if (line.length + w.length + 1 > 79) {
            text += line + '\n';
            line = w;
        } else line = line ? line + ' ' + w : w;
    }
    return text + line + '\n';
}

export const START_FEN = 'rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1';
