/*
 * Holds the script that zooms a picture by Ctrl and wheel, as one string built on first use and
 * shared by its callers.
 */
#include "reading/imagezoom.h"

namespace reading {

const QString& ImageZoom::script()
{
    // The listener is not passive because preventDefault has to stop the browser's own Ctrl and
    // wheel zoom. At 10% a further step down gives 0 and is ignored.
    static const QString text = QStringLiteral(R"JS(
(function () {
    if (window.__pelvoraZoom || location.protocol !== 'file:') return;
    window.__pelvoraZoom = true;
    function zoomable(el) {
        return !!el && el.nodeName === 'IMG' && (el.hasAttribute('data-pv-zoom') ||
            /imgzoom\s*\(/i.test(el.getAttribute('onmousewheel') || ''));
    }
    // A wheel step (120) changes the zoom by 10 points: away from the user smaller, towards the user larger.
    document.addEventListener('wheel', function (e) {
        if (!e.ctrlKey || !zoomable(e.target)) return;
        var o = e.target;
        var step = e.wheelDelta || -e.deltaY * 1.2;
        var zoom = (parseInt(o.style.zoom, 10) || 100) - step / 12;
        if (zoom > 0) o.style.zoom = Math.round(zoom) + '%';
        e.preventDefault();
    }, { capture: true, passive: false });
})();
)JS");
    return text;
}

} // namespace reading
