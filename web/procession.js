// The game's page: sizes the canvas to the viewport, passes the page's pointer, touch and key
// events to the game with their own times, shows its frames, plays its sound through Web Audio,
// keeps its files (settings, scores, replays) in IndexedDB, and loads the program: the build with
// threads on a cross-origin isolated page, else the one without (nothreads/).
//
// URL parameters, for tests and measurements:
//   size=WxH     frames of exactly W x H pixels (else the canvas's size on the screen)
//   clock=fixed  the game's clock moves a sixtieth of a second each animation frame, whatever
//                the real time: the same frames every run
//   stop=N       the loop stops after N frames (window.procession.stopped)
//   scene=NAME   the scene to start (else the game's own first scene)
(function () {
  'use strict';
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const status = document.getElementById('status');
  const context2d = canvas.getContext('2d', { alpha: false });
  // The folder the game keeps its files in (its settings path under emscripten's home).
  const storageDir = '/home/web_user/.local/share/procession';

  const fixedSize = (params.get('size') || '').match(/^(\d+)x(\d+)$/);
  const fixedClock = params.get('clock') === 'fixed';
  const stopAfter = parseInt(params.get('stop') || '0', 10);

  // What tests and measurements read.
  const probe = {
    frames: 0, presented: 0, firstFrameAt: 0, stopped: false, frameTimes: [], synced: 0, storageReady: false,
    audioState: () => (audio.context ? audio.context.state : 'none'),
    audioMode: () => audio.mode,
    audioPeak: () => {
      if (!audio.analyser) return 0;
      const data = new Float32Array(audio.analyser.fftSize);
      audio.analyser.getFloatTimeDomainData(data);
      let peak = 0;
      for (const v of data) peak = Math.max(peak, Math.abs(v));
      return peak;
    },
    // The pages shown, the run's tally and run time (the program's procession_web_state).
    state: () => (ready ? JSON.parse(UTF8ToString(Module._procession_web_state())) : null),
    threads: typeof SharedArrayBuffer !== 'undefined' && self.crossOriginIsolated === true,
  };
  window.procession = probe;

  // ---- the canvas: portrait, as large as the viewport allows -------------------------------------
  let damaged = true;
  function layout() {
    const vw = window.innerWidth, vh = window.innerHeight;
    // The game's canvas is 9:16; the page's black shows around it.
    let cssW = vw, cssH = Math.round(vw * 16 / 9);
    if (cssH > vh) { cssH = vh; cssW = Math.round(vh * 9 / 16); }
    canvas.style.width = cssW + 'px';
    canvas.style.height = cssH + 'px';
    let w, h;
    if (fixedSize) {
      w = parseInt(fixedSize[1], 10); h = parseInt(fixedSize[2], 10);
    } else {
      const ratio = Math.min(window.devicePixelRatio || 1, 2);
      w = Math.max(1, Math.round(cssW * ratio)); h = Math.max(1, Math.round(cssH * ratio));
    }
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w; canvas.height = h;  // clears the canvas: the next frame is presented anew
      damaged = true;
    }
  }
  layout();
  window.addEventListener('resize', layout);
  document.addEventListener('visibilitychange', () => { damaged = true; if (document.hidden) syncStorage(); });
  window.addEventListener('pagehide', () => syncStorage());

  // ---- the clock ---------------------------------------------------------------------------------
  let origin = performance.now();
  let fixedNow = 0, iteration = 0;
  function seconds() { return fixedClock ? fixedNow : (performance.now() - origin) / 1000; }
  function eventSeconds(event) {
    if (fixedClock) return fixedNow;
    // Event times are on the page's performance clock; a browser that stamps otherwise (an epoch
    // time) gives the moment it is handled instead.
    const t = event.timeStamp;
    if (!(t > 0) || t > performance.now() + 1000) return seconds();
    return (t - origin) / 1000;
  }

  // ---- input -------------------------------------------------------------------------------------
  function post(phase, event) {
    if (!ready) return;
    const rect = canvas.getBoundingClientRect();
    const x = (event.clientX - rect.left) * canvas.width / rect.width;
    const y = (event.clientY - rect.top) * canvas.height / rect.height;
    Module._procession_web_pointer(phase, event.pointerId, event.pointerType === 'mouse' ? 1 : 0, event.button, x, y,
                                   eventSeconds(event));
  }
  canvas.addEventListener('pointerdown', (e) => {
    startSound();
    if (e.pointerType !== 'mouse') canvas.setPointerCapture(e.pointerId);
    post(0, e);
    e.preventDefault();
  });
  canvas.addEventListener('pointerup', (e) => { post(1, e); e.preventDefault(); });
  canvas.addEventListener('pointercancel', (e) => post(1, e));
  canvas.addEventListener('pointermove', (e) => post(2, e));
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  function key(down, e) {
    if (e.ctrlKey || e.metaKey) return;  // the browser's own shortcuts
    if (down) startSound();
    // F11 and Alt+Enter belong to the window: they toggle fullscreen and reach no scene.
    if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
      if (down) toggleFullscreen();
      e.preventDefault();
      return;
    }
    if (e.repeat) { e.preventDefault(); return; }
    if (!ready) return;
    Module.ccall('procession_web_key', null, ['number', 'string', 'number'], [down ? 1 : 0, e.key, eventSeconds(e)]);
    if (e.key !== 'F5' && e.key !== 'F12') e.preventDefault();
  }
  window.addEventListener('keydown', (e) => key(true, e));
  window.addEventListener('keyup', (e) => key(false, e));

  // ---- fullscreen --------------------------------------------------------------------------------
  let fullscreenToggled = false;
  function requestFullscreen(on) {
    const root = document.documentElement;
    if (on) {
      if (!document.fullscreenEnabled || !root.requestFullscreen) return false;
      root.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
    } else if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    }
    return true;
  }
  function toggleFullscreen() { requestFullscreen(!document.fullscreenElement); }
  document.getElementById('fullscreen').addEventListener('click', () => { startSound(); toggleFullscreen(); });
  document.addEventListener('fullscreenchange', () => { fullscreenToggled = true; damaged = true; });

  // ---- sound -------------------------------------------------------------------------------------
  const audio = { context: null, analyser: null, mode: 'none', lastTime: -1, lastAt: 0 };
  function makeContext(sampleRate) {
    const Context = window.AudioContext || window.webkitAudioContext;
    audio.context = new Context({ sampleRate: sampleRate, latencyHint: 'interactive' });
    audio.analyser = audio.context.createAnalyser();
    audio.analyser.fftSize = 2048;
  }
  // Browsers start sound only on a press: the first one resumes the context.
  function startSound() {
    if (audio.context && audio.context.state !== 'running') audio.context.resume().catch(() => {});
  }
  function output(node) {
    node.connect(audio.context.destination);
    node.connect(audio.analyser);
    startSound();
  }

  // ---- the game's storage ------------------------------------------------------------------------
  let syncing = false, syncAgain = false;
  function syncStorage() {
    if (!probe.storageReady) return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, (error) => {
      syncing = false;
      if (error) console.error('procession: saving to the browser storage failed: ' + error);
      else probe.synced++;
      if (syncAgain) { syncAgain = false; syncStorage(); }
    });
  }

  // ---- what the program calls (platform/web/) ----------------------------------------------------
  let ready = false;
  let imageData = null;
  const page = {
    canvas: canvas,
    open: () => { origin = performance.now(); },
    seconds: seconds,
    presentAhead: () => (fixedClock ? 0 : 1 / 60),
    setFullscreen: (on) => {
      // Allowed only during a press (the options page's switch is one).
      if (on && navigator.userActivation && !navigator.userActivation.isActive) return false;
      return requestFullscreen(on);
    },
    takeFullscreenToggle: () => { const t = fullscreenToggled; fullscreenToggled = false; return t; },
    takeDamage: () => { const d = damaged; damaged = false; return d; },
    present: (pointer, width, height) => {
      if (canvas.width !== width || canvas.height !== height) { canvas.width = width; canvas.height = height; }
      if (!imageData || imageData.width !== width || imageData.height !== height)
        imageData = context2d.createImageData(width, height);
      imageData.data.set(HEAPU8.subarray(pointer, pointer + width * height * 4));
      context2d.putImageData(imageData, 0, 0);
      if (probe.presented++ === 0) {
        probe.firstFrameAt = performance.now();
        status.remove();
      }
    },
    audioClockNow: () => {
      const now = performance.now();
      if (!audio.context) return now / 1000;
      // currentTime moves a render quantum at a time; between moves the page's clock carries it on.
      const t = audio.context.currentTime;
      if (t !== audio.lastTime) { audio.lastTime = t; audio.lastAt = now; }
      return t + (audio.context.state === 'running' ? Math.min((now - audio.lastAt) / 1000, 0.02) : 0);
    },
    audioLatency: () => (audio.context ? (audio.context.baseLatency || 0) + (audio.context.outputLatency || 0) : 0),
    startAudioWorklet: (sampleRate, shared, ring, capacity) => {
      makeContext(sampleRate);
      audio.mode = 'worklet';
      audio.context.audioWorklet.addModule('audio_worklet.js').then(() => {
        const node = new AudioWorkletNode(audio.context, 'procession-ring',
                                          { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
        node.port.postMessage({ memory: HEAPU8.buffer, shared: shared, ring: ring, capacity: capacity });
        output(node);
      }).catch((error) => console.error('procession: the sound worklet did not start: ' + error));
    },
    startAudioScriptProcessor: (sampleRate, frames) => {
      makeContext(sampleRate);
      audio.mode = 'script-processor';
      const node = audio.context.createScriptProcessor(frames, 0, 2);
      node.onaudioprocess = (e) => {
        const left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
        const ctx = audio.context;
        const pointer = Module._procession_web_audio_fill(frames, ctx.currentTime, e.playbackTime - ctx.currentTime);
        if (!pointer) { left.fill(0); right.fill(0); return; }
        const mix = HEAPF32.subarray(pointer >> 2, (pointer >> 2) + 2 * frames);
        for (let i = 0; i < frames; i++) { left[i] = mix[2 * i]; right[i] = mix[2 * i + 1]; }
      };
      output(node);
    },
    syncStorage: syncStorage,
  };

  // ---- the program ---------------------------------------------------------------------------------
  const args = [];
  if (params.get('scene')) args.push('--scene', params.get('scene'));
  window.Module = {
    page: page,
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    preRun: [() => {
      ENV.PROCESSION_ASSETS = '/assets';
      ENV.PROCESSION_GENERATED_ASSETS = '/generated';
      FS.mkdirTree(storageDir);
      FS.mount(IDBFS, {}, storageDir);
      addRunDependency('procession-storage');
      FS.syncfs(true, (error) => {
        if (error) console.error('procession: the browser storage could not be read: ' + error);
        probe.storageReady = true;
        removeRunDependency('procession-storage');
      });
    }],
    onRuntimeInitialized: () => { ready = true; },
    preMainLoop: () => {
      probe.frameStart = performance.now();
      if (fixedClock) fixedNow = iteration / 60;
      iteration++;
    },
    postMainLoop: () => {
      probe.frames++;
      probe.frameTimes.push(performance.now() - probe.frameStart);
      if (probe.frameTimes.length > 4000) probe.frameTimes.splice(0, 2000);
      if (stopAfter > 0 && probe.frames >= stopAfter && !probe.stopped) {
        probe.stopped = true;
        Module.pauseMainLoop();
      }
    },
  };
  // Threads need a cross-origin isolated page; elsewhere (a static host that sets no headers) the
  // build without them plays the same game.
  const folder = probe.threads ? '' : 'nothreads/';
  if (folder) Module.locateFile = (file) => folder + file;
  const program = document.createElement('script');
  program.src = folder + 'procession-game.js';
  document.body.appendChild(program);

  // ---- offline -----------------------------------------------------------------------------------
  // The service worker keeps the files of this build, so the next visit plays without a network.
  probe.offlineReady = false;
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    const files = ['procession-game.js', 'procession-game.wasm', 'procession-game.data']
      .map((f) => folder + f).concat(probe.threads ? ['procession-game.worker.js'] : []);
    navigator.serviceWorker.addEventListener('message', (event) => {
      if (event.data && event.data.cached) probe.offlineReady = true;
    });
    navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready).then((registration) => {
      registration.active.postMessage({ cache: files });
    }).catch((error) => console.warn('procession: no offline copy: ' + error));
  }
})();
