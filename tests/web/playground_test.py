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
                                     change from the panel reaches the label
  lint                               a broken document shows its finding at its line and is not sent
  doc-link                           #doc= loads the linked document; the frame-size choice restarts on
                                     1080x1920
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


def native_frame(render, res, frame, seconds, workdir):
    """family-render's frame of the sample document at this time, seeded like the page and with the text
    change at TEXT_AT, as workdir/reference.png; returns the sample document the native app printed."""
    script = os.path.join(workdir, 'snapshot.script')
    with open(script, 'w', encoding='utf-8') as f:
        f.write('%g text FamilyScene %s %s\n' % (TEXT_AT, TEXT_KEY, TEXT_VALUE))
        f.write('%g snapshot reference\n' % seconds)
    # The sample document as the app prints it at launch: the tool writes it, then plays it.
    subprocess.run([render, '--res', res, '--frame', '%dx%d' % frame, '--seconds', '0', '--out', workdir],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sample = os.path.join(workdir, 'sample-document.json')
    subprocess.run([render, '--res', res, '--frame', '%dx%d' % frame, '--document', sample,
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
    page = Page(driver, url + 'index.html')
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
