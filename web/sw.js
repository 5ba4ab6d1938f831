// Keeps the game's files for offline play. The build writes its content hash and
// file list in here, so a new build is a new worker with a cache of its own; the
// previous cache goes once the new one is complete.
'use strict';
var BUILD = '@BUILD@';
var FILES = @FILES@;
var CACHE = 'skybounce-' + BUILD;
var scope = new URL('./', self.location).href;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Straight from the server: a half-updated HTTP cache must not mix two builds.
    return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: 'no-cache' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('skybounce-') === 0 && n !== CACHE; })
                            .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

// The build's own files come from the cache; everything else (the remote answers,
// the collector) goes to the network as it would without this worker.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || request.url.indexOf(scope) !== 0) return;
  var path = request.url.slice(scope.length).replace(/[?#].*$/, '');
  if (request.mode === 'navigate' && (path === '' || path === 'index.html')) path = 'index.html';
  if (FILES.indexOf(path) < 0) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(path).then(function (hit) { return hit || fetch(request); });
  }));
});
