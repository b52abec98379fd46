// A Socket.IO 4 server on 127.0.0.1 for the real-time client tests.
// Usage: node socketio_test_server.js [port] [pingIntervalMs] [pingTimeoutMs]
// Prints "PORT <n>" once listening, then one JSON line per thing it saw.
// Reads one JSON command per line on stdin.
'use strict';
const http = require('http');
const readline = require('readline');
const { Server } = require('socket.io');

const port = Number(process.argv[2] || 0);
const pingInterval = Number(process.argv[3] || 25000);
const pingTimeout = Number(process.argv[4] || 20000);

const out = (obj) => process.stdout.write(JSON.stringify(obj) + '\n');

const httpServer = http.createServer();
const io = new Server(httpServer, { path: '/socket.io', pingInterval, pingTimeout, serveClient: false });

io.use((socket, next) => {
  const token = socket.handshake.auth && socket.handshake.auth.token;
  out({ type: 'handshake', token: token === undefined ? null : token, transport: socket.conn.transport.name });
  if (token === 'bad-token') {
    const err = new Error('Invalid token');
    err.data = { code: 'AUTH_TOKEN_INVALID', status: 401 };
    return next(err);
  }
  if (token === 'busy-token') {
    const err = new Error('Server busy');
    err.data = { code: 'SERVER_BUSY', status: 503 };
    return next(err);
  }
  next();
});

io.on('connection', (socket) => {
  out({ type: 'connection', id: socket.id, token: socket.handshake.auth.token, transport: socket.conn.transport.name });
  socket.conn.on('upgrade', (transport) => out({ type: 'upgrade', id: socket.id, transport: transport.name }));
  socket.onAny((event, ...args) => {
    const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
    out({ type: 'event', id: socket.id, event, args });
    if (ack) ack({ ok: true, echo: args[0] === undefined ? null : args[0] });
  });
  socket.on('disconnect', (reason) => out({ type: 'disconnect', id: socket.id, reason }));
});

function freeze() {
  // The server goes quiet: no more pings, and it stops waiting for pongs.
  const dummy = { refresh() {}, unref() {} };
  for (const conn of Object.values(io.engine.clients)) {
    clearTimeout(conn.pingIntervalTimer);
    clearTimeout(conn.pingTimeoutTimer);
    conn.pingIntervalTimer = dummy;
    conn.pingTimeoutTimer = dummy;
    conn.schedulePing = () => {};
    conn.resetPingTimeout = () => {};
  }
}

const commands = {
  emit: (c) => io.emit(c.event, c.data),
  disconnectAll: () => io.disconnectSockets(true),
  dropAll: () => { for (const conn of Object.values(io.engine.clients)) conn.close(); },
  freeze,
  quit: () => process.exit(0),
};

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  let c;
  try { c = JSON.parse(line); } catch (e) { out({ type: 'bad-command', line }); return; }
  const run = commands[c.cmd];
  if (!run) { out({ type: 'bad-command', line }); return; }
  run(c);
  out({ type: 'done', cmd: c.cmd });
});
process.stdin.on('end', () => process.exit(0));

httpServer.listen(port, '127.0.0.1', () => {
  process.stdout.write('PORT ' + httpServer.address().port + '\n');
});
