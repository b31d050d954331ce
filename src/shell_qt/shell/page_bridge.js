// window.glintdeck: the page side of the shell's bridge. Injected at document creation, before any
// page script, so pages can feature-detect it synchronously. It talks to the channel side
// (channel_bridge.js), which holds the web channel in a script world of its own, through events
// on the document; calls made before the channel side is ready wait for it.
(function () {
  'use strict';
  if (window.glintdeck) return;

  var PREFIX = 'glintdeck-bridge:';
  var pending = Object.create(null);
  var handlers = Object.create(null);
  var nextId = 1;
  var markReady;
  var ready = new Promise(function (resolve) {
    markReady = resolve;
  });

  function send(call) {
    document.dispatchEvent(new CustomEvent(PREFIX + 'call', { detail: call }));
  }

  document.addEventListener(PREFIX + 'ready', function () {
    markReady();
  });
  document.addEventListener(PREFIX + 'answer', function (e) {
    var answer = e.detail || {};
    var call = pending[answer.id];
    if (!call) return;
    delete pending[answer.id];
    if (!answer.ok) {
      call.reject(answer.payload);
      return;
    }
    var value;
    try {
      value = JSON.parse(answer.payload);
    } catch (err) {
      call.reject('undecodable answer: ' + answer.payload);
      return;
    }
    call.resolve(value);
  });
  document.addEventListener(PREFIX + 'event', function (e) {
    var event = e.detail || {};
    var list = handlers[event.name];
    if (!list || !list.length) return;
    var value;
    try {
      value = JSON.parse(event.payload);
    } catch (err) {
      return;
    }
    // A copy, so a handler that unlistens does not make its neighbour miss this event.
    list.slice().forEach(function (handler) {
      try {
        handler(value);
      } catch (err) {
        console.error(err);
      }
    });
  });
  // The channel side may have come up first: it answers with ready.
  document.dispatchEvent(new CustomEvent(PREFIX + 'hello'));

  function call(make) {
    var id = nextId++;
    var promise = new Promise(function (resolve, reject) {
      pending[id] = { resolve: resolve, reject: reject };
    });
    ready.then(function () { send(make(id)); });
    return promise;
  }

  function invoke(command, args) {
    var name;
    try {
      name = String(command);
    } catch (e) {
      return Promise.reject('invalid command name: it cannot be read as text');
    }
    var text;
    try {
      text = JSON.stringify(args === undefined ? {} : args);
    } catch (e) {
      return Promise.reject('invalid args for command ' + name + ': ' + e.message);
    }
    return call(function (id) {
      return { op: 'invoke', id: id, command: name, args: text === undefined ? 'null' : text };
    });
  }

  function listen(event, handler) {
    var name = String(event);
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    (handlers[name] = handlers[name] || []).push(handler);
    return ready.then(function () {
      send({ op: 'listen', event: name });
      var active = true;
      return function unlisten() {
        if (!active) return;
        active = false;
        var list = handlers[name] || [];
        var at = list.indexOf(handler);
        if (at >= 0) list.splice(at, 1);
        send({ op: 'unlisten', event: name });
      };
    });
  }

  function closeWindow() {
    return call(function (id) {
      return { op: 'closeWindow', id: id };
    });
  }

  Object.defineProperty(window, 'glintdeck', {
    value: Object.freeze({ invoke: invoke, listen: listen, closeWindow: closeWindow }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
