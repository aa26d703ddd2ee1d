// The page's service worker: the game plays offline after one visit. Every file is asked of the
// network first, so an online visit always runs the build that is served, and kept in the cache,
// which answers when the network does not. The page names the files of the build it runs once
// this worker controls it (the first visit loads them before it does), and they are cached then.
'use strict';
const kCache = 'procession';
const kShell = ['./', 'index.html', 'procession.js', 'audio_worklet.js', 'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kShell)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('message', (event) => {
  const files = event.data && event.data.cache;
  if (!Array.isArray(files)) return;
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(files)).then(() => {
    if (event.source) event.source.postMessage({ cached: files.length });
  }));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, { ignoreSearch: true }).then((cached) => {
    if (cached) return cached;
    return new Response('offline, and not kept from an earlier visit', { status: 503 });
  })));
});
