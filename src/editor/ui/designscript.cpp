/*
 * Carries the JavaScript that runs inside the edited page and hangs its commands on window.pel,
 * and quotes strings for the calls to it. Searches join the page's text nodes into one string and
 * map each hit back to a node and offset. Format commands, insertions and forward deletion look up
 * the two body markers at each call and keep to the text between them. The table commands share
 * pel.cell, pel.row and pel.table, which pel.findCell sets, so it has to succeed first; they
 * return false once that row or table has left the document.
 */
#include "editor/ui/designscript.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace editor {

namespace {

// pel.* is the editor's interface; every function returns a plain value for runJavaScript's continuation.
const char* kSource = R"JS(
(function () {
if (window.pel) return;
var pel = window.pel = { cell: null, row: null, table: null, target: null };

function on() { if (document.designMode !== 'on') document.designMode = 'on'; }
// A long page opens several times faster when the browser lays out only the blocks in view. The sheet is adopted,
// not part of the document, so the page saves without it.
try {
    var lazy = new CSSStyleSheet();
    lazy.replaceSync('body > * { content-visibility: auto; contain-intrinsic-size: auto 1.5em; }');
    document.adoptedStyleSheets = document.adoptedStyleSheets.concat([lazy]);
} catch (e) {}
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', on); else on();
document.addEventListener('contextmenu', function (e) { pel.target = e.target; }, true);

function root() { return document.body || document.documentElement; }

// The text of the document as one string over its text nodes (script and style left out), with each node's start.
function textIndex() {
    var nodes = [], starts = [], parts = [], total = 0;
    var r = root();
    if (!r) return { nodes: nodes, starts: starts, text: '' };
    var walker = document.createTreeWalker(r, NodeFilter.SHOW_TEXT, {
        acceptNode: function (n) {
            var p = n.parentNode;
            while (p && p !== r) {
                var t = p.nodeName;
                if (t === 'SCRIPT' || t === 'STYLE' || t === 'NOSCRIPT') return NodeFilter.FILTER_REJECT;
                p = p.parentNode;
            }
            return NodeFilter.FILTER_ACCEPT;
        }
    });
    for (var n = walker.nextNode(); n; n = walker.nextNode()) {
        nodes.push(n); starts.push(total); parts.push(n.data); total += n.data.length;
    }
    return { nodes: nodes, starts: starts, text: parts.join('') };
}

// The text position of a boundary point (container, offset).
function offsetOf(idx, container, offset) {
    if (container.nodeType === 3) {
        var i = idx.nodes.indexOf(container);
        if (i >= 0) return idx.starts[i] + Math.min(offset, container.data.length);
    }
    var point = document.createRange();
    point.setStart(container, offset);
    point.collapse(true);
    for (var k = 0; k < idx.nodes.length; ++k)
        if (point.comparePoint(idx.nodes[k], 0) >= 0) return idx.starts[k];
    return idx.text.length;
}

// The node and offset of a text position; at a node boundary the end of the earlier node when `atEnd`.
function pointAt(idx, pos, atEnd) {
    var lo = 0, hi = idx.nodes.length - 1, i = 0;
    while (lo <= hi) {
        var mid = (lo + hi) >> 1;
        if (idx.starts[mid] <= pos) { i = mid; lo = mid + 1; } else hi = mid - 1;
    }
    if (atEnd) while (i > 0 && idx.starts[i] === pos) --i;
    return { node: idx.nodes[i], offset: pos - idx.starts[i] };
}

function escapeRe(s) { return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); }
function wordChar(c) { return !!c && /[A-Za-z0-9_]/.test(c); }

// Flags: 4 match case, 2 whole word. The first hit at or after `from`, as [start, end], or null.
function search(text, find, from, flags) {
    var re = new RegExp(escapeRe(find), (flags & 4) ? 'g' : 'gi');
    re.lastIndex = from;
    for (var m = re.exec(text); m; m = re.exec(text)) {
        var s = m.index, e = s + m[0].length;
        if (!(flags & 2) || (!wordChar(text.charAt(s - 1)) && !wordChar(text.charAt(e)))) return [s, e];
        re.lastIndex = s + 1;
    }
    return null;
}

function select(range) {
    var sel = getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
    var el = range.startContainer.nodeType === 1 ? range.startContainer : range.startContainer.parentElement;
    if (el && el.scrollIntoView) el.scrollIntoView({ block: 'nearest' });
}

function rangeOf(idx, s, e) {
    var a = pointAt(idx, s, false), b = pointAt(idx, e, true);
    var r = document.createRange();
    r.setStart(a.node, a.offset);
    r.setEnd(b.node, b.offset);
    return r;
}

// A caret for the commands that need one: at the top when the document has no selection yet.
function ensureCaret() {
    var sel = getSelection();
    if (sel.rangeCount) return;
    var r = document.createRange();
    r.setStart(root(), 0);
    r.collapse(true);
    sel.addRange(r);
}

// Find next from the end of the selection (after a selected picture or table too).
pel.find = function (find, flags) {
    if (!find) return false;
    var idx = textIndex(), sel = getSelection(), from = 0;
    if (sel.rangeCount) {
        var r = sel.getRangeAt(0);
        from = offsetOf(idx, r.endContainer, r.endOffset);
    }
    var hit = search(idx.text, find, from, flags);
    if (!hit) return false;
    select(rangeOf(idx, hit[0], hit[1]));
    return true;
};

pel.caretTop = function () {
    var r = document.createRange();
    r.setStart(root(), 0);
    r.collapse(true);
    var sel = getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
    return true;
};

pel.selectedText = function () { return getSelection().toString(); };

// Replace: only when the selection is the find text.
pel.replaceSelection = function (find, replacement, matchCase) {
    var t = getSelection().toString();
    if (!t || (matchCase ? t !== find : t.toLowerCase() !== find.toLowerCase())) return false;
    return document.execCommand('insertText', false, replacement);
};

// Replace all: every hit from the top, the search going on after each replacement, so it always ends. The text
// nodes are changed from the last hit back, so the earlier positions stay valid.
pel.replaceAll = function (find, replacement, flags) {
    if (!find) return 0;
    var idx = textIndex(), hits = [], from = 0, hit;
    while ((hit = search(idx.text, find, from, flags))) {
        hits.push(hit);
        from = hit[1] > hit[0] ? hit[1] : hit[0] + 1;
    }
    for (var h = hits.length - 1; h >= 0; --h) {
        var s = hits[h][0], e = hits[h][1];
        var a = pointAt(idx, s, false);
        var i = idx.nodes.indexOf(a.node), first = true;
        for (; i < idx.nodes.length && idx.starts[i] < e; ++i) {
            var n = idx.nodes[i], ns = idx.starts[i];
            var cut0 = Math.max(s, ns) - ns, cut1 = Math.min(e, ns + n.data.length) - ns;
            if (cut1 < cut0) continue;
            n.data = n.data.substring(0, cut0) + (first ? replacement : '') + n.data.substring(cut1);
            first = false;
        }
    }
    if (hits.length) pel.caretTop();
    return hits.length;
};

pel.html = function () { return document.documentElement ? document.documentElement.outerHTML : ''; };

// A format command changes what the user selected of the text: a selection that reaches past a body marker (three
// clicks select the last line up to the block after it) is cut back to the text between the markers, so the markers
// and what lies beyond them keep their bytes and the command's markup opens and closes inside the text. A selection
// wholly outside the text is left as it is.
function selectionInBody() {
    var sel = getSelection(), body = bodyRange();
    if (!body || !sel.rangeCount) return;
    var r = sel.getRangeAt(0);
    var start = body.comparePoint(r.startContainer, r.startOffset);
    var end = body.comparePoint(r.endContainer, r.endOffset);
    if (start > 0 || end < 0 || (start === 0 && end === 0)) return;
    var inBody = r.cloneRange();
    if (start < 0) inBody.setStart(body.startContainer, body.startOffset);
    if (end > 0) inBody.setEnd(body.endContainer, body.endOffset);
    sel.removeAllRanges();
    sel.addRange(inBody);
}

pel.exec = function (command, value) {
    ensureCaret();
    selectionInBody();
    // The view leaves text alone that already shows the asked size (size 3 is the default): the text first gets
    // size 7 in new font elements, which then take the asked size.
    if (command === 'fontSize' && value !== '7') {
        var before = new Set(document.querySelectorAll('font[size="7"]'));
        document.execCommand('fontSize', false, '7');
        document.querySelectorAll('font[size="7"]').forEach(function (f) {
            if (!before.has(f)) f.setAttribute('size', value);
        });
    }
    return value === undefined ? document.execCommand(command) : document.execCommand(command, false, value);
};

// The body markers of a stored page (the comments "BookContent Start" and "BookContent End"), or null.
function bodyMarkers() {
    var start = null, end = null, r = root();
    if (!r) return null;
    var walker = document.createTreeWalker(r, NodeFilter.SHOW_COMMENT);
    for (var n = walker.nextNode(); n; n = walker.nextNode()) {
        var t = n.data.trim();
        if (t === 'BookContent Start' && !start) start = n;
        else if (t === 'BookContent End' && start) { end = n; break; }
    }
    return start && end ? { start: start, end: end } : null;
}

// The text between the body markers, null for a page without them.
function bodyRange() {
    var m = bodyMarkers();
    if (!m) return null;
    var body = document.createRange();
    body.setStartAfter(m.start);
    body.setEndBefore(m.end);
    return body;
}
function within(body, container, offset) { return body.comparePoint(container, offset) === 0; }

// What the user does in the text stays in the text: the markers around it, the line ends after them and the
// navigation keep their bytes. An edit that begins in the text and would reach beyond a marker (Delete at its end
// pulls the next block into it, Backspace at its start joins it to the heading) is not made; Enter there breaks
// the line, as the text's lines are written, instead of splitting the element that holds the markers in two.
document.addEventListener('beforeinput', function (e) {
    var sel = getSelection(), body = bodyRange();
    if (!body || !sel.rangeCount) return;
    var r = sel.getRangeAt(0);
    if (!within(body, r.startContainer, r.startOffset) || !within(body, r.endContainer, r.endOffset)) return;
    var targets = e.getTargetRanges ? e.getTargetRanges() : [];
    for (var i = 0; i < targets.length; ++i) {
        var t = targets[i];
        if (!within(body, t.startContainer, t.startOffset) || !within(body, t.endContainer, t.endOffset)) {
            e.preventDefault();
            return;
        }
    }
    if (e.inputType === 'insertParagraph') {
        e.preventDefault();
        document.execCommand('insertLineBreak');
    }
}, true);

// Del: the selection, or the character after the caret, as the key deletes; at the end of the text nothing, where
// the browser would pull the next block into it.
pel.deleteForward = function () {
    ensureCaret();
    var sel = getSelection(), body = bodyRange();
    if (sel.isCollapsed) sel.modify('extend', 'forward', 'character');
    if (sel.isCollapsed) return false;
    var r = sel.getRangeAt(0);
    if (body && within(body, r.startContainer, r.startOffset) && !within(body, r.endContainer, r.endOffset)) {
        sel.collapseToStart();
        return false;
    }
    return document.execCommand('delete');
};

// Puts nodes at the caret in place of the selection. The browser's own insert commands split the enclosing block
// (a second copy of the text element, with its id) and may land beyond the end of the text; here the nodes go
// exactly where the caret is, kept between the body markers, and the caret follows them.
function place(nodes) {
    ensureCaret();
    var sel = getSelection(), r = sel.getRangeAt(0);
    if (!r.collapsed) r.deleteContents();
    var body = bodyRange();
    if (body) {
        var where = body.comparePoint(r.startContainer, r.startOffset);
        if (where < 0) r.setStart(body.startContainer, body.startOffset);
        else if (where > 0) r.setStart(body.endContainer, body.endOffset);
        r.collapse(true);
    }
    var last = null, frag = document.createDocumentFragment();
    for (var i = 0; i < nodes.length; ++i) frag.appendChild(last = nodes[i]);
    if (!last) return false;
    r.insertNode(frag);
    r.setStartAfter(last);
    r.collapse(true);
    sel.removeAllRanges();
    sel.addRange(r);
    return true;
}

pel.insertHtml = function (html) {
    var t = document.createElement('template');
    t.innerHTML = html;
    return place(Array.prototype.slice.call(t.content.childNodes));
};

pel.insertImage = function (src) {
    var img = document.createElement('img');
    img.setAttribute('src', src);
    return place([img]);
};

// The cell holding the selection; false when an object (picture, table) is selected as a whole or no cell holds it.
pel.findCell = function () {
    var sel = getSelection(), node = null;
    if (sel.rangeCount) {
        var r = sel.getRangeAt(0);
        if (r.startContainer === r.endContainer && r.startContainer.nodeType === 1 &&
            r.endOffset - r.startOffset === 1) {
            var o = r.startContainer.childNodes[r.startOffset];
            if (o && o.nodeType === 1 && /^(IMG|TABLE|HR|INPUT|OBJECT|EMBED|IFRAME|SELECT|TEXTAREA)$/.test(o.nodeName))
                return false;
        }
        node = r.commonAncestorContainer;
    } else {
        node = pel.target;
    }
    while (node && node.nodeType !== 1) node = node.parentNode;
    while (node && node.nodeName !== 'TD' && node.nodeName !== 'TH') node = node.parentElement;
    if (!node || !node.parentElement) return false;
    pel.cell = node;
    pel.row = node.parentElement;
    var group = pel.row.parentElement;
    pel.table = group && group.nodeName === 'TABLE' ? group : (group ? group.parentElement : null);
    return !!pel.table;
};

function live() { return pel.cell && pel.row && pel.table && pel.table.isConnected && pel.row.isConnected; }
function newCell(row, index) {
    if (index < -1 || index > row.cells.length) return null;
    var c = row.insertCell(index);
    c.innerHTML = '&nbsp;';
    return c;
}
function spanSum(row, upTo) {
    var n = 0, end = upTo === undefined ? row.cells.length : upTo;
    for (var i = 0; i < end; ++i) n += row.cells[i].colSpan;
    return n;
}
function distanceFromEnd() { return (pel.row.cells.length - 1) - pel.cell.cellIndex; }

pel.insertRow = function () {
    if (!live()) return false;
    var n = spanSum(pel.row);
    var row = pel.table.insertRow(pel.row.rowIndex + 1);
    for (var i = 0; i < n; ++i) newCell(row, -1);
    return true;
};

pel.deleteRow = function () {
    if (!live()) return false;
    pel.table.deleteRow(pel.row.rowIndex);
    return true;
};

pel.insertColumn = function () {
    if (!live()) return false;
    var d = distanceFromEnd(), rows = pel.table.rows;
    for (var i = 0; i < rows.length; ++i) {
        var k = Math.max(0, (rows[i].cells.length - 1) - d);
        newCell(rows[i], k + 1);
    }
    return true;
};

pel.deleteColumn = function () {
    if (!live()) return false;
    var d = distanceFromEnd(), rows = Array.prototype.slice.call(pel.table.rows);
    for (var i = 0; i < rows.length; ++i) {
        var k = Math.max(0, (rows[i].cells.length - 1) - d);
        if (k >= rows[i].cells.length) continue;
        var c = rows[i].cells[k];
        if (c.colSpan > 1) c.colSpan = c.colSpan - 1; else rows[i].deleteCell(k);
    }
    return true;
};

// Merge with the right neighbour; its content is kept unless it is empty or blank.
pel.merge = function () {
    if (!live()) return false;
    var i = pel.cell.cellIndex, cells = pel.row.cells;
    if (i + 1 >= cells.length) return false;
    var next = cells[i + 1];
    pel.cell.colSpan = pel.cell.colSpan + next.colSpan;
    if (next.innerHTML.replace(/&nbsp;|\s|\u00a0/g, '') !== '') pel.cell.innerHTML += next.innerHTML;
    pel.row.deleteCell(i + 1);
    return true;
};

pel.split = function () {
    if (!live()) return false;
    var cell = pel.cell, row = pel.row, before = cell.cellIndex, x = 0, r = 0;
    for (var i = 0; i < before; ++i) {
        x += row.cells[i].colSpan;
        if (row.cells[i].rowSpan > 1) ++r;
    }
    var k = 1;
    while (cell.colSpan > 1 && k > 0) {
        newCell(row, cell.cellIndex + 1);
        cell.colSpan = cell.colSpan - 1;
        --k;
    }
    var rows = Array.prototype.slice.call(pel.table.rows);
    for (var j = 0; j < rows.length; ++j) {
        var R = rows[j];
        if (R === row) {
            for (var m = 0; m < k; ++m) {
                var c = newCell(row, cell.cellIndex + 1);
                if (c) c.rowSpan = cell.rowSpan;
            }
            continue;
        }
        var p = -1, sum = 0;
        for (var q = 0; q < R.cells.length; ++q) {
            sum += R.cells[q].colSpan;
            if (sum + r > x) { p = q; break; }
        }
        if (p !== -1 && p + r < R.cells.length) R.cells[p + r].colSpan = R.cells[p + r].colSpan + k;
    }
    return true;
};
})();
true;
)JS";

} // namespace

const QString& DesignScript::source()
{
    // Converted from UTF-8 on the first call and kept until the program ends, so the returned
    // reference stays valid and later calls cost nothing. The script ends in a plain true, which
    // makes its result a simple value instead of an object that would have to be carried over to
    // C++.
    static const QString text = QString::fromUtf8(kSource);
    return text;
}

// For building calls such as pel.find(...) out of user text: quotes, backslashes and line breaks
// are escaped, so the text can't end the string early or break the statement. The result brings
// its own double quotes, and the caller must not add another pair. Other characters, Chinese ones
// included, pass through unchanged.
QString DesignScript::literal(const QString& text)
{
    // A JSON array of one string is valid script; take the string out of it.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the first and last byte, the array's brackets, and keeps the quotes: a"b becomes the 8
    // bytes ["a\"b"], of which the middle 6, "a\"b", remain. The compact format matters here,
    // since the indented one puts line breaks and spaces inside the brackets. Cutting bytes before
    // decoding is sound because both brackets are single bytes in UTF-8.
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace editor
