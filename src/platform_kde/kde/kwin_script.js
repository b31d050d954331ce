// The program's KWin script, loaded over KWin's scripting interface when the program starts and
// unloaded when it ends. Wayland gives a client no say over its stacking, its place or the task
// lists, and no view of the pointer outside its windows: KWin does, and this script passes that on.
// It keeps the overlay windows above every window, out of every list and over a whole output, and
// tells the program's session-bus service where the pointer is and which window is active.
// Written for KWin 5.27 and for Plasma 6, which renamed the client calls to window calls.
var SERVICE = 'com.oxlen.glintdeck';
var OBJECT = '/com/oxlen/glintdeck';
var INTERFACE = 'com.oxlen.glintdeck.Desktop';
var OVERLAY_CLASS = 'com.oxlen.glintdeck';
// The overlay's title; KWin adds " <2>" and so on to windows whose titles repeat.
var OVERLAY_CAPTION = /^Oxlen Glintdeck( <\d+>)?$/;

// The first-run window, which stays above other windows and, shown after the overlays, in front of
// them (Qt cannot tell a Wayland compositor to keep a window above).
var FRONT_CAPTION = /^Welcome to Oxlen Glintdeck( <\d+>)?$/;

var plasma6 = typeof workspace.windowList === 'function';
var windowList = plasma6 ? function () { return workspace.windowList(); } : function () { return workspace.clientList(); };
var windowAdded = plasma6 ? workspace.windowAdded : workspace.clientAdded;
var windowActivated = plasma6 ? workspace.windowActivated : workspace.clientActivated;
var windowRemoved = plasma6 ? workspace.windowRemoved : workspace.clientRemoved;
var activeWindow = function () { return plasma6 ? workspace.activeWindow : workspace.activeClient; };
var activate = function (w) {
    if (plasma6) workspace.activeWindow = w;
    else workspace.activeClient = w;
};

function tell(method) {
    var args = [SERVICE, OBJECT, INTERFACE, method];
    for (var i = 1; i < arguments.length; ++i) args.push(arguments[i]);
    callDBus.apply(null, args);
}

function isOverlay(w) {
    return !!w && String(w.resourceClass) === OVERLAY_CLASS && OVERLAY_CAPTION.test(String(w.caption));
}

// The whole area of the output the window is on (Plasma 6 names outputs by object, 5.27 by index).
function outputArea(w) {
    return workspace.clientArea(KWin.FullScreenArea, plasma6 ? w.output : w.screen, workspace.currentDesktop);
}

function sameRect(a, b) {
    return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

function keep(w) {
    if (!w.keepAbove) w.keepAbove = true;
    if (!w.skipTaskbar) w.skipTaskbar = true;
    if (!w.skipPager) w.skipPager = true;
    if (!w.skipSwitcher) w.skipSwitcher = true;
    if (!w.onAllDesktops) w.onAllDesktops = true;
    var area = outputArea(w);
    if (!sameRect(w.frameGeometry, area)) w.frameGeometry = area;
}

function staysInFront(w) {
    return !!w && String(w.resourceClass) === OVERLAY_CLASS && FRONT_CAPTION.test(String(w.caption));
}

// KWin stacks the windows kept above by the order they were raised in: the overlays come in front
// of the first-run window whenever one is shown again (F5, another monitor), so the first-run
// window is raised after them. KWin 5.27's scripts cannot raise a window that is not active: there
// the overlay is lowered instead while it is active, which KWin makes it when it appears.
var fronts = [];
function keepFronts() {
    for (var i = 0; i < fronts.length; ++i) {
        if (!fronts[i].keepAbove) fronts[i].keepAbove = true;
        if (plasma6) workspace.raiseWindow(fronts[i]);
    }
}
function watchFront(w) {
    if (!staysInFront(w) || fronts.indexOf(w) >= 0) return;
    fronts.push(w);
    keepFronts();
}

var watched = [];
function watch(w) {
    watchFront(w);
    if (!isOverlay(w) || watched.indexOf(w) >= 0) return;
    watched.push(w);
    var again = function () { keep(w); };
    // Signals by either version's name (Plasma 6: desktopsChanged, outputChanged).
    ['frameGeometryChanged', 'keepAboveChanged', 'desktopChanged', 'desktopsChanged', 'screenChanged', 'outputChanged']
        .forEach(function (name) { if (w[name]) w[name].connect(again); });
    keep(w);
    keepFronts();
}

function keepAll() {
    for (var i = 0; i < watched.length; ++i) keep(watched[i]);
}

var reportedWindow = null;
function reportCaption() {
    var w = reportedWindow;
    tell('ActiveWindow', w ? String(w.resourceClass) : '', w ? String(w.caption) : '');
}
function reportActive(w) {
    if (reportedWindow && reportedWindow.captionChanged) reportedWindow.captionChanged.disconnect(reportCaption);
    reportedWindow = w || null;
    if (reportedWindow && reportedWindow.captionChanged) reportedWindow.captionChanged.connect(reportCaption);
    reportCaption();
}

function reportPointer() {
    var p = workspace.cursorPos;
    tell('PointerPixel', p.x, p.y);
}

// The overlay never keeps the keyboard: KWin activates a window when it appears, and the keys
// typed next belong to the window the user was typing into, which gets it back.
var lastOther = null;
function onActivated(w) {
    if (isOverlay(w)) {
        if (!plasma6 && fronts.length) workspace.slotWindowLower();
        // Handed back after a round trip to the program, not from inside KWin's own activation:
        // the window being left may be on its way out, and by then is known to be gone.
        callDBus(SERVICE, OBJECT, INTERFACE, 'OverlayTakesInput', function (takes) {
            if (!takes && lastOther && isOverlay(activeWindow())) activate(lastOther);
        });
        return;
    }
    if (w) lastOther = w;
    reportActive(w);
}

// A window on its way out is never handed the keyboard, nor reported.
function onRemoved(w) {
    if (w === lastOther) lastOther = null;
    if (w === reportedWindow) reportActive(null);
    var at = watched.indexOf(w);
    if (at >= 0) watched.splice(at, 1);
    at = fronts.indexOf(w);
    if (at >= 0) fronts.splice(at, 1);
}

windowAdded.connect(watch);
windowActivated.connect(onActivated);
windowRemoved.connect(onRemoved);
workspace.cursorPosChanged.connect(reportPointer);
if (workspace.screensChanged) workspace.screensChanged.connect(keepAll);
if (workspace.virtualScreenGeometryChanged) workspace.virtualScreenGeometryChanged.connect(keepAll);
if (workspace.currentDesktopChanged) workspace.currentDesktopChanged.connect(keepAll);

var existing = windowList();
for (var i = 0; i < existing.length; ++i) watch(existing[i]);
tell('Hello', 'kwin-script');
if (!isOverlay(activeWindow())) lastOther = activeWindow() || null;
reportActive(isOverlay(activeWindow()) ? null : activeWindow());
reportPointer();
