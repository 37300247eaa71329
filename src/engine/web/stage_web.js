// The engine's JavaScript side in the web build (an emscripten JS library, linked into every bundle that
// links stage_engine or stage_gl): text laid out and drawn by the browser's 2D canvas, and the pointer
// events of the web view's canvas.
mergeInto(LibraryManager.library, {
    // ---- Text ----
    // One 2D canvas serves every text; the lines of the last layout wait there for the draw that follows.
    $stageText: {
        canvas: null,
        context: null,
        lines: [],
        widths: [],
        ascent: 0,
        lineHeight: 0,
        font: '',
        get2d: function(width, height) {
            if (!stageText.canvas) {
                stageText.canvas = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(1, 1) :
                                                                            document.createElement('canvas');
            }
            if (width !== undefined) {
                // Resizing clears the canvas and its state.
                stageText.canvas.width = width;
                stageText.canvas.height = height;
                stageText.context = null;
            }
            if (!stageText.context) {
                stageText.context = stageText.canvas.getContext('2d', {willReadFrequently: true});
            }
            return stageText.context;
        },
        // A CSS font: the size in pixels, the family quoted, the default face after it for what it lacks.
        cssFont: function(px, family) {
            var quoted = family ? '"' + family.replace(/[\\"]/g, '\\$&') + '", ' : '';
            return px + 'px ' + quoted + 'sans-serif';
        },
        // Paragraphs split at line breaks; wrapped at the width (when > 0) at word boundaries, inside a
        // word only when it does not fit a line by itself.
        breakLines: function(ctx, text, width) {
            var paragraphs = text.split(/\r\n|\r|\n|\u2029/);
            if (!(width > 0))
                return paragraphs;
            var words = typeof Intl !== 'undefined' && Intl.Segmenter ?
                new Intl.Segmenter(undefined, {granularity: 'word'}) :
                null;
            var graphemes = typeof Intl !== 'undefined' && Intl.Segmenter ?
                new Intl.Segmenter(undefined, {granularity: 'grapheme'}) :
                null;
            var pieces = function(segmenter, s, fallback) {
                if (!segmenter)
                    return fallback(s);
                return Array.from(segmenter.segment(s), function(x) { return x.segment; });
            };
            var fits = function(s) { return ctx.measureText(s.replace(/\s+$/, '')).width <= width; };
            var lines = [];
            paragraphs.forEach(function(paragraph) {
                var line = '';
                var tokens =
                    pieces(words, paragraph, function(s) { return s.split(/(\s+)/).filter(Boolean); });
                for (var i = 0; i < tokens.length; ++i) {
                    var token = tokens[i];
                    if (fits(line + token)) {
                        line += token;
                        continue;
                    }
                    if (line.trim() !== '') {
                        lines.push(line.replace(/\s+$/, ''));
                        line = '';
                        if (/^\s+$/.test(token))
                            continue;
                        if (fits(token)) {
                            line = token;
                            continue;
                        }
                    }
                    // A word longer than the line: broken between its characters.
                    var chars = pieces(graphemes, token, function(s) { return Array.from(s); });
                    for (var k = 0; k < chars.length; ++k) {
                        if (line !== '' && !fits(line + chars[k])) {
                            lines.push(line);
                            line = '';
                        }
                        line += chars[k];
                    }
                }
                lines.push(line.replace(/\s+$/, ''));
            });
            return lines;
        },
    },

    // Lays the text out at px pixels in the font family (UTF-8, "" for the default face), wrapped at
    // wrapWidth when it is above 0. Writes the logical width and height (pixels, fractional) as two doubles
    // at out and returns the number of lines.
    stage_web_text_layout__deps: ['$stageText'],
    stage_web_text_layout: function(textPtr, familyPtr, px, wrapWidth, out) {
        var ctx = stageText.get2d();
        stageText.font = stageText.cssFont(px, UTF8ToString(familyPtr));
        ctx.font = stageText.font;
        var lines = stageText.breakLines(ctx, UTF8ToString(textPtr), wrapWidth);
        var probe = ctx.measureText('Hg');
        var ascent = probe.fontBoundingBoxAscent !== undefined ? probe.fontBoundingBoxAscent : px * 0.93;
        var descent = probe.fontBoundingBoxDescent !== undefined ? probe.fontBoundingBoxDescent : px * 0.24;
        var widths = lines.map(function(line) { return ctx.measureText(line).width; });
        stageText.lines = lines;
        stageText.widths = widths;
        stageText.ascent = ascent;
        stageText.lineHeight = ascent + descent;
        HEAPF64[out >> 3] = widths.reduce(function(a, b) { return Math.max(a, b); }, 0);
        HEAPF64[(out >> 3) + 1] = lines.length * stageText.lineHeight;
        return lines.length;
    },

    // Draws the last layout onto a transparent width x height canvas: its top-left corner at (x, y), each
    // line placed in layoutWidth by align (0 left, 0.5 centre, 1 right). Colours are 0xRRGGBBAA, straight.
    // The outline (strokeWidth, half of it outside the glyphs) goes under the glyphs; the shadow, when its
    // opacity is above 0, is the shape of both, black, moved by (shadowX, shadowY) and blurred by a Gaussian
    // of shadowSigma pixels.
    stage_web_text_draw__deps: ['$stageText'],
    stage_web_text_draw: function(
        width, height, x, y, align, layoutWidth, fill, stroke, strokeWidth, shadowX, shadowY, shadowSigma,
        shadowOpacity) {
        var css = function(rgba) {
            rgba = rgba >>> 0;
            return 'rgba(' + (rgba >>> 24) + ',' + ((rgba >>> 16) & 255) + ',' + ((rgba >>> 8) & 255) + ',' +
                (rgba & 255) / 255 + ')';
        };
        var paint = function(ctx, dx, dy, strokeStyle, fillStyle) {
            ctx.font = stageText.font;
            ctx.textBaseline = 'alphabetic';
            ctx.textAlign = 'left';
            for (var i = 0; i < stageText.lines.length; ++i) {
                var lx = x + dx + (layoutWidth - stageText.widths[i]) * align;
                var ly = y + dy + i * stageText.lineHeight + stageText.ascent;
                if (strokeWidth > 0) {
                    ctx.lineJoin = 'round';
                    ctx.lineWidth = strokeWidth;
                    ctx.strokeStyle = strokeStyle;
                    ctx.strokeText(stageText.lines[i], lx, ly);
                }
                ctx.fillStyle = fillStyle;
                ctx.fillText(stageText.lines[i], lx, ly);
            }
        };
        var shadow = null;
        if (shadowOpacity > 0) {
            shadow = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(width, height) :
                                                              document.createElement('canvas');
            shadow.width = width;
            shadow.height = height;
            paint(shadow.getContext('2d'), shadowX, shadowY, '#000', '#000');
        }
        var ctx = stageText.get2d(width, height);
        if (shadow) {
            ctx.save();
            ctx.globalAlpha = Math.min(shadowOpacity, 1);
            if (shadowSigma > 0)
                ctx.filter = 'blur(' + shadowSigma + 'px)';
            ctx.drawImage(shadow, 0, 0);
            ctx.restore();
        }
        paint(ctx, 0, 0, css(stroke), css(fill));
        return 1;
    },

    // Copies the drawn canvas (straight RGBA, rows top to bottom) to dst, which holds width x height x 4
    // bytes.
    stage_web_text_copy__deps: ['$stageText'],
    stage_web_text_copy: function(dst, width, height) {
        var data = stageText.get2d().getImageData(0, 0, width, height).data;
        HEAPU8.set(data, dst);
    },

    // ---- Pointer events of the web view ----
    // Pointer listeners by view, so that a view that goes removes its own.
    $stagePointers: {},

    // Listens to the pointer events of the canvas that `selector` names and hands each to
    // stage_web_pointer(view, phase, pointer, x, y) in canvas pixels, y down. Phases: 0 down, 1 move, 2 up,
    // 3 cancel. A pointer is captured while it is down, so its moves and its end arrive also outside the
    // canvas.
    stage_web_listen_pointers__deps: ['$stagePointers', 'stage_web_pointer'],
    stage_web_listen_pointers: function(view, selectorPtr) {
        var canvas = document.querySelector(UTF8ToString(selectorPtr));
        if (!canvas)
            return 0;
        var down = {};
        var send = function(phase, e) {
            var rect = canvas.getBoundingClientRect();
            if (!(rect.width > 0 && rect.height > 0))
                return;
            var x = (e.clientX - rect.left) * canvas.width / rect.width;
            var y = (e.clientY - rect.top) * canvas.height / rect.height;
            _stage_web_pointer(view, phase, e.pointerId, x, y);
        };
        var handlers = {
            pointerdown: function(e) {
                if (e.button !== 0 && e.pointerType === 'mouse')
                    return;
                down[e.pointerId] = true;
                try {
                    canvas.setPointerCapture(e.pointerId);
                } catch (ignored) {
                }
                e.preventDefault();
                send(0, e);
            },
            pointermove: function(e) {
                if (down[e.pointerId])
                    send(1, e);
            },
            pointerup: function(e) {
                if (!down[e.pointerId])
                    return;
                delete down[e.pointerId];
                send(2, e);
            },
            pointercancel: function(e) {
                if (!down[e.pointerId])
                    return;
                delete down[e.pointerId];
                send(3, e);
            },
            // The canvas lost a pointer that is still down (it stopped taking pointer events, say): the touch
            // is cancelled, so none stays down for ever.
            lostpointercapture: function(e) {
                if (!down[e.pointerId])
                    return;
                delete down[e.pointerId];
                send(3, e);
            },
        };
        for (var type in handlers) canvas.addEventListener(type, handlers[type]);
        canvas.style.touchAction = 'none';
        stagePointers[view] = {canvas: canvas, handlers: handlers};
        return 1;
    },

    stage_web_unlisten_pointers__deps: ['$stagePointers'],
    stage_web_unlisten_pointers: function(view) {
        var entry = stagePointers[view];
        if (!entry)
            return;
        for (var type in entry.handlers) entry.canvas.removeEventListener(type, entry.handlers[type]);
        delete stagePointers[view];
    },
});
