'use strict';

const http = require('node:http');
const express = require('express');
const { openDatabase, setting } = require('./db');
const { attachRealtime } = require('./realtime');
const { FailureLimiter } = require('./lib/limiter');
const { errorMiddleware, notFound } = require('./lib/http');
const { guardHost } = require('./lib/net');
const { loadRoutes } = require('./lib/routes');
const { writeFaultGate } = require('./routes/dev');

const DEFAULTS = { port: 8787, accessTtl: 900, refreshTtl: 7 * 24 * 3600, reset: false, log: (line) => console.log(line) };

function buildApp(ctx) {
  const app = express();
  app.disable('x-powered-by');
  app.set('etag', false);
  app.use(guardHost);
  app.use((_req, res, next) => {
    res.set('Cache-Control', 'no-store');
    next();
  });
  app.use(writeFaultGate(ctx));
  // Each file of routes/ says where its routers go (lib/routes.js).
  const mounts = loadRoutes();
  for (const m of mounts.filter((x) => x.beforeBody)) app.use(m.at, m.build(ctx));
  app.use(express.json({ limit: '1mb' }));
  for (const m of mounts.filter((x) => !x.beforeBody)) app.use(m.at, m.build(ctx));

  app.use(notFound);
  app.use(errorMiddleware);
  return app;
}

// Opens the database and listens on 127.0.0.1; resolves once the port is bound.
async function startSandbox(options = {}) {
  const config = { ...DEFAULTS, ...options };
  const db = openDatabase(config.dbPath, { reset: config.reset });
  let port = null;
  const ctx = {
    db,
    config,
    secret: setting(db, 'jwt_secret'),
    io: null,
    origin: () => `http://127.0.0.1:${port}`,
    lastCodes: new Map(),
    writeFault: null,
    loginLimiter: new FailureLimiter({ max: 5, windowMs: 60_000 }),
    resetLimiter: new FailureLimiter({ max: 5, windowMs: 15 * 60_000 }),
    log: config.log,
  };
  const server = http.createServer(buildApp(ctx));
  ctx.io = attachRealtime(ctx, server);

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(config.port, '127.0.0.1', resolve);
  });
  port = server.address().port;

  let closing = null;
  const close = () => {
    if (!closing) {
      closing = new Promise((resolve) => {
        ctx.io.close();
        server.closeAllConnections?.();
        server.close(() => {
          db.close();
          resolve();
        });
      });
    }
    return closing;
  };
  return { ctx, server, port, url: ctx.origin(), close };
}

module.exports = { startSandbox, DEFAULTS };
