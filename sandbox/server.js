#!/usr/bin/env node
'use strict';

const os = require('node:os');
const path = require('node:path');
const { startSandbox, DEFAULTS } = require('./app');

const USAGE = 'usage: node sandbox/server.js [--port 8787] [--db PATH] [--reset] [--access-ttl SECONDS]';

function defaultDbPath() {
  const base = process.env.XDG_DATA_HOME && path.isAbsolute(process.env.XDG_DATA_HOME)
    ? process.env.XDG_DATA_HOME
    : path.join(os.homedir(), '.local', 'share');
  return path.join(base, 'quorvel-sandbox', 'sandbox.db');
}

function parseArgs(argv) {
  const opts = { port: DEFAULTS.port, dbPath: defaultDbPath(), reset: false, accessTtl: DEFAULTS.accessTtl };
  const value = (i, flag) => {
    if (i + 1 >= argv.length) throw new Error(`${flag} needs a value`);
    return argv[i + 1];
  };
  const wholeNumber = (text, flag, min, max) => {
    if (!/^\d+$/.test(text) || Number(text) < min || Number(text) > max) throw new Error(`${flag} must be a whole number from ${min} to ${max}`);
    return Number(text);
  };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    const [flag, inline] = arg.startsWith('--') && arg.includes('=') ? [arg.slice(0, arg.indexOf('=')), arg.slice(arg.indexOf('=') + 1)] : [arg, null];
    const take = () => (inline !== null ? inline : value(i++, flag));
    switch (flag) {
      case '--port': opts.port = wholeNumber(take(), flag, 0, 65535); break;
      case '--db': opts.dbPath = take(); break;
      case '--reset': opts.reset = true; break;
      case '--access-ttl': opts.accessTtl = wholeNumber(take(), flag, 1, 30 * 24 * 3600); break;
      case '--help': case '-h': console.log(USAGE); process.exit(0); break;
      default: throw new Error(`unknown argument: ${arg}`);
    }
  }
  return opts;
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (err) {
    console.error(`${err.message}\n${USAGE}`);
    process.exit(2);
  }
  const sandbox = await startSandbox(opts);
  const stop = () => {
    const force = setTimeout(() => process.exit(0), 2000);
    force.unref();
    sandbox.close().then(() => process.exit(0));
  };
  process.once('SIGTERM', stop);
  process.once('SIGINT', stop);
  // Announced only once a stop signal is handled: whoever waits for this line may stop us at once.
  console.log(`sandbox listening on ${sandbox.url}`);
}

main().catch((err) => {
  console.error(`sandbox failed to start: ${err.message}`);
  process.exit(1);
});
