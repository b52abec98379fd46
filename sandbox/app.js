'use strict';

const http = require('node:http');
const express = require('express');
const { openDatabase, setting } = require('./db');
const { attachRealtime } = require('./realtime');
const { FailureLimiter } = require('./lib/limiter');
const { errorMiddleware, notFound } = require('./lib/http');
const { guardHost } = require('./lib/net');
const { helpdeskRouter, globalSupportRouter } = require('./routes/support');
const { billingRouter, automationRouter } = require('./routes/billing');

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
  app.use('/storage', require('./routes/storage')(ctx));
  app.use(express.json({ limit: '1mb' }));

  app.use('/api/auth', require('./routes/auth')(ctx));
  app.use('/api/public', require('./routes/public')(ctx));
  app.use('/api/agent/notifications', require('./routes/notifications')(ctx, 'agent_staff'));
  app.use('/api/landlord/notifications', require('./routes/notifications')(ctx, 'landlord'));
  app.use('/api/tenant/notifications', require('./routes/notifications')(ctx, 'tenant'));
  app.use('/api/agent/support', helpdeskRouter(ctx));
  app.use('/api/global/support', globalSupportRouter(ctx));
  app.use('/api/agent/banking', require('./routes/banking')(ctx));
  app.use('/api/agent/cash', require('./routes/cash').cashRouter(ctx));
  app.use('/api/agent/billing', billingRouter(ctx));
  app.use('/api/agent/billing-automation', automationRouter(ctx));
  app.use('/api/agent/agent-settings', require('./routes/settings')(ctx));
  app.use('/api/agent/staff', require('./routes/staff')(ctx));
  app.use('/api/agent/landlords', require('./routes/landlords')(ctx));
  app.use('/api/agent/system-logs', require('./routes/system_logs')(ctx));
  app.use('/api/agent/properties', require('./routes/properties')(ctx));
  app.use('/api/agent/dashboard', require('./routes/financials')(ctx));
  app.use('/api/agent/maintenance', require('./routes/maintenance')(ctx));
  app.use('/api/agent/tenants', require('./routes/tenants')(ctx));
  app.use('/api/agent/deposits', require('./routes/deposits')(ctx));
  app.use('/api/agent/reports', require('./routes/reports')(ctx));
  app.use('/api/agent', require('./routes/agent')(ctx));
  app.use('/__sandbox', require('./routes/dev')(ctx));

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
