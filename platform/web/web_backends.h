#pragma once
// The browser's backends, installed once at start-up in place of the desktop's: the Web Audio
// output (an AudioWorklet on a ring a mixer thread fills, or, in a build without threads, a
// ScriptProcessor mixing on the page's thread). The window is platform/web/window.h.
namespace procession {

void InstallWebBackends();

// Copies the files the page keeps (settings, scores, replays) from memory into the browser's
// storage (IndexedDB), whole: called after each save. A sync asked while one runs follows it.
void SyncWebStorage();

}  // namespace procession
