// Reading script of stored pages: a double click starts or stops slow scrolling.
// The reading-style dialog writes its own version over this one with the chosen speed.
var pvScrollTimer = null;
function pvScrollStep() {
    window.scrollBy(0, 1);
}
function pvToggleScroll() {
    if (pvScrollTimer) {
        clearInterval(pvScrollTimer);
        pvScrollTimer = null;
    } else {
        pvScrollTimer = setInterval(pvScrollStep, 50);
    }
}
document.ondblclick = pvToggleScroll;
