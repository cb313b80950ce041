// The library's own thread: the page (app.js) sends it calls of the
// functions that web/binding.cpp exports, { id, name, args }, and it answers
// each in turn with { id, result } or { id, error }. A long explanation runs
// here without stopping the page; the page ends a call it no longer wants by
// ending this worker and starting another.
'use strict';

importScripts('lossless.js', 'dom.js');

const library = LosslessModule();

// The members of the explanation that are sent one element at a time.
const inParts = new Set(['sections', 'analysis']);

// Asked with `parts: true`, the worker reads the JSON the call returns and
// sends it in parts, { id, path, value } each, then { id, result: null }:
// the megabytes of JSON of a large input, read on the page's thread or sent
// to it in one message, would hold the page up for longer than a frame. A
// sentence of very many names goes packed (dom.js).
function sendParts(id, json) {
  const whole = JSON.parse(json);
  for (const [key, value] of Object.entries(whole)) {
    if (!inParts.has(key) || value === null || typeof value !== 'object') {
      self.postMessage({ id, path: [key], value });
      continue;
    }
    const list = Array.isArray(value);
    self.postMessage({ id, path: [key], value: list ? [] : {} });
    for (const [at, part] of Object.entries(value)) {
      if (key === 'sections') part.items.forEach(self.losslessDom.pack);
      self.postMessage({ id, path: [key, list ? Number(at) : at], value: part });
    }
  }
  self.postMessage({ id, result: null });
}

self.onmessage = async (event) => {
  const { id, name, args, parts } = event.data;
  try {
    const m = await library;
    if (typeof m[name] !== 'function') {
      throw new Error(`the library has no function ${name}`);
    }
    const result = m[name](...args);
    if (parts) sendParts(id, result);
    else self.postMessage({ id, result });
  } catch (e) {
    self.postMessage({ id, error: String(e) });
  }
};
