// The channel side of the page bridge. It runs in a script world of its own, where alone the web
// engine puts the channel's transport (qt.webChannelTransport): no page script can reach the
// transport, nor through it the native object's other methods. It relays what the page side
// (page_bridge.js) asks to the native object, and the native object's answers and events back,
// as events on the document, which both worlds share; the page side's calls wait until it says
// it is ready.
(function () {
  'use strict';
  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;

  /*@QWEBCHANNEL@*/

  var PREFIX = 'glintdeck-bridge:';
  var native = null;

  function tell(type, detail) {
    document.dispatchEvent(new CustomEvent(PREFIX + type, { detail: detail }));
  }

  document.addEventListener(PREFIX + 'hello', function () {
    if (native) tell('ready', null);
  });
  document.addEventListener(PREFIX + 'call', function (e) {
    var call = e.detail;
    if (!native || !call || typeof call !== 'object') return;
    if (call.op === 'invoke') native.invoke(Number(call.id), String(call.command), String(call.args));
    else if (call.op === 'listen') native.listen(String(call.event));
    else if (call.op === 'unlisten') native.unlisten(String(call.event));
    else if (call.op === 'closeWindow') native.closeWindow(Number(call.id));
  });

  new QWebChannel(qt.webChannelTransport, function (channel) {
    native = channel.objects.glintdeck;
    native.answer.connect(function (id, ok, payload) {
      tell('answer', { id: id, ok: ok, payload: payload });
    });
    native.event_.connect(function (name, payload) {
      tell('event', { name: name, payload: payload });
    });
    tell('ready', null);
  });
})();
