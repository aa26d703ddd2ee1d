// Runs before main in a program built for node: getenv sees the host's environment, as a desktop
// program's does (the settings path, the asset folders), instead of emscripten's stand-in values.
if (typeof process === 'object' && process.env) {
  Module['preRun'] = (Module['preRun'] || []).concat([function () {
    for (const name of Object.keys(process.env)) ENV[name] = process.env[name];
  }]);
}
