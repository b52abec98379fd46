'use strict';

const { Server } = require('socket.io');
const { authenticate } = require('./lib/session');
const { TokenError } = require('./lib/jwt');
const { hostAllowed } = require('./lib/net');
const chat = require('./lib/chat');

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
      socket.data.user = { id: user.id, user_type: user.user_type, agent_id: user.agent_id };
      socket.data.claims = claims;
      return next();
    } catch (err) {
      if (err instanceof TokenError) return next(authError(err.code, err.message));
      return next(err);
    }
  });

  const presence = chat.presenceOf(ctx);
  // Presence goes to the people of the agency who may reach the person, never to their own sockets.
  const announce = (me, status, lastSeen) => chat.announcePresence(ctx, me, status, lastSeen);

  io.on('connection', (socket) => {
    const { claims } = socket.data;
    const me = socket.data.user;
    socket.join(`user:${claims.uid}`);
    socket.join(`session:${claims.sid}`);
    if (me.agent_id) socket.join(`agency:${me.agent_id}`);
    if (presence.connect(me.id)) announce(me, 'online', null);

    // Someone typing: relayed to the conversation's other people, with the typist's name.
    socket.on('typing', (payload) => {
      if (!payload || typeof payload !== 'object') return;
      try {
        chat.relayTyping(ctx, ctx.db.prepare('SELECT * FROM users WHERE id = ?').get(me.id), payload);
      } catch {
        // A malformed signal changes nothing.
      }
    });
    // The asking socket alone hears whether the person is online.
    socket.on('check_presence', (payload) => {
      if (!payload || typeof payload !== 'object') return;
      const person = chat.findPerson(ctx.db, me.agent_id, payload.userType, Number(payload.userId));
      if (!person || !chat.mayReadContact(ctx.db, me, person)) return;
      socket.emit('user_presence', {
        userId: person.id, userType: person.user_type,
        status: presence.isOnline(person.id) ? 'online' : 'offline', lastSeen: presence.lastSeenOf(person),
      });
    });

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
    socket.on('disconnect', () => {
      clearTimeout(expiry);
      if (presence.disconnect(me.id)) announce(me, 'offline', presence.lastSeen.get(me.id));
    });
  });

  return io;
}

module.exports = { attachRealtime };
