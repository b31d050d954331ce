'use strict';
// The test hook, `window.glintdeckTest`: the named operations by which tests (page, end-to-end and
// benchmarks) put the overlay into a state and read it back, instead of writing `state`. Each write
// wakes the frame loop as an input would; a caller that needs the frame at once calls drawFrame().
// Reads give copies, so nothing a test holds can change the page's state afterwards.

var glintdeckTest = (function () {
  var drawings = overlayDrawings;

  function copy(value) {
    return structuredClone(value);
  }

  function drawingKind(name) {
    var kind = overlayKinds[name];
    if (!kind || kind.role !== 'drawings') throw new Error('no drawing kind ' + name);
    return name;
  }

  function finishedEntry(kind, index) {
    var entry = drawings.finished(drawingKind(kind))[index];
    if (!entry) throw new Error('no finished drawing ' + kind + '[' + index + ']');
    return entry;
  }

  function changed(result) {
    wake();
    return result;
  }

  return {
    // A copy of the whole state record.
    read: function () {
      return copy(state);
    },
    // A field of the state record set to a value (a setting, the cursor record, a flag).
    set: function (field, value) {
      if (!Object.prototype.hasOwnProperty.call(state, field)) throw new Error('no state field ' + field);
      state[field] = copy(value);
      return changed();
    },
    // The data of the finished drawings of a kind, in list order, and of the one in progress.
    drawings: function (kind) {
      return drawings.finished(drawingKind(kind)).map(function (entry) { return copy(entry.data); });
    },
    current: function (kind) {
      var entry = drawings.current(drawingKind(kind));
      return entry ? copy(entry.data) : null;
    },
    // A finished drawing, released at `releasedAt` (now when not given), as the newest one.
    addDrawing: function (kind, data, releasedAt) {
      drawings.add(drawingKind(kind), copy(data), releasedAt === undefined ? performance.now() : releasedAt);
      return changed();
    },
    // The data of a finished drawing replaced, the drawing keeping its place and release time.
    replaceDrawing: function (kind, index, data) {
      finishedEntry(kind, index).data = copy(data);
      return changed();
    },
    removeDrawing: function (kind, index) {
      drawings.remove(finishedEntry(kind, index));
      return changed();
    },
    // A drawing of a kind in progress, as its tool would hold it mid-drag, or none.
    startDrawing: function (kind, data) {
      drawings.start(drawingKind(kind), copy(data));
      return changed();
    },
    dropCurrent: function (kind) {
      var entry = drawings.current(drawingKind(kind));
      if (entry) drawings.remove(entry);
      return changed();
    },
    // Each drawing's opacity at `now` and whether parts of it fade on their own time.
    looks: function (now) {
      return drawings.list().map(function (entry) {
        var look = drawings.look(entry, now);
        return { kind: entry.kind, opacity: look.opacity, trail: look.trail !== null };
      });
    },
    addPulse: function (pulse) {
      state.clicks.push(copy(pulse));
      return changed();
    },
    addChip: function (chip) {
      state.keyChips.push(copy(chip));
      return changed();
    },
    addWheelMark: function (mark) {
      state.wheelMarks.push(copy(mark));
      return changed();
    },
  };
})();
