#include "reading/ui/panebookmark.h"

#include "core/webscript/pagescript.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

namespace reading {

namespace {
// The title and selected text of the shown page.
const char kShownPage[] = "({title: document.title, selection: String(window.getSelection() || '')})";

// Puts the placeholder comment where the selection starts and serialises what lies between the BookContent
// markers (or, on a page without them, the whole document), so the stored page changes only there. The shown page
// then gets the bookmark's flag in the placeholder's place at once: no reload, the reader keeps the place.
const char kMarkPlace[] = R"JS((function (number) {
    var sel = window.getSelection();
    if (sel && sel.rangeCount) {
        var r = sel.getRangeAt(0).cloneRange();
        r.collapse(true);
        r.insertNode(document.createComment('pv-bookmark'));
    }
    var walker = document.createTreeWalker(document, NodeFilter.SHOW_COMMENT);
    var start = null, end = null, n;
    while ((n = walker.nextNode())) {
        if (!start && n.data == 'BookContent Start') start = n;
        else if (start && n.data == 'BookContent End') { end = n; break; }
    }
    function serialise(node) {
        if (node.nodeType == 1) return node.outerHTML;
        if (node.nodeType == 3) { var d = document.createElement('div'); d.textContent = node.data; return d.innerHTML; }
        if (node.nodeType == 8) return '<!--' + node.data + '-->';
        return '';
    }
    var result;
    if (start && end && start.parentNode == end.parentNode) {
        var out = '';
        for (var x = start.nextSibling; x && x != end; x = x.nextSibling) out += serialise(x);
        result = {region: true, html: out};
    } else {
        result = {region: false, html: document.documentElement.outerHTML};
    }
    walker = document.createTreeWalker(document, NodeFilter.SHOW_COMMENT);
    while ((n = walker.nextNode())) {
        if (n.data != 'pv-bookmark') continue;
        var anchor = document.createElement('a');
        anchor.name = number;
        var flag = document.createElement('img');
        flag.setAttribute('src', '../bookmark.gif');
        n.parentNode.insertBefore(anchor, n);
        n.parentNode.insertBefore(flag, n);
        n.parentNode.removeChild(n);
        break;
    }
    return result;
})(%1))JS";

// Takes a flag the page was given back out when the bookmark could not be stored.
const char kUnmark[] = R"JS((function (number) {
    var anchor = document.querySelector('a[name="' + number + '"]');
    if (!anchor) return;
    var flag = anchor.nextSibling;
    if (flag && flag.nodeName == 'IMG') flag.parentNode.removeChild(flag);
    anchor.parentNode.removeChild(anchor);
})(%1))JS";

QString withNumber(const char* script, const QString& number)
{
    // The number is the anchor's, digits only.
    return QString::fromLatin1(script).arg(QLatin1Char('\'') + number + QLatin1Char('\''));
}
} // namespace

void PaneBookmark::add(core::ProgramContext& ctx, QWebEnginePage* page, const BookmarkService::ShownPage& shown,
                       QObject* receiver, const std::function<void(bool)>& done)
{
    // A page that does not answer went on to another page meanwhile: the bookmark was for the page left, and the
    // command ends as for a page that takes none.
    QPointer<QWebEnginePage> guard(page);
    core::PageScript::ask(page, QString::fromLatin1(kShownPage), receiver,
                          [&ctx, guard, receiver, shown, done](const std::optional<QVariant>& v) {
                              BookmarkService::ShownPage s = shown;
                              const QVariantMap m = v ? v->toMap() : QVariantMap();
                              s.documentTitle = m.value(QStringLiteral("title")).toString();
                              s.selection = m.value(QStringLiteral("selection")).toString();
                              auto pending = std::make_shared<BookmarkService::Pending>();
                              if (!v || !guard || !BookmarkService(ctx).begin(s, *pending)) {
                                  done(false);
                                  return;
                              }
                              if (pending->number.isEmpty()) {
                                  bool reload = false;
                                  BookmarkService(ctx).finish(*pending, QString(), true, &reload);
                                  done(reload);
                                  return;
                              }
                              core::PageScript::ask(guard, withNumber(kMarkPlace, pending->number), receiver,
                                                    [&ctx, guard, pending, done](const std::optional<QVariant>& r) {
                                                        const QVariantMap m = r ? r->toMap() : QVariantMap();
                                                        bool reload = false;
                                                        const bool stored = BookmarkService(ctx).finish(
                                                            *pending, m.value(QStringLiteral("html")).toString(),
                                                            m.value(QStringLiteral("region")).toBool(), &reload);
                                                        if (!stored && guard)
                                                            guard->runJavaScript(withNumber(kUnmark, pending->number),
                                                                                 QWebEngineScript::ApplicationWorld);
                                                        done(reload);
                                                    });
                          });
}

} // namespace reading
