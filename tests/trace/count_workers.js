// Preloaded into Node (node --require) by wasm_trace.sh: counts the Workers the program
// starts (each thread of the WebAssembly build is one, the one main runs on among them) and
// writes the count to the file $TREVALO_WORKER_COUNT names when the process exits.
'use strict';
const threads = require('worker_threads');
if (threads.isMainThread && process.env.TREVALO_WORKER_COUNT) {
  let started = 0;
  const Worker = threads.Worker;
  threads.Worker = class extends Worker {
    constructor(...args) {
      super(...args);
      ++started;
    }
  };
  process.on('exit', () => require('fs').writeFileSync(process.env.TREVALO_WORKER_COUNT, `${started}\n`));
}
