// The playground page: the home screen's own C++ engine and home scene (family_web.js / .wasm) on the phone
// frame's canvas, with the page playing the host activity. The page sends the editor's document after each
// pause in typing and the texts box's text changes after every document the home screen loads, shows the
// findings of the same linter at their lines, sends "back", lists the host calls and the engine's log as
// they happen, and lays the host's panel for an opened circle over the phone frame, as the app would. In
// arrange mode (or with Shift held) a circle dragged on the phone frame gets a new seat, written into the
// document text in place.
//
// Address options: ?frame=1080x1920 (also 750x1334, 720x1280), ?seed=N (reseeds rand() after launch, as the
// render tool's --seed), ?clock=manual (frames only through playground.step, for tests), #doc=<document in
// URL-safe base64>&texts=<texts box, likewise> (either may be left out: the sample and the default texts).
//
// window.playground is the page's state and controls for tests and the console (see the end of the file).
(function() {
'use strict';

var FRAME_SIZES = ['750x1334', '1080x1920', '720x1280'];
var SEND_PAUSE_MS = 400;
var MAX_LOG_LINES = 5000;
// Findings about the texts box carry this name as their file (lint_bridge.h).
var TEXTS_NAME = 'the texts box';
// The reader's refusals: a text with one of these is not sent.
var READER_REFUSALS = ['syntax', 'too-large', 'too-many-values', 'too-deep'];

var $ = function(id) {
    return document.getElementById(id);
};

function parseFrame(text) {
    var m = /^(\d+)x(\d+)$/.exec(text || '');
    return m ? [Number(m[1]), Number(m[2])] : null;
}

var query = new URLSearchParams(location.search);
var options = {
    frame: parseFrame(query.get('frame')) || [750, 1334],
    seed: query.has('seed') ? Number(query.get('seed')) >>> 0 : null,
    realTime: query.get('clock') !== 'manual',
};

// What the page knows; the engine's own state is read from the bundle when asked for.
var page = {
    ready: false,
    error: null,
    frameSize: options.frame,
    sample: '',
    hostCalls: [],
    hostPanel: {shown: false, id: '', url: ''},
    engineViewVisible: true,
    userInteraction: true,
    backPending: false,
    findings: [],
    documentsSent: 0,
    lastSentDocument: null,
    lastSentFlyIn: true,
    notSent: null,
    sendStatus: '',
    texts: '',
    textsSent: 0,
    formatError: null,
    share: {link: null, copied: null},
    arranged: null,
    backsSent: 0,
    logCount: 0,
    // Milliseconds since the page began to load: the bundle ready, the home screen launched, the first
    // document sent, the first frame drawn.
    runtimeReadyMs: null,
    launchedMs: null,
    firstDocumentMs: null,
    firstFrameMs: null,
};
var module = null;

// ---- Strings across the boundary ----

function withStrings(texts, call) {
    var pointers = texts.map(function(text) {
        var size = module.lengthBytesUTF8(text) + 1;
        var pointer = module._malloc(size);
        module.stringToUTF8(text, pointer, size);
        return pointer;
    });
    try {
        return call.apply(null, pointers);
    } finally {
        pointers.forEach(function(p) { module._free(p); });
    }
}

function text(pointer) { return pointer ? module.UTF8ToString(pointer) : ''; }

// ---- The engine's log ----

var logBox = $('log');
var logFilter = '';

function logRowShown(row) { return !logFilter || row.textContent.toLowerCase().indexOf(logFilter) >= 0; }

function updateLogCount() {
    var shown = 0;
    for (var row = logBox.firstChild; row; row = row.nextSibling)
        if (!row.hidden)
            ++shown;
    $('log-count').textContent = logFilter ? shown + ' of ' + logBox.childNodes.length + ' lines' : '';
}

// The filter keeps the lines that hold its text (ignoring case); the others are hidden, not dropped.
function setLogFilter(filter) {
    logFilter = filter.toLowerCase();
    for (var row = logBox.firstChild; row; row = row.nextSibling) row.hidden = !logRowShown(row);
    updateLogCount();
    logBox.scrollTop = logBox.scrollHeight;
}
$('log-filter').addEventListener('input', function() { setLogFilter($('log-filter').value); });

function addLog(line, kind) {
    page.logCount += 1;
    var atBottom = logBox.scrollTop + logBox.clientHeight >= logBox.scrollHeight - 4;
    var row = document.createElement('div');
    if (kind)
        row.className = kind;
    // A line that carries a whole document shows its first line; a click opens the rest.
    var lines = line.split('\n');
    if (lines.length > 4) {
        var more = document.createElement('details');
        var summary = document.createElement('summary');
        summary.textContent = lines[0] + '  (' + lines.length + ' lines)';
        more.appendChild(summary);
        more.appendChild(document.createTextNode(lines.slice(1).join('\n')));
        row.appendChild(more);
    } else {
        row.textContent = line;
    }
    row.hidden = !logRowShown(row);
    logBox.appendChild(row);
    while (logBox.childNodes.length > MAX_LOG_LINES) logBox.removeChild(logBox.firstChild);
    if (logFilter)
        updateLogCount();
    if (atBottom)
        logBox.scrollTop = logBox.scrollHeight;
}

// ---- The host activity ----

function describeCall(call) {
    var args = call.args.map(function(a) { return typeof a === 'string' ? JSON.stringify(a) : String(a); });
    return call.method + '(' + args.join(', ') + ')';
}

function showHostPanel(shown, id, url) {
    page.hostPanel = {shown: shown, id: shown ? id : '', url: shown ? url : ''};
    $('host-panel').hidden = !shown;
    $('host-panel-id').textContent = id || '';
    $('host-panel-url').textContent = url || '(no web address)';
    page.backPending = false;
    $('back').disabled = !shown;
}

function showEngineView(visible) {
    page.engineViewVisible = visible;
    $('stage').classList.toggle('hidden-by-host', !visible);
}

function setUserInteraction(on) {
    page.userInteraction = on;
    // The host ignores user input while the app asks it to, as the activity would.
    $('stage').style.pointerEvents = on ? '' : 'none';
}

function onHostCall(call) {
    call.text = describeCall(call);
    page.hostCalls.push(call);
    var item = document.createElement('li');
    var time = document.createElement('span');
    time.className = 'time';
    time.textContent = call.seconds.toFixed(3) + ' s';
    item.appendChild(time);
    item.appendChild(document.createTextNode(call.text));
    var list = $('host-calls');
    list.appendChild(item);
    list.scrollTop = list.scrollHeight;

    switch (call.method) {
        case 'setStageViewVisible':
            showEngineView(Boolean(call.args[0]));
            break;
        case 'insertViewIntoStageView':
            showHostPanel(true, call.args[1], call.args[2]);
            break;
        case 'removeViewFromStageView':
            showHostPanel(false);
            break;
        case 'disableUserInteract':
            setUserInteraction(false);
            break;
        case 'enableUserInteract':
            setUserInteraction(true);
            break;
    }
}

// ---- Status ----

var lastStatus = 0;
function onFrames() {
    if (page.firstFrameMs === null)
        page.firstFrameMs = performance.now();
    var now = performance.now();
    if (now - lastStatus < 250)
        return;
    lastStatus = now;
    updateStatus();
}

function engineState() { return module ? JSON.parse(text(module._family_web_state())) : {started: false}; }

function updateStatus() {
    var s = engineState();
    if (!s.started) {
        $('status').textContent = page.error || 'not started';
        return;
    }
    $('status').textContent = s.seconds.toFixed(1) + ' s · ' + s.frames + ' frames · ' + s.runningScene +
        ' · ' + s.circles.length + ' circles' + (s.realTime ? '' : ' · stepped');
    $('ended').hidden = s.running;
}

// ---- The editor ----

var editor = $('editor');
var gutter = $('gutter');
var marks = $('marks');
var sendTimer = null;

function escapeHtml(s) {
    return s.replace(
        /[&<>"]/g, function(c) { return {'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'}[c]; });
}

function findingsByLine() {
    var byLine = {};
    page.findings.forEach(function(f) {
        if (f.line > 0 && f.file !== TEXTS_NAME)
            (byLine[f.line] = byLine[f.line] || []).push(f);
    });
    return byLine;
}

function worst(list) {
    return list.some(function(f) { return f.severity === 'error'; }) ? 'error' : 'warning';
}

// Line numbers, each marked with the worst finding at its line; behind the text, each such line tinted
// and its findings written after its end.
function renderEditorMarks() {
    var lines = editor.value.split('\n');
    var byLine = findingsByLine();
    var numbers = [];
    var behind = [];
    for (var i = 0; i < lines.length; ++i) {
        var here = byLine[i + 1];
        if (here) {
            var kind = worst(here);
            var title = here.map(function(f) { return f.message; }).join('\n');
            numbers.push(
                '<div class="' + kind + '" data-line="' + (i + 1) + '" title="' + escapeHtml(title) + '">' +
                (i + 1) + '</div>');
            behind.push(
                '<span class="mark ' + kind + '" data-line="' + (i + 1) + '">' + escapeHtml(lines[i]) +
                '<span class="finding">    ◀ ' +
                escapeHtml(here.map(function(f) { return f.message; }).join(' · ')) + '</span></span>');
        } else {
            numbers.push('<div data-line="' + (i + 1) + '">' + (i + 1) + '</div>');
            behind.push(escapeHtml(lines[i]));
        }
    }
    gutter.innerHTML = numbers.join('');
    marks.innerHTML = behind.join('\n') + '\n';
    shownLines = lines.length;
    syncScroll();
}

function syncScroll() {
    gutter.scrollTop = editor.scrollTop;
    marks.scrollTop = editor.scrollTop;
    marks.scrollLeft = editor.scrollLeft;
}

function count(n, noun) { return n + ' ' + noun + (n === 1 ? '' : 's'); }

function renderFindings() {
    var list = $('findings');
    list.innerHTML = '';
    page.findings.forEach(function(f) {
        var item = document.createElement('li');
        item.className = f.severity;
        item.dataset.line = f.line;
        var where = document.createElement('span');
        where.className = 'where';
        var place = f.line > 0 ? 'line ' + f.line + (f.column > 0 ? ':' + f.column : '') : 'document';
        where.textContent = f.file === TEXTS_NAME ? 'texts ' + place : place;
        item.appendChild(where);
        item.appendChild(document.createTextNode(f.message + (f.path ? ' (' + f.path + ')' : '')));
        if (f.instead) {
            var instead = document.createElement('span');
            instead.className = 'instead';
            instead.textContent = ' — ' + f.instead;
            item.appendChild(instead);
        }
        item.addEventListener(
            'click', function() { goToLine(f.file === TEXTS_NAME ? textsBox : editor, f.line); });
        list.appendChild(item);
    });
    var errors = page.findings.filter(function(f) { return f.severity === 'error'; }).length;
    $('findings-count').textContent = page.findings.length ?
        count(errors, 'error') + ', ' + count(page.findings.length - errors, 'warning') :
        'none';
}

function goToLine(box, line) {
    if (!(line > 0))
        return;
    var lines = box.value.split('\n');
    var start = 0;
    for (var i = 0; i < line - 1 && i < lines.length; ++i) start += lines[i].length + 1;
    box.focus();
    box.setSelectionRange(start, start + (lines[line - 1] || '').length);
    box.scrollTop = Math.max(0, (line - 5) * 18);
    syncScroll();
}

function setSendStatus(message) {
    page.sendStatus = message;
    $('send-status').textContent = message;
}

// The findings of the editor's document and the texts box. A text the reader refuses is not sent by the
// page, so its finding says what the page did rather than what the app would do with it.
function lint() {
    var heldBack = !withStrings([editor.value], function(p) { return module._family_web_readable(p); });
    page.findings = withStrings(
        [editor.value, textsBox.value],
        function(d, t) { return JSON.parse(text(module._family_web_lint(d, t))).findings; });
    if (heldBack)
        page.findings.forEach(function(f) {
            if (READER_REFUSALS.indexOf(f.code) >= 0)
                f.instead = 'the page did not send it: the previous document stays on the phone';
        });
    renderFindings();
    renderEditorMarks();
    return !heldBack;
}

// Sends the editor's document to the home screen as the host would; a text the document reader cannot
// read at all is held back (a host would not send half-typed text), and the finding says why. With the
// option (or for an arranged seat, flyIn false) the new circles stand on their seats at once.
function sendDocument(flyIn) {
    sendTimer = null;
    var doc = editor.value;
    if (flyIn === undefined)
        flyIn = !$('no-fly-in').checked;
    if (!lint()) {
        page.notSent = doc;
        setSendStatus('not sent: the reader cannot read it; the phone keeps the previous document');
        return;
    }
    page.notSent = null;
    withStrings([doc], function(p) { module._family_web_send_document(p, flyIn ? 1 : 0); });
    page.documentsSent += 1;
    page.lastSentDocument = doc;
    page.lastSentFlyIn = flyIn;
    setSendStatus(flyIn ? 'sent' : 'sent without the fly-in');
}

function setDocument(doc, flyIn) {
    editor.value = doc;
    if (sendTimer !== null)
        clearTimeout(sendTimer);
    sendDocument(flyIn);
}

// "Format": the document as the app's own writer writes it (every value a string, four-space indents);
// a text the reader refuses is left as it is.
function formatDocument() {
    var result =
        JSON.parse(text(withStrings([editor.value], function(p) { return module._family_web_format(p); })));
    page.formatError = result.error || null;
    if (result.error) {
        setSendStatus('not formatted: ' + result.error);
        return;
    }
    if (result.text !== editor.value)
        setDocument(result.text);
}
$('format').addEventListener('click', formatDocument);

// ---- The texts box: key=value lines, sent now when edited and after every document loaded ----

var textsBox = $('texts');
var textsTimer = null;

function sendTexts(now) {
    textsTimer = null;
    page.texts = textsBox.value;
    withStrings([textsBox.value], function(t) { module._family_web_set_texts(t, now ? 1 : 0); });
    if (now) {
        page.textsSent += 1;
        $('texts-status').textContent = 'sent';
    }
    lint();
}

function setTexts(texts, now) {
    textsBox.value = texts;
    if (textsTimer !== null)
        clearTimeout(textsTimer);
    sendTexts(now);
}

textsBox.addEventListener('input', function() {
    $('texts-status').textContent = 'editing…';
    if (textsTimer !== null)
        clearTimeout(textsTimer);
    textsTimer = setTimeout(function() { sendTexts(true); }, SEND_PAUSE_MS);
});
$('texts-send').addEventListener('click', function() { setTexts(textsBox.value, true); });

// While typing, the marks are redrawn only when the number of lines changes (a long document costs a
// moment to draw); the findings of the new text come after the pause.
var shownLines = 0;
editor.addEventListener('input', function() {
    var lines = 1;
    for (var i = editor.value.indexOf('\n'); i >= 0; i = editor.value.indexOf('\n', i + 1)) ++lines;
    if (lines !== shownLines)
        renderEditorMarks();
    $('send-status').textContent = 'editing…';
    if (sendTimer !== null)
        clearTimeout(sendTimer);
    sendTimer = setTimeout(sendDocument, SEND_PAUSE_MS);
});
editor.addEventListener('scroll', syncScroll);
editor.addEventListener('keydown', function(e) {
    if (e.key === 'Tab') {
        e.preventDefault();
        editor.setRangeText('    ', editor.selectionStart, editor.selectionEnd, 'end');
        editor.dispatchEvent(new Event('input'));
    }
});

// ---- Links: #doc=<URL-safe base64 of the document's UTF-8>&texts=<the texts box, likewise> ----

function encodeDocument(doc) {
    var bytes = new TextEncoder().encode(doc);
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000)
        binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function decodeText(b64) {
    b64 = b64.replace(/-/g, '+').replace(/_/g, '/');
    while (b64.length % 4) b64 += '=';
    var binary = atob(b64);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return new TextDecoder('utf-8', {fatal: true}).decode(bytes);
}

// What the address carries: {doc, texts}, each null when the link leaves it out or it is damaged (with a
// log line; the sample or the default texts stay).
function linked() {
    var found = {doc: null, texts: null};
    var hash = location.hash.replace(/^#/, '');
    hash.split('&').forEach(function(part) {
        var m = /^(doc|texts)=(.*)$/.exec(part);
        if (!m)
            return;
        try {
            found[m[1]] = decodeText(m[2]);
        } catch (e) {
            addLog(
                'playground: the link\'s ' + m[1] + '= is not URL-safe base64 of UTF-8 text; ' +
                    (m[1] === 'doc' ? 'the sample is shown' : 'the texts box keeps its texts'),
                'stderr');
        }
    });
    return found;
}

function shareLink() {
    return '#doc=' + encodeDocument(editor.value) + '&texts=' + encodeDocument(textsBox.value);
}

// The link goes into the address and to the clipboard; where the browser refuses the clipboard (or has
// none), the link is shown, selected, to be copied by hand.
$('share').addEventListener('click', function() {
    history.replaceState(null, '', shareLink());
    var link = location.href;
    page.share = {link: link, copied: null};
    var copied = function() {
        page.share.copied = true;
        $('share-fallback').hidden = true;
        $('status').textContent = 'link copied';
    };
    var refused = function() {
        page.share.copied = false;
        $('share-fallback').hidden = false;
        $('share-link').value = link;
        $('share-link').focus();
        $('share-link').select();
    };
    try {
        navigator.clipboard.writeText(link).then(copied, refused);
    } catch (e) {
        refused();
    }
});
window.addEventListener('hashchange', function() {
    var link = linked();
    var newDocument = link.doc !== null && link.doc !== editor.value;
    if (link.texts !== null && link.texts !== textsBox.value)
        setTexts(link.texts, !newDocument);  // with a new document they follow its load
    if (newDocument)
        setDocument(link.doc);
});

// ---- Controls ----

// One text change now, outside the texts box (the console's and the tests').
function sendText(key, value) {
    withStrings([key, value], function(k, v) { module._family_web_send_text(k, v); });
    page.textsSent += 1;
}

// The host's back, once per opened circle: a second one before the focus scene has gone would pop the home
// scene too, and the engine would end.
function back() {
    if (!page.hostPanel.shown || page.backPending)
        return;
    page.backPending = true;
    $('back').disabled = true;
    module._family_web_back();
    page.backsSent += 1;
}
$('back').addEventListener('click', back);
$('host-panel-back').addEventListener('click', back);

$('frame-size').addEventListener('change', function() { restart(parseFrame($('frame-size').value)); });
$('restart').addEventListener('click', function() { restart(page.frameSize); });

// ---- Arranging: a circle dragged on the phone frame gets its new seat in the document text ----

// Where the values of a JSON text are: {start, end, kind ('object', 'array', 'string', 'scalar'), key (its
// member name), children}, offsets into the text; null when the text is not JSON. Member names repeat as the
// reader keeps them; a leading byte-order mark is skipped, as the reader skips it.
function scanJson(source) {
    var at = source.charCodeAt(0) === 0xFEFF ? 1 : 0;
    var fail = function() { throw new SyntaxError('not JSON at ' + at); };
    var space = function() {
        while (at < source.length && ' \t\r\n'.indexOf(source[at]) >= 0) ++at;
    };
    var string = function() {
        var begin = at++;
        while (at < source.length && source[at] !== '"') at += source[at] === '\\' ? 2 : 1;
        if (at >= source.length)
            fail();
        ++at;
        return JSON.parse(source.slice(begin, at));
    };
    var scalar = /-?\d+(\.\d+)?([eE][+-]?\d+)?|true|false|null/y;
    var value = function() {
        space();
        var node = {start: at, end: at, kind: 'scalar', key: null, children: []};
        var open = source[at];
        if (open === '{' || open === '[') {
            node.kind = open === '{' ? 'object' : 'array';
            var close = open === '{' ? '}' : ']';
            ++at;
            space();
            if (source[at] === close) {
                ++at;
            } else {
                for (;;) {
                    var key = null;
                    if (open === '{') {
                        space();
                        if (source[at] !== '"')
                            fail();
                        key = string();
                        space();
                        if (source[at++] !== ':')
                            fail();
                    }
                    var child = value();
                    child.key = key;
                    node.children.push(child);
                    space();
                    var next = source[at++];
                    if (next === close)
                        break;
                    if (next !== ',')
                        fail();
                }
            }
        } else if (open === '"') {
            node.kind = 'string';
            string();
        } else {
            scalar.lastIndex = at;
            if (!scalar.test(source))
                fail();
            at = scalar.lastIndex;
        }
        node.end = at;
        return node;
    };
    try {
        var root = value();
        space();
        return at === source.length ? root : null;
    } catch (e) {
        return null;
    }
}

// The first member of this name, as the program's key paths take it.
function member(node, name) {
    if (!node || node.kind !== 'object')
        return null;
    for (var i = 0; i < node.children.length; ++i)
        if (node.children[i].key === name)
            return node.children[i];
    return null;
}

// Circle record `index` of the document (the members named "circle" of the first "circles", in order,
// as the loader visits them).
function circleRecord(root, index) {
    var circles = member(root, 'circles');
    var records = circles && circles.kind === 'object' ?
        circles.children.filter(function(c) { return c.key === 'circle'; }) :
        [];
    return records[index] || null;
}

// The kind of the first string or scalar within a value, in text order; null when it holds none.
function firstValueKind(node) {
    for (var i = 0; i < node.children.length; ++i) {
        var c = node.children[i];
        var kind = c.kind === 'string' || c.kind === 'scalar' ? c.kind : firstValueKind(c);
        if (kind)
            return kind;
    }
    return null;
}

function seatPlaces(source, index) {
    var record = circleRecord(scanJson(source), index);
    if (!record)
        return null;
    var seat = member(member(record, 'position'), 'seat');
    var place = function(node) { return node ? [node.start, node.end] : null; };
    return {x: place(member(seat, 'x')), y: place(member(seat, 'y'))};
}

// The document text with circle `index` seated at (x, y), canvas units: the values of position.seat.x and
// .y replaced where they are (a string stays a string, a number a number), a missing member added after the
// last member of its object; the rest of the text untouched. Null when the text has no such record, or when
// its position or seat is not an object (the text is not the page's to restructure).
function placeSeat(source, index, x, y) {
    var record = circleRecord(scanJson(source), index);
    if (!record || record.kind !== 'object')
        return null;
    // New values are written as the record writes its own: strings, unless its first value is a number.
    var quoted = firstValueKind(record) !== 'scalar';
    var literal = function(v, asString) { return asString ? '"' + v + '"' : String(v); };
    var pair = '{"x": ' + literal(x, quoted) + ', "y": ' + literal(y, quoted) + '}';
    var edits = [];
    // A new member goes after the object's last one (or, in an empty object, after its brace).
    var insert = function(object, text) {
        var last = object.children[object.children.length - 1];
        edits.push(last ? [last.end, last.end, ', ' + text] : [object.start + 1, object.start + 1, text]);
    };
    var position = member(record, 'position');
    var seat = member(position, 'seat');
    if (!position) {
        insert(record, '"position": {"seat": ' + pair + '}');
    } else if (position.kind !== 'object') {
        return null;
    } else if (!seat) {
        insert(position, '"seat": ' + pair);
    } else if (seat.kind !== 'object') {
        return null;
    } else {
        var missing = [];
        [['x', x], ['y', y]].forEach(function(axis) {
            var old = member(seat, axis[0]);
            if (old)
                edits.push([
                    old.start, old.end,
                    literal(axis[1], old.kind === 'string' || (old.kind !== 'scalar' && quoted))
                ]);
            else
                missing.push('"' + axis[0] + '": ' + literal(axis[1], quoted));
        });
        if (missing.length)
            insert(seat, missing.join(', '));
    }
    edits.sort(function(a, b) { return b[0] - a[0]; });
    edits.forEach(function(e) { source = source.slice(0, e[0]) + e[2] + source.slice(e[1]); });
    return source;
}

var phone = $('phone');
var drag = null;

function framePixelOf(e) {
    var canvas = $('stage');
    var r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * canvas.width / r.width, (e.clientY - r.top) * canvas.height / r.height];
}

// The topmost circle of the home scene under a frame pixel (later circles are drawn over earlier ones).
function circleAt(pixel, state) {
    for (var i = state.circles.length - 1; i >= 0; --i) {
        var c = state.circles[i];
        if (Math.hypot(pixel[0] - c.at[0], pixel[1] - c.at[1]) <= c.radius)
            return i;
    }
    return -1;
}

function showGhost(pixel) {
    var canvas = $('stage');
    var perPixel = canvas.getBoundingClientRect().width / canvas.width;
    drag.ghost.style.left = (canvas.offsetLeft + pixel[0] * perPixel) + 'px';
    drag.ghost.style.top = (canvas.offsetTop + pixel[1] * perPixel) + 'px';
    drag.ghost.style.width = drag.ghost.style.height = (2 * drag.radius * perPixel) + 'px';
}

function endDrag() {
    if (!drag)
        return;
    drag.ghost.remove();
    try {
        phone.releasePointerCapture(drag.pointer);
    } catch (ignored) {
    }
    drag = null;
}

// Pointer events reach the phone frame before its canvas: while arranging they are the page's, and the
// engine never sees the touch. Elsewhere on the frame (the host's panel) they pass.
function arranging(e) { return $('arrange').checked || e.shiftKey; }

phone.addEventListener('pointerdown', function(e) {
    if (drag || e.target !== $('stage') || !arranging(e) || (e.pointerType === 'mouse' && e.button !== 0))
        return;
    e.stopPropagation();
    e.preventDefault();
    var state = engineState();
    if (!state.started || state.runningScene !== 'FamilyScene' || !page.engineViewVisible)
        return;
    if (editor.value !== page.lastSentDocument) {
        setSendStatus('arrange: the editor holds text the phone does not show yet; drag once it is sent');
        return;
    }
    var pixel = framePixelOf(e);
    var index = circleAt(pixel, state);
    if (index < 0)
        return;
    var circle = state.circles[index];
    var ghost = document.createElement('div');
    ghost.className = 'arrange-ghost';
    phone.appendChild(ghost);
    drag = {
        pointer: e.pointerId,
        index: index,
        id: circle.id,
        from: pixel,
        seat: circle.seat,
        radius: circle.radius,
        ghost: ghost,
        moved: false
    };
    phone.setPointerCapture(e.pointerId);
    showGhost(circle.seat);
}, true);

// The seat follows the pointer (the grab point keeps its place on the circle), in the editor as it goes.
function dragTo(e) {
    var pixel = framePixelOf(e);
    if (!drag.moved && pixel[0] === drag.from[0] && pixel[1] === drag.from[1])
        return;  // a press without a move changes nothing
    var seat = [drag.seat[0] + pixel[0] - drag.from[0], drag.seat[1] + pixel[1] - drag.from[1]];
    showGhost(seat);
    var point = JSON.parse(text(withStrings(
        [editor.value], function(d) { return module._family_web_document_point(d, seat[0], seat[1]); })));
    if (!point)
        return;
    var placed = placeSeat(editor.value, drag.index, Math.round(point[0]), Math.round(point[1]));
    if (placed === null) {
        setSendStatus(
            'arrange: circle ' + (drag.index + 1) + '\'s position or seat is not an object; not moved');
        return;
    }
    var scroll = [editor.scrollTop, editor.scrollLeft];
    editor.value = placed;
    editor.scrollTop = scroll[0];
    editor.scrollLeft = scroll[1];
    drag.moved = true;
    page.arranged = {index: drag.index, id: drag.id, seat: [Math.round(point[0]), Math.round(point[1])]};
    setSendStatus('arranging ' + drag.id + ': seat (' + page.arranged.seat.join(', ') + ')');
}

phone.addEventListener('pointermove', function(e) {
    if (!drag || e.pointerId !== drag.pointer)
        return;
    e.stopPropagation();
    dragTo(e);
}, true);

// Dropped where the pointer comes up (moves may have been merged on the way); a cancelled drag puts the
// seat back.
function dropped(e) {
    if (!drag || e.pointerId !== drag.pointer)
        return;
    e.stopPropagation();
    if (e.type === 'pointerup')
        dragTo(e);
    var moved = drag.moved;
    endDrag();
    if (moved && e.type === 'pointerup')
        setDocument(editor.value, false);
    else if (moved)
        setDocument(page.lastSentDocument, false);
}
phone.addEventListener('pointerup', dropped, true);
phone.addEventListener('pointercancel', dropped, true);
phone.addEventListener('lostpointercapture', dropped, true);
$('arrange').addEventListener(
    'change', function() { phone.classList.toggle('arranging', $('arrange').checked); });

// ---- Starting the home screen ----

function freshCanvas(frame) {
    var old = $('stage');
    var canvas = document.createElement('canvas');
    canvas.id = 'stage';
    old.parentNode.replaceChild(canvas, old);
    $('phone').style.aspectRatio = frame[0] + ' / ' + frame[1];
    if (module)
        module.canvas = canvas;
    return canvas;
}

// Launches on a frame of this size; the engine's seed and the editor's document follow, before any frame
// runs, as the render tool does.
function start(frame) {
    page.frameSize = frame;
    showHostPanel(false);
    showEngineView(true);
    setUserInteraction(true);
    if (!module._family_web_start(frame[0], frame[1], options.realTime ? 1 : 0)) {
        page.error = 'the home screen did not start (see the engine log)';
        $('status').textContent = page.error;
        return false;
    }
    page.error = null;
    page.sample = text(module._family_web_sample_document());
    if (options.seed !== null)
        module._family_web_seed(options.seed);
    return true;
}

// A new session: the host calls of the last one go, the editor's document and the texts box stay.
function restart(frame) {
    if (!frame)
        return;
    module._family_web_stop();
    endDrag();
    page.hostCalls = [];
    $('host-calls').innerHTML = '';
    freshCanvas(frame);
    if (start(frame)) {
        setTexts(textsBox.value, false);
        setDocument(editor.value);
    }
    updateStatus();
}

var frameName = options.frame.join('x');
if (FRAME_SIZES.indexOf(frameName) < 0) {
    var extra = document.createElement('option');
    extra.value = extra.textContent = frameName;
    $('frame-size').appendChild(extra);
}
$('frame-size').value = frameName;
freshCanvas(options.frame);

createFamilyWeb({
    canvas: $('stage'),
    print: function(line) { addLog(line, 'stdout'); },
    printErr: function(line) { addLog(line, 'stderr'); },
    onEngineLog: function(line) { addLog(line); },
    onHostCall: onHostCall,
    onFrames: onFrames,
})
    .then(
        function(instance) {
            module = instance;
            page.runtimeReadyMs = performance.now();
            if (start(options.frame)) {
                page.launchedMs = performance.now();
                var link = linked();
                setTexts(link.texts !== null ? link.texts : textsBox.value, false);
                setDocument(link.doc !== null ? link.doc : page.sample, true);
                page.firstDocumentMs = performance.now();
            }
            page.ready = true;
            updateStatus();
        },
        function(error) {
            page.error = 'the bundle did not load: ' + error;
            $('status').textContent = page.error;
        });

// ---- For tests and the console ----
window.playground = {
    // The page's state with the engine's (scene stack, circles with their seats, frames, time).
    state: function() {
        var s = JSON.parse(JSON.stringify(page));
        s.engine = engineState();
        return s;
    },
    // Runs frames now (with ?clock=manual the only way frames run).
    step: function(frames) { return module._family_web_step(frames); },
    setRealTime: function(on) {
        options.realTime = Boolean(on);
        module._family_web_set_real_time(on ? 1 : 0);
    },
    // The last frame's RGBA at these frame pixels (from the top-left): [[r, g, b, a], ...].
    pixels: function(points) {
        var data = module._family_web_read_frame();
        if (!data)
            return null;
        var width = module._family_web_frame_width();
        var height = module._family_web_frame_height();
        return points.map(function(p) {
            var x = Math.min(width - 1, Math.max(0, Math.round(p[0])));
            var y = Math.min(height - 1, Math.max(0, Math.round(p[1])));
            var at = data + (y * width + x) * 4;
            return Array.from(module.HEAPU8.subarray(at, at + 4));
        });
    },
    // The last frame: {width, height, data: RGBA8 rows from the top}, a copy.
    frame: function() {
        var data = module._family_web_read_frame();
        if (!data)
            return null;
        var width = module._family_web_frame_width();
        var height = module._family_web_frame_height();
        return {width: width, height: height, data: module.HEAPU8.slice(data, data + width * height * 4)};
    },
    // CPU time of the last frames' steps in milliseconds, [median, 99th percentile].
    frameCost: function(frames) { return JSON.parse(text(module._family_web_frame_cost(frames))); },
    setDocument: setDocument,
    setTexts: setTexts,
    sendText: sendText,
    format: formatDocument,
    setLogFilter: function(filter) {
        $('log-filter').value = filter;
        setLogFilter(filter);
    },
    // Where circle `index`'s seat is in a document text: {x: [start, end], y: [start, end]} of its values
    // (null for one that is missing), or null when the text has no such circle record.
    seatPlaces: seatPlaces,
    placeSeat: placeSeat,
    back: back,
    restart: function(width, height) {
        restart([width, height]);
    },
    encodeDocument: encodeDocument,
};
})();
