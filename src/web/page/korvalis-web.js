// The game page: the member's seat of the club in an 80 x 25 terminal.
//
// The server sends what the game writes to its terminal as binary frames
// (UTF-8, cut anywhere); the page sends the keys the terminal produces as
// text frames, exactly as an xterm would send them. The screen keeps its
// 80 x 25 cells and is scaled as a whole to fit the window. Nothing here is
// inline in the HTML, so the page runs under "default-src 'self'".
(function () {
    'use strict';

    var COLS = 80;
    var ROWS = 25;
    var CLOSED_TEXT = 'Verbindung beendet – Seite neu laden zum Weiterspielen';

    // The keys a touch screen lacks, as an xterm sends them.
    var KEYS = {
        esc: '\x1b',
        left: '\x1b[D',
        up: '\x1b[A',
        down: '\x1b[B',
        right: '\x1b[C',
        enter: '\r',
        f5: '\x1b[15~',
        help: '?'
    };

    // The 16 colours of the classic text screen the game was drawn for.
    var THEME = {
        foreground: '#aaaaaa',
        background: '#000000',
        cursor: '#aaaaaa',
        black: '#000000',
        red: '#aa0000',
        green: '#00aa00',
        yellow: '#aa5500',
        blue: '#0000aa',
        magenta: '#aa00aa',
        cyan: '#00aaaa',
        white: '#aaaaaa',
        brightBlack: '#555555',
        brightRed: '#ff5555',
        brightGreen: '#55ff55',
        brightYellow: '#ffff55',
        brightBlue: '#5555ff',
        brightMagenta: '#ff55ff',
        brightCyan: '#55ffff',
        brightWhite: '#ffffff'
    };

    var stage = document.getElementById('stage');
    var frame = document.getElementById('frame');
    var screenElement = document.getElementById('terminal');
    var statusLine = document.getElementById('status');

    var term = new Terminal({
        cols: COLS,
        rows: ROWS,
        fontFamily: '"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", Menlo, Consolas, monospace',
        fontSize: 16,
        lineHeight: 1,
        cursorBlink: true,
        scrollback: 0,
        theme: THEME
    });
    window.term = term;
    term.open(screenElement);

    var socket = null;
    var open = false;

    function showClosed() {
        open = false;
        statusLine.textContent = CLOSED_TEXT;
        statusLine.hidden = false;
        document.body.classList.add('closed');
    }

    function send(data) {
        if (open && socket.readyState === WebSocket.OPEN) {
            socket.send(data);
        }
    }

    // The terminal's keys: onData from version 4 on, the 'data' event before.
    if (typeof term.onData === 'function') {
        term.onData(send);
    } else {
        term.on('data', send);
    }

    function connect() {
        var scheme = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
        var decoder = new TextDecoder('utf-8');
        socket = new WebSocket(scheme + '//' + window.location.host + '/ws');
        socket.binaryType = 'arraybuffer';
        socket.addEventListener('open', function () {
            open = true;
            term.focus();
        });
        socket.addEventListener('message', function (event) {
            if (typeof event.data === 'string') {
                term.write(event.data);
            } else {
                // A frame may end inside a character: the decoder keeps the
                // rest for the next one.
                term.write(decoder.decode(new Uint8Array(event.data), {stream: true}));
            }
        });
        socket.addEventListener('close', showClosed);
        socket.addEventListener('error', showClosed);
    }

    // The screen's size at scale 1, measured once the terminal has drawn.
    var natural = null;

    function measure() {
        frame.style.transform = 'none';
        var element = term.element || screenElement;
        var width = element.scrollWidth || element.offsetWidth;
        var height = element.scrollHeight || element.offsetHeight;
        if (width > 0 && height > 0) {
            natural = {width: width, height: height};
        }
    }

    // The whole 80 x 25 screen in the room the window leaves, its aspect kept.
    function fit() {
        if (!natural) {
            measure();
        }
        if (!natural) {
            return;
        }
        var room = stage.getBoundingClientRect();
        var scale = Math.min(room.width / natural.width, room.height / natural.height);
        if (!(scale > 0)) {
            return;
        }
        frame.style.width = natural.width + 'px';
        frame.style.height = natural.height + 'px';
        frame.style.transform = 'scale(' + scale + ')';
        frame.style.left = Math.max(0, (room.width - natural.width * scale) / 2) + 'px';
        frame.style.top = Math.max(0, (room.height - natural.height * scale) / 2) + 'px';
    }

    window.addEventListener('resize', fit);
    window.addEventListener('load', function () {
        natural = null;
        fit();
    });
    fit();

    // The on-screen keys: each sends its sequence and gives the keyboard back
    // to the terminal. Pressing one must not take the focus first, or a
    // phone's keyboard would close and open again.
    Array.prototype.forEach.call(document.querySelectorAll('#keys [data-key]'), function (button) {
        var keys = KEYS[button.getAttribute('data-key')];
        if (keys === undefined) {
            return;
        }
        button.addEventListener('mousedown', function (event) {
            event.preventDefault();
        });
        button.addEventListener('click', function (event) {
            event.preventDefault();
            send(keys);
            term.focus();
        });
    });

    connect();
})();
