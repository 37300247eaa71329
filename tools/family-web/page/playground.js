// The playground page: the home screen's own C++ engine and home scene (family_web.js / .wasm) on the phone
// frame's canvas, with the page playing the host activity. The page sends the editor's document after each
// pause in typing, shows the findings of the same linter at their lines, sends text changes and "back",
// lists the host calls and the engine's log as they happen, and lays the host's panel for an opened circle
// over the phone frame, as the app would.
//
// Address options: ?frame=1080x1920 (also 750x1334, 720x1280), ?seed=N (reseeds rand() after launch, as the
// render tool's --seed), ?clock=manual (frames only through playground.step, for tests), #doc=<document in
// URL-safe base64> (the document to load instead of the sample).
//
// window.playground is the page's state and controls for tests and the console (see the end of the file).
(function() {
'use strict';

var FRAME_SIZES = ['750x1334', '1080x1920', '720x1280'];
var SEND_PAUSE_MS = 400;
var MAX_LOG_LINES = 5000;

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
    notSent: null,
    textsSent: 0,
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
    logBox.appendChild(row);
    while (logBox.childNodes.length > MAX_LOG_LINES) logBox.removeChild(logBox.firstChild);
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
        if (f.line > 0)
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
        where.textContent = f.line > 0 ? 'line ' + f.line + (f.column > 0 ? ':' + f.column : '') : 'document';
        item.appendChild(where);
        item.appendChild(document.createTextNode(f.message + (f.path ? ' (' + f.path + ')' : '')));
        if (f.instead) {
            var instead = document.createElement('span');
            instead.className = 'instead';
            instead.textContent = ' — ' + f.instead;
            item.appendChild(instead);
        }
        item.addEventListener('click', function() { goToLine(f.line); });
        list.appendChild(item);
    });
    var errors = page.findings.filter(function(f) { return f.severity === 'error'; }).length;
    $('findings-count').textContent = page.findings.length ?
        count(errors, 'error') + ', ' + count(page.findings.length - errors, 'warning') :
        'none';
}

function goToLine(line) {
    if (!(line > 0))
        return;
    var lines = editor.value.split('\n');
    var start = 0;
    for (var i = 0; i < line - 1 && i < lines.length; ++i) start += lines[i].length + 1;
    editor.focus();
    editor.setSelectionRange(start, start + (lines[line - 1] || '').length);
    editor.scrollTop = Math.max(0, (line - 5) * 18);
    syncScroll();
}

function lint() {
    page.findings = withStrings(
        [editor.value], function(p) { return JSON.parse(text(module._family_web_lint(p))).findings; });
    renderFindings();
    renderEditorMarks();
}

// Sends the editor's document to the home screen as the host would; a text the document reader cannot
// read at all is held back (a host would not send half-typed text), and the finding says why.
function sendDocument() {
    sendTimer = null;
    var doc = editor.value;
    lint();
    var readable = withStrings([doc], function(p) { return module._family_web_readable(p); });
    if (!readable) {
        page.notSent = doc;
        $('send-status').textContent = 'not sent: the reader cannot read it';
        return;
    }
    page.notSent = null;
    withStrings([doc], function(p) { module._family_web_send_document(p); });
    page.documentsSent += 1;
    page.lastSentDocument = doc;
    $('send-status').textContent = 'sent';
}

function setDocument(doc) {
    editor.value = doc;
    if (sendTimer !== null)
        clearTimeout(sendTimer);
    sendDocument();
}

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

// ---- Links: #doc=<URL-safe base64 of the document's UTF-8> ----

function encodeDocument(doc) {
    var bytes = new TextEncoder().encode(doc);
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000)
        binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The document of the address, or null (with a log line when the link is damaged).
function documentOfLink() {
    var m = /^#doc=(.*)$/.exec(location.hash);
    if (!m)
        return null;
    try {
        var b64 = m[1].replace(/-/g, '+').replace(/_/g, '/');
        while (b64.length % 4) b64 += '=';
        var binary = atob(b64);
        var bytes = new Uint8Array(binary.length);
        for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
        return new TextDecoder('utf-8', {fatal: true}).decode(bytes);
    } catch (e) {
        addLog(
            'playground: the link\'s #doc= is not URL-safe base64 of UTF-8 text; the sample is shown',
            'stderr');
        return null;
    }
}

$('share').addEventListener('click', function() {
    history.replaceState(null, '', '#doc=' + encodeDocument(editor.value));
    var done = function() { $('send-status').textContent = 'link copied'; };
    if (navigator.clipboard)
        navigator.clipboard.writeText(location.href).then(done, function() {});
});
window.addEventListener('hashchange', function() {
    var doc = documentOfLink();
    if (doc !== null && doc !== editor.value)
        setDocument(doc);
});

// ---- Controls ----

$('text-change').addEventListener('submit', function(e) {
    e.preventDefault();
    withStrings(
        [$('text-key').value, $('text-value').value], function(k, v) { module._family_web_send_text(k, v); });
    page.textsSent += 1;
});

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

function restart(frame) {
    if (!frame)
        return;
    module._family_web_stop();
    freshCanvas(frame);
    if (start(frame))
        setDocument(editor.value);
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
                var linked = documentOfLink();
                setDocument(linked !== null ? linked : page.sample);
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
    sendText: function(key, value) {
        $('text-key').value = key;
        $('text-value').value = value;
        $('text-send').click();
    },
    back: back,
    restart: function(width, height) {
        restart([width, height]);
    },
    encodeDocument: encodeDocument,
};
})();
