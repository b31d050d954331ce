// window.glintdeck: the page side of the shell's bridge. Injected at document creation, before any
// page script, so pages can feature-detect it synchronously; calls made before the channel is up
// wait for it.
(function () {
  'use strict';
  if (window.glintdeck || typeof qt === 'undefined' || !qt.webChannelTransport) return;

  /*@QWEBCHANNEL@*/

  var pending = Object.create(null);
  var handlers = Object.create(null);
  var nextId = 1;

  var native = new Promise(function (resolve) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var obj = channel.objects.glintdeck;
      obj.answer.connect(function (id, ok, payload) {
        var call = pending[id];
        if (!call) return;
        delete pending[id];
        if (!ok) {
          call.reject(payload);
          return;
        }
        var value;
        try {
          value = JSON.parse(payload);
        } catch (e) {
          call.reject('undecodable answer: ' + payload);
          return;
        }
        call.resolve(value);
      });
      obj.event_.connect(function (name, payload) {
        var list = handlers[name];
        if (!list || !list.length) return;
        var value;
        try {
          value = JSON.parse(payload);
        } catch (e) {
          return;
        }
        // A copy, so a handler that unlistens does not make its neighbour miss this event.
        list.slice().forEach(function (handler) {
          try {
            handler(value);
          } catch (e) {
            console.error(e);
          }
        });
      });
      resolve(obj);
    });
  });

  function call(register) {
    var id = nextId++;
    var promise = new Promise(function (resolve, reject) {
      pending[id] = { resolve: resolve, reject: reject };
    });
    native.then(function (obj) { register(obj, id); });
    return promise;
  }

  function invoke(command, args) {
    var text;
    try {
      text = JSON.stringify(args === undefined ? {} : args);
    } catch (e) {
      return Promise.reject('invalid args for command ' + command + ': ' + e.message);
    }
    return call(function (obj, id) { obj.invoke(id, String(command), text === undefined ? 'null' : text); });
  }

  function listen(event, handler) {
    var name = String(event);
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    (handlers[name] = handlers[name] || []).push(handler);
    return native.then(function (obj) {
      obj.listen(name);
      var active = true;
      return function unlisten() {
        if (!active) return;
        active = false;
        var list = handlers[name] || [];
        var at = list.indexOf(handler);
        if (at >= 0) list.splice(at, 1);
        obj.unlisten(name);
      };
    });
  }

  function closeWindow() {
    return call(function (obj, id) { obj.closeWindow(id); });
  }

  Object.defineProperty(window, 'glintdeck', {
    value: Object.freeze({ invoke: invoke, listen: listen, closeWindow: closeWindow }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
