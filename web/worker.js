// The library's own thread: the page (app.js) sends it calls of the
// functions that web/binding.cpp exports, { id, name, args }, and it answers
// each in turn with { id, result } or { id, error }. A long explanation runs
// here without stopping the page; the page ends a call it no longer wants by
// ending this worker and starting another.
'use strict';

importScripts('lossless.js');

const library = LosslessModule();

self.onmessage = async (event) => {
  const { id, name, args } = event.data;
  try {
    const m = await library;
    if (typeof m[name] !== 'function') {
      throw new Error(`the library has no function ${name}`);
    }
    self.postMessage({ id, result: m[name](...args) });
  } catch (e) {
    self.postMessage({ id, error: String(e) });
  }
};
