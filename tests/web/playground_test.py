#!/usr/bin/python3
"""Browser tests of the web playground: the bundle that scripts/web builds, served on localhost and opened in
headless Chromium (software WebGL through SwiftShader) driven by chromedriver. Every wait is on the page's own
state (window.playground.state()), polled, never a fixed delay.

    playground_test.py --bundle DIR --case CASE [--render FAMILY_RENDER --res REPO]

Cases:
  pixels-750x1334, pixels-1080x1920  the sample document on a seeded, stepped session against family-render's
                                     frame of the same document, seed and time
  open-and-back                      the sample settles; a tap on a circle opens it: host calls in order,
                                     the host's panel over the phone; back: the calls of the way back, the
                                     circle on its seat again
  edit                               a colour typed into the editor reaches the circle after the pause; a text
                                     change reaches the label
  lint                               a broken document shows its finding at its line and is not sent; the
                                     page says so and keeps the previous one
  doc-link                           #doc= loads the linked document; the frame-size choice restarts on
                                     1080x1920
  texts                              the texts box's changes follow every document (an edit keeps every
                                     label); its lines are linted; the share link carries it
  arrange                            a dragged circle's seat is written into the text in place and sent
  no-fly-in                          the option sends an edited document with its circles on their seats
  format                             "Format" rewrites the document as write_json does
  page-tools                         the log filter, a restart's host calls, a refused clipboard
  narrow                             a 390 px wide phone stacks editor, phone and panels; a desktop does not
  engine                             engine_web_test.html (--bundle: its build folder): the engine's web
                                     backends, checked inside the browser
  figures                            not a test: bundle size, time to the first frame, steady frame cost
                                     beside the native headless renderer's

Exit status 77 (ctest's skip) only when Chromium or chromedriver is not installed; a browser that is there
but does not start in a few attempts fails the case, with each attempt's error.
"""

import argparse
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'
CHROMIUM_FLAGS = ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                  '--window-size=1500,1000', '--disable-gpu-sandbox', '--mute-audio']
# Seconds to wait for a state the page should reach; generous, as software WebGL on a loaded machine is slow.
PATIENCE = 90
# Tries at starting the browser and its driver.
START_ATTEMPTS = 4


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---- Serving the bundle ----

class Handler(http.server.SimpleHTTPRequestHandler):
    """The bundle's files; /reference/NAME from the test's own folder of reference frames."""
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{'.wasm': 'application/wasm'})
    references = None

    def translate_path(self, path):
        if path.startswith('/reference/') and self.references:
            return os.path.join(self.references, os.path.basename(path.split('?')[0]))
        return super().translate_path(path)

    def log_message(self, *args):
        pass


def serve(directory, references):
    handler = type('BundleHandler', (Handler,), {'references': references})
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0),
                                             functools.partial(handler, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, 'http://127.0.0.1:%d/' % server.server_address[1]


# ---- The browser ----

def start_browser():
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as e:
        raise Failure('python3-selenium is missing (scripts/setup installs it): %s' % e)
    if not os.path.exists(CHROMIUM) or not os.path.exists(CHROMEDRIVER):
        print('SKIP: Chromium or chromedriver is not installed here (%s, %s)' % (CHROMIUM, CHROMEDRIVER))
        sys.exit(SKIP)
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in CHROMIUM_FLAGS:
        options.add_argument(flag)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    # On a loaded machine, with several browsers starting at once, a start sometimes fails on its own
    # (chromedriver closes the connection, the browser dies while it comes up): a few more tries, each
    # checked with a first page, before the start counts as failed.
    failures = []
    for attempt in range(START_ATTEMPTS):
        driver = None
        try:
            driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
            driver.set_script_timeout(PATIENCE)
            driver.get('about:blank')
            return driver
        except Exception as e:
            failures.append('attempt %d: %s' % (attempt + 1, (str(e).strip().splitlines() or [repr(e)])[0]))
            if driver is not None:
                try:
                    driver.quit()
                except Exception:
                    pass
            if attempt + 1 < START_ATTEMPTS:
                time.sleep(attempt + 1)  # a moment for the machine, longer each time
    raise Failure('Chromium did not start in %d attempts (%s, %s):\n  %s' %
                  (START_ATTEMPTS, CHROMIUM, CHROMEDRIVER, '\n  '.join(failures)))


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        driver.get(url)
        self.wait_for(lambda s: s['ready'] or s['error'], 'the page to load the bundle')
        state = self.state()
        check(state['error'] is None, 'the page reports: %s' % state['error'])

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def state(self):
        return self.js('return window.playground ? window.playground.state() : '
                       '{ready: false, error: null, booting: true}')

    def wait_for(self, predicate, what, timeout=PATIENCE):
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            last = self.state()
            if not last.get('booting'):
                try:
                    if predicate(last):
                        return last
                except (KeyError, IndexError, TypeError):
                    pass
            time.sleep(0.05)
        summary = json.dumps({k: last.get(k) for k in ('error', 'hostCalls', 'hostPanel', 'engine')}
                             if last else None)[:3000]
        raise Failure('timed out after %d s waiting for %s; the page state: %s' % (timeout, what, summary))

    def settled(self, count=None):
        def ready(s):
            circles = s['engine']['circles']
            return (s['engine']['runningScene'] == 'FamilyScene' and circles and
                    (count is None or len(circles) == count) and all(c['settled'] for c in circles))
        return self.wait_for(ready, 'the circles to settle on their seats')

    def pixels(self, points):
        return self.js('return playground.pixels(arguments[0])', [list(p) for p in points])

    def log_text(self):
        return self.js('return document.getElementById("log").innerText')

    # A tap (pointer down and up) at a frame pixel of the engine's canvas, as a mouse would make it.
    def tap_frame_pixel(self, x, y):
        from selenium.webdriver.common.action_chains import ActionChains
        canvas = self.driver.find_element('id', 'stage')
        box = self.js('var c = document.getElementById("stage"), r = c.getBoundingClientRect();'
                      'return [r.width, r.height, c.width, c.height];')
        dx = x * box[0] / box[2] - box[0] / 2
        dy = y * box[1] / box[3] - box[1] / 2
        ActionChains(self.driver).move_to_element_with_offset(canvas, dx, dy).click().perform()



def browser_errors(driver):
    try:
        return [e['message'] for e in driver.get_log('browser')
                if e['level'] == 'SEVERE' and 'favicon' not in e['message']]
    except Exception:
        return []


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


# ---- Cases ----

SEED = 7


# The sample's first circle shows a label once a text change keyed for it arrives.
TEXT_KEY = '${Orvane}'
TEXT_VALUE = '新 3'
TEXT_AT = 3.5
# What the page's texts box sends for it after every document, as the page starts.
BOX_VALUE = '新 5'


def native_frame(render, res, frame, seconds, workdir):
    """family-render's frame of the sample document at this time, seeded like the page and with the text
    change at TEXT_AT, as workdir/reference.png; returns the sample document the native app printed."""
    script = os.path.join(workdir, 'snapshot.script')
    with open(script, 'w', encoding='utf-8') as f:
        f.write('0 text FamilyScene %s %s\n' % (TEXT_KEY, BOX_VALUE))  # the page's texts box, as it starts
        f.write('%g text FamilyScene %s %s\n' % (TEXT_AT, TEXT_KEY, TEXT_VALUE))
        f.write('%g snapshot reference\n' % seconds)
    # The sample document as the app prints it at launch: the tool writes it, then plays it.
    subprocess.run([render, '--res', res, '--frame', '%dx%d' % frame, '--seconds', '0', '--out', workdir],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sample = os.path.join(workdir, 'sample-document.json')
    # Drawn directly, as the page draws (tools/family-web: pictures made at other frames would be resampled).
    subprocess.run([render, '--res', res, '--frame', '%dx%d' % frame, '--document', sample, '--direct',
                    '--seed', str(SEED), '--script', script, '--seconds', '%g' % (seconds + 0.1),
                    '--out', workdir],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(sample, encoding='utf-8') as f:
        return f.read()


# The reference PNG decoded by the browser, compared with the page's last frame: the pixels at the given
# points from both, and over the whole frame how many pixels differ by more than 2 and 16 levels in some
# channel.
COMPARE_SCRIPT = '''
var points = arguments[0], url = arguments[1], done = arguments[arguments.length - 1];
var image = new Image();
image.onerror = function() { done({error: 'the reference frame does not load'}); };
image.onload = function() {
  var canvas = document.createElement('canvas');
  canvas.width = image.width;
  canvas.height = image.height;
  var context = canvas.getContext('2d', {willReadFrequently: true});
  context.drawImage(image, 0, 0);
  var native = context.getImageData(0, 0, image.width, image.height).data;
  var frame = playground.frame();
  if (!frame) { done({error: 'the page has no frame'}); return; }
  if (frame.width !== image.width || frame.height !== image.height) {
    done({error: 'the page frame is ' + frame.width + 'x' + frame.height}); return;
  }
  var web = frame.data, pixels = frame.width * frame.height, over2 = 0, over16 = 0;
  for (var i = 0; i < pixels; ++i) {
    var d = 0;
    for (var c = 0; c < 4; ++c) d = Math.max(d, Math.abs(web[i * 4 + c] - native[i * 4 + c]));
    if (d > 2) ++over2;
    if (d > 16) ++over16;
  }
  var at = function(p) {
    var i = (Math.round(p[1]) * image.width + Math.round(p[0])) * 4;
    return [native[i], native[i + 1], native[i + 2], native[i + 3]];
  };
  done({size: [image.width, image.height], pixels: pixels, over2: over2, over16: over16,
        native: points.map(at), web: playground.pixels(points)});
};
image.src = url;
'''


def case_pixels(args, driver, url, frame):
    # The render tool sends the document before its first frame, a change at time T before the frame of T, and
    # snapshots T after the frame of T; the page, launched with the same seed on the stepped clock, sends its
    # document before any frame too and is stepped to the same frames.
    seconds = 4.0
    frames = int(round(seconds * 60)) + 1
    text_frame = int(round(TEXT_AT * 60))
    native_sample = native_frame(args.render, args.res, frame, seconds, args.references)
    page = Page(driver, url + 'index.html?clock=manual&seed=%d&frame=%dx%d' % (SEED, frame[0], frame[1]))
    state = page.state()
    check(state['sample'] == native_sample, 'the web build prints the same sample document as the native one')
    check(state['documentsSent'] == 1 and state['engine']['frames'] == 0,
          'the document goes before the first frame (sent %d, frames %d)' %
          (state['documentsSent'], state['engine']['frames']))
    page.js('playground.step(arguments[0])', text_frame)
    page.js('playground.sendText(arguments[0], arguments[1])', TEXT_KEY, TEXT_VALUE)
    page.js('playground.step(arguments[0])', frames - text_frame)
    state = page.settled(6)
    check(abs(state['engine']['seconds'] - frames / 60.0) < 1e-3,
          'stepped to %.3f s' % state['engine']['seconds'])
    seats = [c['seat'] for c in state['engine']['circles']]
    result = driver.execute_async_script(COMPARE_SCRIPT, seats, 'reference/reference.png')
    check('error' not in result, result.get('error', ''))
    check(result['size'] == list(frame), 'the reference frame is %s' % result['size'])
    print('frame %dx%d at %.2f s: %d of %d pixels differ by more than 2 levels, %d by more than 16' %
          (frame[0], frame[1], seconds, result['over2'], result['pixels'], result['over16']))
    for circle, web, native in zip(state['engine']['circles'], result['web'], result['native']):
        print('  seat of %-9s web %s native %s' % (circle['id'], web, native))
        check(close(web, native, 3), 'at the seat of %s the page shows %s, the native renderer %s' %
              (circle['id'], web, native))
    # The label's text is drawn by the browser's fonts, not Pango: it differs at its glyphs, little else.
    check(result['over16'] <= result['pixels'] * 0.005,
          '%d pixels differ by more than 16 levels' % result['over16'])


def open_and_back(args, driver, url):
    page = Page(driver, url + 'index.html')
    state = page.settled(6)
    circle = state['engine']['circles'][0]
    before = page.pixels([circle['seat']])[0]
    calls_before = len(state['hostCalls'])

    page.tap_frame_pixel(*circle['seat'])
    state = page.wait_for(lambda s: not s['engineViewVisible'], 'the engine view to be hidden after the tap')
    opened = [c['text'] for c in state['hostCalls'][calls_before:]]
    expected_open = ['disableUserInteract()',
                     'insertViewIntoStageView("FocusScene", %s, %s)' % (json.dumps(circle['id']),
                                                                        json.dumps(circle['url'])),
                     'setStageViewVisible(false)']
    check(opened == expected_open, 'host calls on opening: %s, expected %s' % (opened, expected_open))
    check(state['hostPanel'] == {'shown': True, 'id': circle['id'], 'url': circle['url']},
          'host panel: %s' % state['hostPanel'])
    check(state['engine']['runningScene'] == 'FocusScene', 'running: %s' % state['engine']['runningScene'])
    shown = page.js('var p = document.getElementById("host-panel"), r = p.getBoundingClientRect(),'
                    ' s = document.getElementById("stage").getBoundingClientRect();'
                    'return {hidden: p.hidden, id: document.getElementById("host-panel-id").textContent,'
                    ' url: document.getElementById("host-panel-url").textContent,'
                    ' covers: r.left <= s.left && r.top <= s.top &&'
                    '         r.right >= s.right && r.bottom >= s.bottom,'
                    ' canvas: getComputedStyle(document.getElementById("stage")).visibility};')
    check(not shown['hidden'] and shown['id'] == circle['id'] and shown['url'] == circle['url'] and
          shown['covers'],
          'the host panel over the phone frame: %s' % shown)
    check(shown['canvas'] == 'hidden', 'the engine canvas is %s while the host view is up' % shown['canvas'])

    # The Back button, then a second back at once: the page, as a careful host, sends one per opened circle
    # (a second would pop the home scene and end the engine).
    driver.find_element('id', 'back').click()
    page.js('playground.back()')
    state = page.wait_for(lambda s: len(s['hostCalls']) >= calls_before + 6, 'the host calls of the way back')
    back = [c['text'] for c in state['hostCalls'][calls_before + 3:]]
    expected_back = ['setStageViewVisible(true)',
                     'removeViewFromStageView("FocusScene", %s, %s)' % (json.dumps(circle['id']),
                                                                        json.dumps(circle['url'])),
                     'enableUserInteract()']
    check(back == expected_back, 'host calls on the way back: %s, expected %s' % (back, expected_back))
    check(not state['hostPanel']['shown'], 'the host panel is gone')
    engine = state['engine']
    check(engine['scenes'] == ['FamilyScene'] and engine['running'] and state['backsSent'] == 1,
          'one back, the home scene running: scenes %s, %d backs' % (engine['scenes'], state['backsSent']))
    check('notify_stage_backFromFocusScene()' in page.log_text(), 'the log shows the back notification')
    state = page.settled(6)
    # The opened circle was raised above the others, so it is found by its id, not its place.
    returned = next(c for c in state['engine']['circles'] if c['id'] == circle['id'])
    check(returned['seat'] == circle['seat'], 'the circle keeps its seat: %s' % returned)
    after = page.pixels([returned['seat']])[0]
    check(close(before, after, 3),
          'the circle is back at its seat: %s there before, %s after' % (before, after))


def edit(args, driver, url):
    page = Page(driver, url + 'index.html' + link_to(texts=''))  # no labels until the text change below
    state = page.settled(6)
    sent = state['documentsSent']
    # Types over the first circle's red component (82 -> 200) where a designer would.
    editor = driver.find_element('id', 'editor')
    start = page.js('var e = document.getElementById("editor"); var i = e.value.indexOf(\'"r": "82"\') + 6;'
                    'e.focus(); e.setSelectionRange(i, i + 2); return i;')
    check(start > 5, 'the sample document holds the first circle\'s colour')
    editor.send_keys('200')
    state = page.wait_for(lambda s: s['documentsSent'] > sent,
                          'the edited document to be sent after the pause')
    check('"r": "200"' in state['lastSentDocument'], 'the sent document holds the edit')
    state = page.settled(6)
    seat = state['engine']['circles'][0]['seat']
    colour = page.pixels([seat])[0]
    check(close(colour, [200, 215, 224, 255], 3), 'the first circle is now %s at its seat' % colour)

    # The label keyed ${Orvane} sits above the first circle's centre; a text change draws it.
    circle = state['engine']['circles'][0]
    area = [(circle['at'][0] + dx, circle['at'][1] + dy)
            for dx in range(-40, 41, 4) for dy in range(-70, -20, 4)]
    page.js('playground.setRealTime(false)')
    before = page.pixels(area)
    page.js('playground.sendText("${Orvane}", "新 5")')
    page.wait_for(lambda s: s['textsSent'] == 1, 'the text change to be sent')
    page.js('playground.step(5)')
    after = page.pixels(area)
    changed = sum(1 for a, b in zip(before, after) if not close(a, b, 16))
    logged = 'notify_stage_setTextChanged(scene = "FamilyScene", name = "${Orvane}", text="新 5")'
    check(logged in page.log_text(), 'the log shows the text change')
    check(changed >= 10,
          'the label is drawn: %d of %d points above the circle changed' % (changed, len(area)))


def lint(args, driver, url):
    page = Page(driver, url + 'index.html')
    state = page.settled(6)
    sent = state['documentsSent']
    doc = state['lastSentDocument']
    shown_before = [c['id'] for c in state['engine']['circles']]
    lines = doc.split('\n')
    broken_line = next(i for i, l in enumerate(lines) if '"g": "215"' in l) + 1
    # A missing comma: the reader stops at this line.
    broken = '\n'.join(l.replace('"g": "215",', '"g": "215"') if i == broken_line - 1 else l
                       for i, l in enumerate(lines))
    page.js('playground.setDocument(arguments[0])', broken)
    state = page.wait_for(lambda s: s['findings'], 'a finding for the broken document')
    lines_found = sorted({f['line'] for f in state['findings']})
    check(broken_line + 1 in lines_found or broken_line in lines_found,
          'a finding at line %d (or the next, where the reader stops): %s' % (broken_line, state['findings']))
    line = broken_line if broken_line in lines_found else broken_line + 1
    shown = page.js('var g = document.querySelector("#gutter [data-line=\'" + arguments[0] + "\']");'
                    'var m = document.querySelector("#marks .mark[data-line=\'" + arguments[0] + "\']");'
                    'return {gutter: g ? g.className : null, mark: m ? m.textContent : null,'
                    ' list: document.getElementById("findings").innerText};', line)
    check(shown['gutter'] == 'error', 'the gutter marks line %d: %s' % (line, shown))
    check(shown['mark'] and state['findings'][0]['message'] in shown['mark'],
          'the finding is written at its line: %s' % shown)
    check(('line %d' % line) in shown['list'], 'the findings list names the line: %s' % shown['list'])
    check(state['documentsSent'] == sent and state['notSent'] == broken, 'the broken document is not sent')
    said = 'the page did not send it: the previous document stays on the phone'
    check(all(f['instead'] == said for f in state['findings'] if f['code'] == 'syntax') and
          said in shown['list'], 'the finding says what the page did: %s' % shown['list'])
    check(state['sendStatus'] == 'not sent: the reader cannot read it; the phone keeps the previous document',
          'the status says so too: %s' % state['sendStatus'])
    kept = [c['id'] for c in page.settled(6)['engine']['circles']]
    check(kept == shown_before, 'the previous circles stay on the phone: %s' % kept)

    # A value the program cannot use: the linter's finding at its line, and the document is still sent (the
    # home screen shows what it makes of it, as on the phone).
    bad_line = next(i for i, l in enumerate(lines) if '"width": "190"' in l) + 1
    bad = '\n'.join(l.replace('"190"', '"19O"') if i == bad_line - 1 else l for i, l in enumerate(lines))
    page.js('playground.setDocument(arguments[0])', bad)
    state = page.wait_for(lambda s: s['documentsSent'] == sent + 1,
                          'the document with a bad value to be sent')
    found = [f for f in state['findings'] if f['line'] == bad_line]
    check(found and found[0]['code'] == 'bad-value' and found[0]['severity'] == 'warning',
          'the linter names line %d: %s' % (bad_line, state['findings']))
    shown = page.js('var g = document.querySelector("#gutter [data-line=\'" + arguments[0] + "\']");'
                    'var m = document.querySelector("#marks .mark[data-line=\'" + arguments[0] + "\']");'
                    'return {gutter: g ? g.className : null, mark: m ? m.textContent : null};', bad_line)
    check(shown['gutter'] == 'warning' and found[0]['message'] in (shown['mark'] or ''),
          'the warning is shown at line %d: %s' % (bad_line, shown))

    page.js('playground.setDocument(arguments[0])', doc)
    state = page.wait_for(lambda s: not s['findings'] and s['documentsSent'] == sent + 2,
                          'the mended document to be sent without findings')


TWO_CIRCLES = '''{
  "canvas": {"size": {"width": "750", "height": "1334"}},
  "circles": {
    "circle": {"background": {"color": {"r": "40", "g": "160", "b": "90", "a": "255"}},
               "position": {"seat": {"x": "250", "y": "400"}}, "size": {"width": "200", "height": "200"},
               "config": {"with": {"id": "Linked-一", "url": "https://example.invalid/one"}}},
    "circle": {"background": {"color": {"r": "30", "g": "60", "b": "200", "a": "255"}},
               "position": {"seat": {"x": "500", "y": "900"}}, "size": {"width": "160", "height": "160"},
               "config": {"with": {"id": "Linked-二", "url": "https://example.invalid/two"}}}
  }
}'''


def doc_link(args, driver, url):
    import base64
    link = base64.urlsafe_b64encode(TWO_CIRCLES.encode('utf-8')).decode('ascii').rstrip('=')
    page = Page(driver, url + 'index.html#doc=' + link)
    state = page.settled(2)
    check(state['lastSentDocument'] == TWO_CIRCLES, 'the linked document is the one sent')
    check(page.js('return document.getElementById("editor").value') == TWO_CIRCLES, 'the editor shows it')
    check([c['id'] for c in state['engine']['circles']] == ['Linked-一', 'Linked-二'],
          'circles: %s' % [c['id'] for c in state['engine']['circles']])
    colour = page.pixels([state['engine']['circles'][1]['seat']])[0]
    check(close(colour, [30, 60, 200, 255], 3), 'the second circle is %s at its seat' % colour)
    check(page.js('return playground.encodeDocument(arguments[0])', TWO_CIRCLES) == link,
          'the page makes the same link for the same document')

    # The frame-size choice: a new session on a 1080x1920 frame with the same document.
    from selenium.webdriver.support.ui import Select
    Select(driver.find_element('id', 'frame-size')).select_by_value('1080x1920')
    state = page.wait_for(lambda s: s['engine']['frameSize'] == [1080, 1920], 'the 1080x1920 session')
    state = page.settled(2)
    size = page.js('var c = document.getElementById("stage"); return [c.width, c.height];')
    check(size == [1080, 1920], 'the canvas is %s' % size)
    colour = page.pixels([state['engine']['circles'][0]['seat']])[0]
    check(close(colour, [40, 160, 90, 255], 3), 'the first circle is %s at its seat on 1080x1920' % colour)


def link_to(doc=None, texts=None):
    """The page's #doc=...&texts=... for these texts (either left out when None)."""
    import base64
    encode = lambda t: base64.urlsafe_b64encode(t.encode('utf-8')).decode('ascii').rstrip('=')
    parts = []
    if doc is not None:
        parts.append('doc=' + encode(doc))
    if texts is not None:
        parts.append('texts=' + encode(texts))
    return '#' + '&'.join(parts)


# Two circles, each with a label on a red capsule at its centre, keyed ${one} and ${two}.
TWO_LABELS = '''{
  "canvas": {"size": {"width": "750", "height": "1334"}},
  "circles": {
    "circle": {"background": {"color": {"r": "40", "g": "160", "b": "90", "a": "255"}},
               "position": {"seat": {"x": "250", "y": "400"}}, "size": {"width": "200", "height": "200"},
               "config": {"with": {"id": "one", "url": "https://example.invalid/one"}},
               "attachments": {"text": {"name": "${one}", "font": {"size": "40"},
                   "background": {"visible": "1", "color": {"r": "255", "g": "0", "b": "0", "a": "255"}}}}},
    "circle": {"background": {"color": {"r": "30", "g": "60", "b": "200", "a": "255"}},
               "position": {"seat": {"x": "500", "y": "900"}}, "size": {"width": "200", "height": "200"},
               "config": {"with": {"id": "two", "url": "https://example.invalid/two"}},
               "attachments": {"text": {"name": "${two}", "font": {"size": "40"},
                   "background": {"visible": "1", "color": {"r": "255", "g": "0", "b": "0", "a": "255"}}}}}
  }
}'''
TWO_TEXTS = '${one}=一\n${two}=二'
# Frames after which every circle has flown in (at most 59/60 s of delay, then 2 s).
FLOWN_IN = 200


def labels_drawn(page, state):
    """For each circle, whether its red label capsule is drawn around its centre."""
    drawn = []
    for circle in state['engine']['circles']:
        area = [(circle['at'][0] + dx, circle['at'][1] + dy) for dx in range(-45, 46, 3)
                for dy in range(-30, 31, 3)]
        red = sum(1 for p in page.pixels(area) if p[0] > 200 and p[1] < 60 and p[2] < 60)
        drawn.append(red >= 20)
    return drawn


def texts(args, driver, url):
    """The texts box: its changes follow every document the page sends, so an edit keeps every label; its
    lines are linted; the share link carries it."""
    page = Page(driver, url + 'index.html?clock=manual' + link_to(TWO_LABELS, TWO_TEXTS))
    check(page.js('return document.getElementById("texts").value') == TWO_TEXTS,
          'the texts box holds the linked texts')
    page.js('playground.step(arguments[0])', FLOWN_IN)
    state = page.settled(2)
    check(labels_drawn(page, state) == [True, True], 'both labels are drawn: %s' % labels_drawn(page, state))
    check(state['engine']['textChangesSent'] == 2, 'two text changes after the document: %d' %
          state['engine']['textChangesSent'])

    # An edit sends the document again; both labels come back, not only the last change sent.
    edited = TWO_LABELS.replace('"r": "40"', '"r": "90"')
    page.js('playground.setDocument(arguments[0])', edited)
    page.js('playground.step(arguments[0])', FLOWN_IN)
    state = page.settled(2)
    check(state['lastSentDocument'] == edited, 'the edit is sent')
    check(labels_drawn(page, state) == [True, True],
          'after the edit both labels are drawn: %s' % labels_drawn(page, state))
    check(state['engine']['textChangesSent'] == 4, 'the texts went again after the edited document: %d' %
          state['engine']['textChangesSent'])

    # The box's own lines are linted: a line without '=' and a key no attachment has, at their lines.
    page.js('playground.setTexts(arguments[0], true)', TWO_TEXTS + '\nno equals sign\n${three}=三')
    state = page.state()
    about_texts = sorted((f['line'], f['code']) for f in state['findings'] if f['file'] == 'the texts box')
    check(about_texts == [(3, 'texts-line'), (4, 'text-key-unmatched')],
          'findings about the texts box: %s' % state['findings'])
    listed = page.js('return document.getElementById("findings").innerText')
    check('texts line 3' in listed and 'texts line 4' in listed,
          'the list names the texts lines: %s' % listed)
    check(not page.js('return document.querySelector("#gutter .error, #gutter .warning")'),
          'the editor\'s gutter marks none of the texts box\'s lines')
    page.js('playground.step(5)')
    check(page.state()['engine']['textChangesSent'] == 7, 'an edit of the box sends its three changes')

    # The share link carries the texts box; opening it restores both.
    page.js('navigator.clipboard.writeText = function() { return Promise.resolve(); };'
            'document.getElementById("share").click();')
    shared = page.wait_for(lambda s: s['share']['copied'], 'the link to be copied')['share']['link']
    driver.get('about:blank')
    page = Page(driver, shared)
    state = page.state()
    check(page.js('return document.getElementById("texts").value') ==
          TWO_TEXTS + '\nno equals sign\n${three}=三', 'the shared link restores the texts box')
    check(state['lastSentDocument'] == edited, 'and the document')


# A circle with a whole seat, and one whose seat lacks y (so it sits at the corner, and the linter says so).
ARRANGE = TWO_CIRCLES.replace('{"x": "500", "y": "900"}', '{"x": "500"}')

# placeSeat(text, circle, x, y) on small documents: what the drag writes, where. None: the page leaves the
# text alone.
PLACE_SEAT = [
    ('{"circles": {"circle": {"position": {"seat": {"x": "1", "y": "2"}}}}}', 0,
     '{"circles": {"circle": {"position": {"seat": {"x": "5", "y": "6"}}}}}'),
    ('{"circles": {"circle": {"position": {"seat": {"y": 2, "x": 1}}}}}', 0,
     '{"circles": {"circle": {"position": {"seat": {"y": 6, "x": 5}}}}}'),
    ('{"circles": {"circle": {"position": {"born": {"x": "1", "y": "2"}}}}}', 0,
     '{"circles": {"circle": {"position": {"born": {"x": "1", "y": "2"}, "seat": {"x": "5", "y": "6"}}}}}'),
    ('{"circles": {"circle": {"size": {"width": 9, "height": 9}}}}', 0,
     '{"circles": {"circle": {"size": {"width": 9, "height": 9}, "position": {"seat": {"x": 5, "y": 6}}}}}'),
    ('{"circles": {"circle": {}}}', 0,
     '{"circles": {"circle": {"position": {"seat": {"x": "5", "y": "6"}}}}}'),
    ('{"circles": {"circle": {"position": {"seat": {"x": "1"}, "seat": {"x": "3", "y": "4"}}}}}', 0,
     '{"circles": {"circle": {"position": {"seat": {"x": "5", "y": "6"}, "seat": {"x": "3", "y": "4"}}}}}'),
    ('{"circles": {"circle": {"position": {"seat": {"x": "1", "y": "2"}}},\n  "other": 1,\n'
     '  "circle": {"position": {"seat": {"x": "3", "y": "4"}}}}}', 1,
     '{"circles": {"circle": {"position": {"seat": {"x": "1", "y": "2"}}},\n  "other": 1,\n'
     '  "circle": {"position": {"seat": {"x": "5", "y": "6"}}}}}'),
    ('\ufeff{\r\n "circles" : { "circle" : { "position" : { "seat" : { "x" : "1" ,\r\n "y" : "2" } } } }'
     '\r\n}', 0,
     '\ufeff{\r\n "circles" : { "circle" : { "position" : { "seat" : { "x" : "5" ,\r\n "y" : "6" } } } }'
     '\r\n}'),
    ('{"circles": {"circle": {"position": "top"}}}', 0, None),
    ('{"circles": {"circle": {"position": {"seat": [1, 2]}}}}', 0, None),
    ('{"circles": {"circle": {}}}', 1, None),
    ('{"circles": [{"position": {}}]}', 0, None),
    ('{"circles": {"circle": {"position": {"seat": {"x": "1", "y": "2"}}}}', 0, None),
]


def drag(page, at, by, shift=False):
    """A mouse drag on the engine's canvas from frame pixel `at` by about `by` frame pixels, in four steps of
    whole CSS pixels (as the driver moves); returns the frame pixels it moved by."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    canvas = page.driver.find_element('id', 'stage')
    box = page.js('var c = document.getElementById("stage"), r = c.getBoundingClientRect();'
                  'return [r.width, r.height, c.width, c.height];')
    css = box[0] / box[2]
    chain = ActionChains(page.driver)
    if shift:
        chain.key_down(Keys.SHIFT)
    chain.move_to_element_with_offset(canvas, at[0] * css - box[0] / 2, at[1] * css - box[1] / 2)
    chain.click_and_hold()
    step = [int(round(d * css / 4)) for d in by]
    for _ in range(4):
        chain.move_by_offset(*step)
    chain.release()
    if shift:
        chain.key_up(Keys.SHIFT)
    chain.perform()
    return [4 * d / css for d in step]


def arrange(args, driver, url):
    """A circle dragged on the phone frame (arrange mode, or Shift held) gets its seat written into the text
    in place; the document is linted and sent with the circles on their seats; no touch reaches the engine."""
    page = Page(driver, url + 'index.html?clock=manual' + link_to(ARRANGE, ''))
    for text, index, expected in PLACE_SEAT:
        placed = page.js('return playground.placeSeat(arguments[0], arguments[1], 5, 6)', text, index)
        check(placed == expected, 'placeSeat(%r, %d): %r, expected %r' % (text, index, placed, expected))

    page.js('playground.step(arguments[0])', FLOWN_IN)
    state = page.settled(2)
    check([f['code'] for f in state['findings']] == ['incomplete'], 'findings: %s' % state['findings'])
    calls = len(state['hostCalls'])
    whole, corner = state['engine']['circles']

    # Arrange mode: the corner circle (only a quarter of it on the frame) to the middle of the frame. Its x
    # is replaced, its y added after it; the linter's finding goes.
    page.driver.find_element('id', 'arrange').click()
    grab = (corner['at'][0] + corner['radius'] / 2, corner['at'][1] - corner['radius'] / 2)
    by = drag(page, grab, (300, -600))
    state = page.wait_for(lambda s: s['documentsSent'] == 2, 'the arranged document to be sent')
    m = re.search(r'"position": \{"seat": \{"x": "(-?\d+)", "y": "(-?\d+)"\}\}, "size": \{"width": "160"',
                  state['lastSentDocument'])
    check(m, 'the corner circle\'s seat is written in place: %s' % state['lastSentDocument'])
    check(state['lastSentDocument'] == ARRANGE.replace('{"x": "500"}', '{"x": "%s", "y": "%s"}' % m.groups()),
          'the rest of the text is untouched')
    check(page.js('return document.getElementById("editor").value') == state['lastSentDocument'],
          'the editor shows the arranged text')
    check(state['findings'] == [], 'the arranged document is linted: %s' % state['findings'])
    check(not state['lastSentFlyIn'], 'an arranged document is sent without the fly-in')
    page.js('playground.step(3)')
    state = page.settled(2)
    moved = state['engine']['circles'][1]
    expected = (corner['seat'][0] + by[0], corner['seat'][1] + by[1])
    check(close(moved['seat'], expected, 1.5), 'the corner circle now rests at %s, dragged to %s' %
          (moved['seat'], expected))

    # Shift held, arrange mode off: the whole circle by a little; both its values replaced.
    page.driver.find_element('id', 'arrange').click()
    doc = state['lastSentDocument']
    by = drag(page, whole['seat'], (-120, 90), shift=True)
    state = page.wait_for(lambda s: s['documentsSent'] == 3, 'the Shift-dragged document to be sent')
    x, y = state['arranged']['seat']
    check(state['arranged']['id'] == whole['id'] and
          state['lastSentDocument'] ==
          doc.replace('{"x": "250", "y": "400"}', '{"x": "%d", "y": "%d"}' % (x, y)),
          'the whole circle\'s seat is replaced in place: %s' % state['arranged'])
    page.js('playground.step(3)')
    state = page.settled(2)
    rests = state['engine']['circles'][0]['seat']
    check(close(rests, (whole['seat'][0] + by[0], whole['seat'][1] + by[1]), 1.5),
          'the whole circle rests at %s (written %s, from %s)' % (rests, state['arranged'], whole))

    # No touch reached the engine: only the two loads' calls were made.
    made = [c['text'] for c in state['hostCalls'][calls:]]
    check(made == ['disableUserInteract()', 'enableUserInteract()'] * 2,
          'host calls while arranging: %s' % made)


def no_fly_in(args, driver, url):
    """The option sends an edited document with its circles already on their seats; without it they fly in."""
    page = Page(driver, url + 'index.html?clock=manual')
    check('the app itself always flies the circles in' in page.js('return document.body.innerText'),
          'the page says the app flies circles in')
    page.js('playground.step(arguments[0])', FLOWN_IN)
    state = page.settled(6)
    sample = state['lastSentDocument']
    edited = sample.replace('"r": "82"', '"r": "200"')
    for option, document in ((True, edited), (False, sample)):
        if page.js('return document.getElementById("no-fly-in").checked') != option:
            page.driver.find_element('id', 'no-fly-in').click()
        page.js('playground.setDocument(arguments[0])', document)
        page.js('playground.step(3)')
        state = page.state()
        circles = state['engine']['circles']
        check(len(circles) == 6 and state['lastSentFlyIn'] != option, 'sent with fly-in %s' % (not option))
        settled = [c['settled'] for c in circles]
        check(settled == [option] * 6, 'without the fly-in %s, three frames on the circles settled: %s' %
              (option, settled))
        if option:
            colour = page.pixels([circles[0]['seat']])[0]
            check(close(colour, [200, 215, 224, 255], 3), 'the edited circle is %s at its seat' % colour)
            page.js('playground.step(arguments[0])', FLOWN_IN)
            check(all(c['settled'] for c in page.state()['engine']['circles']),
                  'they float about their seats afterwards')


# "Format": what Boost's write_json makes of a document (every value a string, four-space indents, UTF-8
# kept, '/' escaped, repeated names kept in order).
FORMAT = [
    ('{"a": 1, "b": [true, null], "c": {}, "d": "新/\\"x\\"\\t", "a": "again"}',
     '{\n    "a": "1",\n    "b": [\n        "true",\n        "null"\n    ],\n    "c": "",\n'
     '    "d": "新\\/\\"x\\"\\t",\n    "a": "again"\n}\n'),
    ('\ufeff  {"circles": {"circle": {"position": {"seat": {"x": 1.50}}}}}  ',
     '{\n    "circles": {\n        "circle": {\n            "position": {\n                "seat": {\n'
     '                    "x": "1.50"\n                }\n            }\n        }\n    }\n}\n'),
]


def format_case(args, driver, url):
    page = Page(driver, url + 'index.html?clock=manual')
    sample = page.state()['sample']
    # The sample, as the app wrote it, squeezed onto one line: formatting gives the app's text back.
    squeezed = re.sub(r'\n *', '', sample)
    cases = FORMAT + [(squeezed, sample)]
    for text, expected in cases:
        page.js('playground.setDocument(arguments[0]); playground.format();', text)
        state = page.state()
        shown = page.js('return document.getElementById("editor").value')
        check(shown == expected and state['lastSentDocument'] == expected and state['formatError'] is None,
              'Format of %r gives %r, expected %r' % (text[:80], shown[:300], expected[:300]))
    # A text the reader refuses is left as it is, and the page says why.
    broken = '{"a": 1,\n "b": }'
    page.js('playground.setDocument(arguments[0]); playground.format();', broken)
    state = page.state()
    check(page.js('return document.getElementById("editor").value') == broken, 'a broken text is kept')
    check(state['formatError'] and state['formatError'].startswith('line 2: ') and
          state['sendStatus'] == 'not formatted: ' + state['formatError'],
          'the status says why: %s / %s' % (state['formatError'], state['sendStatus']))


def page_tools(args, driver, url):
    """The log filter, the host calls of a restart, and the share link where the clipboard is refused."""
    page = Page(driver, url + 'index.html?clock=manual')
    page.js('playground.step(arguments[0])', FLOWN_IN)
    page.settled(6)

    # Filter: only lines with the text show (any case); lines that come later are filtered too.
    rows = 'return Array.from(document.querySelectorAll("#log > div")).map(function(r) {' \
           ' return [r.hidden, r.textContent]; });'
    page.driver.find_element('id', 'log-filter').send_keys('SUBJECT_TEXT_changed')
    page.js('playground.sendText("${Orvane}", "x"); playground.step(5);')
    shown = [t for hidden, t in page.js(rows) if not hidden]
    hidden = [t for hidden, t in page.js(rows) if hidden]
    check(shown and all('subject_text_changed' in t for t in shown) and hidden and
          not any('subject_text_changed' in t for t in hidden),
          'the filter shows %d lines, hides %d' % (len(shown), len(hidden)))
    check(any('"x")' in t for t in shown), 'a line that came after the filter is filtered too')
    check(page.js('return document.getElementById("log-count").textContent') ==
          '%d of %d lines' % (len(shown), len(shown) + len(hidden)), 'the count of lines shown')
    page.js('playground.setLogFilter("")')
    check(not any(hidden for hidden, _ in page.js(rows)), 'an empty filter shows every line')

    # A restart starts the host-call list afresh: five frames in, every call listed is of those frames.
    page.js('playground.setDocument(playground.state().lastSentDocument); playground.step(5);')
    check(len(page.state()['hostCalls']) == 4, 'two loads, four host calls')
    page.js('playground.restart(750, 1334); playground.step(5);')
    state = page.state()
    listed = page.js('return Array.from(document.querySelectorAll("#host-calls li")).map('
                     'function(li) { return li.textContent; });')
    calls = [(c['seconds'], c['text']) for c in state['hostCalls']]
    check(calls and all(seconds < 5 / 60.0 for seconds, _ in calls) and
          listed == ['%.3f s%s' % c for c in calls],
          'after the restart only its own calls: %s, listed %s' % (calls, listed))

    # Share link: the clipboard refused, missing, or willing.
    clipboards = [
        ('refused', 'navigator.clipboard.writeText = function() {'
                    ' return Promise.reject(new DOMException("Write permission denied.",'
                    ' "NotAllowedError")); };',
         False),
        ('missing', 'Object.defineProperty(navigator, "clipboard", {value: undefined, configurable: true});',
         False),
        ('willing', 'Object.defineProperty(navigator, "clipboard", {value: {writeText: function() {'
                    ' return Promise.resolve(); }}, configurable: true});', True),
    ]
    for name, stub, copies in clipboards:
        page.js(stub + 'document.getElementById("share").click();')
        state = page.wait_for(lambda s: s['share']['copied'] is not None,
                              'the link to be handled (%s)' % name)
        shown = page.js('var f = document.getElementById("share-fallback");'
                        'return {hidden: f.hidden, link: document.getElementById("share-link").value,'
                        ' status: document.getElementById("status").textContent, href: location.href};')
        check(state['share']['copied'] == copies and state['share']['link'] == shown['href'] and
              '#doc=' in shown['href'] and '&texts=' in shown['href'],
              'clipboard %s: %s, %s' % (name, state['share'], shown))
        if copies:
            check(shown['hidden'] and shown['status'] == 'link copied', 'clipboard %s: %s' % (name, shown))
        else:
            check(not shown['hidden'] and shown['link'] == shown['href'],
                  'clipboard %s: the link is shown to copy by hand: %s' % (name, shown))


def narrow(args, driver, url):
    """On a 390 px wide phone the editor, the phone frame and the panels stack, none wider than the screen;
    on a desktop window they stand side by side."""
    layout = ('var box = function(s) { var r = document.querySelector(s).getBoundingClientRect();'
              ' return [r.left, r.top, r.right, r.bottom]; };'
              'return {scroll: document.documentElement.scrollWidth, width: window.innerWidth,'
              ' document: box(".document"), phone: box("#phone"), side: box(".phone-side"),'
              ' traces: box(".traces"), editor: box("#editor")};')
    for width, stacked in ((390, True), (1500, False)):
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                               {'width': width, 'height': 844 if stacked else 1000, 'deviceScaleFactor': 1,
                                'mobile': stacked})
        page = Page(driver, url + 'index.html?clock=manual')
        page.js('playground.step(arguments[0])', FLOWN_IN)
        page.settled(6)
        got = page.js(layout)
        check(got['width'] == width and got['scroll'] <= width, 'at %d px the page is %d px wide' %
              (width, got['scroll']))
        for part in ('document', 'phone', 'side', 'traces', 'editor'):
            check(got[part][0] >= 0 and got[part][2] <= width, 'at %d px the %s spans %s' %
                  (width, part, got[part]))
        if stacked:
            check(got['document'][3] <= got['side'][1] and got['side'][3] <= got['traces'][1],
                  'stacked: %s' % got)
            check(got['phone'][2] - got['phone'][0] >= 300, 'the phone frame is %s' % got['phone'])
        else:
            check(got['document'][2] <= got['side'][0] and got['side'][2] <= got['traces'][0],
                  'side by side: %s' % got)
    driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


def engine(args, driver, url):
    """engine_web_test.html: the checks of the engine's web backends (engine_web_test.cpp)."""
    driver.get(url + 'engine_web_test.html')
    deadline = time.monotonic() + PATIENCE
    result = None
    while time.monotonic() < deadline:
        result = driver.execute_script('return window.engineTest || null')
        if result and result['done']:
            break
        time.sleep(0.05)
    check(result and result['done'], 'the checks did not finish: %s' % result)
    check(result['error'] is None, result['error'] or '')
    failed = [c for c in result['checks'] if not c['ok']]
    for c in result['checks']:
        detail = ' (%s)' % c['detail'] if c['detail'] else ''
        print('  %s %s%s' % ('ok  ' if c['ok'] else 'FAIL', c['name'], detail))
    check(len(result['checks']) >= 20, 'only %d checks ran' % len(result['checks']))
    check(not failed, '%d of %d checks failed' % (len(failed), len(result['checks'])))


def figures(args, driver, url):
    """Not a test: prints the bundle's size, the page's time to its first frame and the steady frame cost in
    the browser beside the native headless one (family-render, same document, frame and seed)."""
    import gzip
    for name in ('family_web.wasm', 'family_web.js', 'family_web.data'):
        with open(os.path.join(args.bundle, name), 'rb') as f:
            data = f.read()
        print('%-16s %8d bytes, %8d gzip -9' % (name, len(data), len(gzip.compress(data, 9))))
    page = Page(driver, url + 'index.html')
    state = page.wait_for(lambda s: s['firstFrameMs'] is not None, 'the first frame')
    print('page (ms from navigation): bundle ready %.0f, launched %.0f, document sent %.0f, '
          'first frame %.0f' %
          (state['runtimeReadyMs'], state['launchedMs'], state['firstDocumentMs'], state['firstFrameMs']))
    page = Page(driver, url + 'index.html?clock=manual&seed=%d' % SEED)
    page.js('playground.step(360)')  # flown in and floating
    steady = 600
    wall = page.js('var t = performance.now(); playground.step(arguments[0]);'
                   'return performance.now() - t;', steady)
    cost = page.js('return playground.frameCost(arguments[0])', steady)
    print('browser, %d steady frames at 750x1334: update median %.3f ms, render median %.3f ms (p99 %.3f); '
          '%.3f ms of wall time per stepped frame' %
          (steady, cost['update'][0], cost['render'][0], cost['render'][1], wall / steady))
    if args.render:
        workdir = tempfile.mkdtemp(prefix='playground-figures-')
        try:
            subprocess.run([args.render, '--res', args.res, '--seconds', '0', '--out', workdir], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            script = os.path.join(workdir, 'none.script')
            open(script, 'w').close()
            summary = subprocess.run([args.render, '--res', args.res, '--document',
                                      os.path.join(workdir, 'sample-document.json'), '--seed', str(SEED),
                                      '--script', script, '--seconds', '%g' % ((360 + steady) / 60.0)],
                                     check=True, capture_output=True, text=True).stdout
            print('native headless (family-render, all %d frames):' % (360 + steady))
            print('\n'.join('  ' + l.strip() for l in summary.splitlines() if 'frame CPU time' in l))
        finally:
            shutil.rmtree(workdir, ignore_errors=True)


CASES = {
    'pixels-750x1334': lambda a, d, u: case_pixels(a, d, u, (750, 1334)),
    'pixels-1080x1920': lambda a, d, u: case_pixels(a, d, u, (1080, 1920)),
    'open-and-back': open_and_back,
    'edit': edit,
    'lint': lint,
    'doc-link': doc_link,
    'texts': texts,
    'arrange': arrange,
    'no-fly-in': no_fly_in,
    'format': format_case,
    'page-tools': page_tools,
    'narrow': narrow,
    'engine': engine,
    'figures': figures,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--bundle', required=True, help='the directory scripts/web built')
    parser.add_argument('--case', required=True, choices=sorted(CASES))
    parser.add_argument('--render', help='family-render, for the reference frames')
    parser.add_argument('--res', help='the folder that holds res/')
    args = parser.parse_args()
    wanted = 'engine_web_test.wasm' if args.case == 'engine' else 'family_web.wasm'
    check(os.path.exists(os.path.join(args.bundle, wanted)), 'no %s in %s' % (wanted, args.bundle))
    if args.case.startswith('pixels'):
        check(args.render and args.res, '--render and --res are needed for %s' % args.case)

    args.references = tempfile.mkdtemp(prefix='playground-test-')
    server, url = serve(args.bundle, args.references)
    try:
        driver = start_browser()
    except Failure as e:
        print('%s: FAILED: %s' % (args.case, e))
        server.shutdown()
        shutil.rmtree(args.references, ignore_errors=True)
        return 1
    try:
        CASES[args.case](args, driver, url)
        print('%s: passed' % args.case)
        return 0
    except Failure as e:
        print('%s: FAILED: %s' % (args.case, e))
        errors = browser_errors(driver)
        if errors:
            print('browser console errors:\n  ' + '\n  '.join(errors[:20]))
        return 1
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(args.references, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
