'use strict';

const { Server } = require('socket.io');
const { authenticate } = require('./lib/session');
const { TokenError } = require('./lib/jwt');
const { hostAllowed } = require('./lib/net');

function authError(code, message) {
  const err = new Error(message);
  err.data = { code, message, status: 401 };
  return err;
}

function attachRealtime(ctx, httpServer) {
  const io = new Server(httpServer, {
    path: '/socket.io',
    serveClient: false,
    allowRequest: (req, callback) => callback(null, hostAllowed(req)),
  });

  io.use((socket, next) => {
    const token = socket.handshake.auth && socket.handshake.auth.token;
    try {
      const { claims, user } = authenticate(ctx, typeof token === 'string' ? token : '');
      socket.data.user = { id: user.id, user_type: user.user_type };
      socket.data.claims = claims;
      return next();
    } catch (err) {
      if (err instanceof TokenError) return next(authError(err.code, err.message));
      return next(err);
    }
  });

  io.on('connection', (socket) => {
    const { claims } = socket.data;
    socket.join(`user:${claims.uid}`);
    socket.join(`session:${claims.sid}`);

    // The channel lives no longer than the token that opened it; the client
    // refreshes and reconnects with the new one.
    const left = claims.exp * 1000 - Date.now();
    const expiry = setTimeout(() => {
      socket.emit('socket_auth_error', { code: 'AUTH_TOKEN_EXPIRED', error: 'Authentication token has expired', status: 401 });
      socket.disconnect(true);
    }, Math.max(0, left));
    expiry.unref();

    socket.on('heartbeat', (payload) => {
      const sent = payload && typeof payload === 'object' ? payload.timestamp : undefined;
      socket.emit('heartbeat_ack', { timestamp: new Date().toISOString(), received: sent === undefined ? null : sent });
    });
    socket.on('disconnect', () => clearTimeout(expiry));
  });

  return io;
}

module.exports = { attachRealtime };
