'use strict';

const fs = require('node:fs');
const path = require('node:path');

// Route modules: each file under routes/ says where its routers go, so a new
// subsystem adds one file and app.js stays as it is.
//
//   module.exports = defineRoutes(mount('/api/agent/things', thingsRouter));
//
// `build(ctx)` makes the router. A mount with `beforeBody` is put ahead of the
// JSON body parser (it reads raw bodies itself).

function mount(at, build, { beforeBody = false } = {}) {
  if (typeof at !== 'string' || !/^\/[A-Za-z0-9_/-]*$/.test(at)) throw new Error(`routes: bad mount path ${JSON.stringify(at)}`);
  if (typeof build !== 'function') throw new Error(`routes: the router of ${at} must be built by a function`);
  return Object.freeze({ at, build, beforeBody });
}

function defineRoutes(...mounts) {
  return { mounts: Object.freeze(mounts) };
}

const depth = (at) => at.split('/').filter(Boolean).length;

// Every mount of the route modules in `dir`: the deeper paths first, so a
// router on a prefix ("/api/agent") never stands before one under it; then by
// path and file for a stable order. The same path twice is refused.
function loadRoutes(dir = path.join(__dirname, '..', 'routes')) {
  const mounts = [];
  for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.js')).sort()) {
    const mod = require(path.join(dir, file));
    if (!mod || !Array.isArray(mod.mounts)) throw new Error(`routes/${file} exports no defineRoutes(...)`);
    for (const m of mod.mounts) mounts.push({ ...m, file });
  }
  const seen = new Map();
  for (const m of mounts) {
    if (seen.has(m.at)) throw new Error(`routes: ${m.at} is mounted by both ${seen.get(m.at)} and ${m.file}`);
    seen.set(m.at, m.file);
  }
  return mounts.sort((a, b) => depth(b.at) - depth(a.at) || (a.at < b.at ? -1 : a.at > b.at ? 1 : 0));
}

module.exports = { mount, defineRoutes, loadRoutes };
