'use strict';

const crypto = require('node:crypto');
const jwt = require('./jwt');
const { sha256, randomToken } = require('./secrets');
const { HttpError } = require('./http');

const nowIso = () => new Date().toISOString();

function findUser(db, id) {
  return db.prepare('SELECT * FROM users WHERE id = ?').get(id);
}

// The signed-in account as the client's `User` record reads it.
function publicUser(ctx, row) {
  const agency = row.agent_id ? ctx.db.prepare('SELECT * FROM agencies WHERE id = ?').get(row.agent_id) : null;
  return {
    id: row.id,
    agent_id: row.agent_id,
    user_type: row.user_type,
    email: row.email,
    phone: row.phone,
    status: row.status,
    profile_picture: row.profile_picture_key ? `${ctx.origin()}/storage/${row.profile_picture_key}` : null,
    first_name: row.first_name,
    middle_name: row.middle_name,
    last_name: row.last_name,
    job_title: row.job_title,
    department: row.department,
    is_primary_contact: Boolean(row.is_primary_contact),
    agent_name: agency ? agency.name : null,
    agent_info: agency ? {
      name: agency.name,
      trading_name: agency.trading_name,
      email: agency.email,
      phone: agency.phone,
      physical_address: agency.physical_address,
    } : null,
    landlord_code: row.landlord_code,
    company_name: row.company_name,
    contact_name: row.contact_name,
    tenant_code: row.tenant_code,
    identification_number: row.identification_number,
    role: row.role,
  };
}

function accessToken(ctx, user, sessionId, tokenId) {
  const iat = Math.floor(Date.now() / 1000);
  return jwt.sign({
    iss: 'quorvel-sandbox',
    sub: String(user.id),
    uid: user.id,
    user_type: user.user_type,
    agent_id: user.agent_id,
    sid: sessionId,
    jti: tokenId,
    iat,
    exp: iat + ctx.config.accessTtl,
  }, ctx.secret);
}

function storeRefreshToken(ctx, sessionId) {
  const id = crypto.randomUUID();
  const token = `${id}.${randomToken(32)}`;
  ctx.db.prepare('INSERT INTO refresh_tokens (id, session_id, token_hash, expires_at, created_at) VALUES (?, ?, ?, ?, ?)')
    .run(id, sessionId, sha256(token), Date.now() + ctx.config.refreshTtl * 1000, nowIso());
  return { id, token };
}

function authAnswer(ctx, user, sessionId, refresh) {
  return {
    user: publicUser(ctx, user),
    accessToken: accessToken(ctx, user, sessionId, refresh.id),
    refreshToken: refresh.token,
    tokenId: refresh.id,
    expiresIn: ctx.config.accessTtl,
  };
}

function startSession(ctx, user) {
  const sessionId = crypto.randomUUID();
  const stamp = nowIso();
  ctx.db.prepare('INSERT INTO sessions (id, user_id, created_at) VALUES (?, ?, ?)').run(sessionId, user.id, stamp);
  ctx.db.prepare('UPDATE users SET last_login_at = ? WHERE id = ?').run(stamp, user.id);
  return authAnswer(ctx, user, sessionId, storeRefreshToken(ctx, sessionId));
}

function revokeSession(ctx, sessionId, reason) {
  const changed = ctx.db.prepare('UPDATE sessions SET revoked_at = ?, revoke_reason = ? WHERE id = ? AND revoked_at IS NULL')
    .run(nowIso(), reason, sessionId).changes;
  // Live sockets of that sign-in go too, so a revoked session cannot keep listening.
  if (changed && ctx.io) ctx.io.in(`session:${sessionId}`).disconnectSockets(true);
  return changed > 0;
}

function revokeUserSessions(ctx, userId, reason, { except } = {}) {
  const rows = ctx.db.prepare('SELECT id FROM sessions WHERE user_id = ? AND revoked_at IS NULL').all(userId);
  for (const r of rows) if (r.id !== except) revokeSession(ctx, r.id, reason);
}

// Rotates a refresh token. A token that was already rotated is a replay: the
// whole session is revoked, since one of the two holders is not the user.
function rotateRefreshToken(ctx, token) {
  const invalid = new HttpError(401, 'Invalid or expired refresh token');
  if (typeof token !== 'string' || token.length === 0 || token.length > 512) throw invalid;
  const row = ctx.db.prepare(`SELECT r.*, s.user_id, s.revoked_at AS session_revoked_at FROM refresh_tokens r
    JOIN sessions s ON s.id = r.session_id WHERE r.token_hash = ?`).get(sha256(token));
  if (!row || row.session_revoked_at) throw invalid;
  if (row.rotated_at) {
    revokeSession(ctx, row.session_id, 'refresh_token_reuse');
    throw invalid;
  }
  if (row.expires_at <= Date.now()) throw invalid;
  const user = findUser(ctx.db, row.user_id);
  if (!user || user.status !== 'active') throw invalid;
  const next = ctx.db.transaction(() => {
    ctx.db.prepare('UPDATE refresh_tokens SET rotated_at = ? WHERE id = ?').run(nowIso(), row.id);
    return storeRefreshToken(ctx, row.session_id);
  })();
  return authAnswer(ctx, user, row.session_id, next);
}

// Verifies an access token and its session. Throws jwt.TokenError with one of
// the AUTH_TOKEN_* codes; used by the REST middleware and the socket handshake.
function authenticate(ctx, token, { ignoreExpiry = false } = {}) {
  const claims = jwt.verify(token, ctx.secret, { ignoreExpiry });
  const session = typeof claims.sid === 'string'
    ? ctx.db.prepare('SELECT * FROM sessions WHERE id = ?').get(claims.sid)
    : null;
  if (!session || session.user_id !== claims.uid) throw new jwt.TokenError('AUTH_TOKEN_INVALID', 'Invalid authentication token');
  if (session.revoked_at) throw new jwt.TokenError('AUTH_TOKEN_REVOKED', 'Authentication token has been revoked');
  const user = findUser(ctx.db, claims.uid);
  if (!user || user.status !== 'active') throw new jwt.TokenError('AUTH_TOKEN_REVOKED', 'Authentication token has been revoked');
  return { claims, user, session };
}

const REST_MESSAGES = {
  AUTH_TOKEN_MISSING: 'Authentication required. Please log in.',
  AUTH_TOKEN_INVALID: 'Invalid authentication token',
  AUTH_TOKEN_EXPIRED: 'Session expired. Please log in again.',
  AUTH_TOKEN_REVOKED: 'Session has been revoked. Please log in again.',
};

function bearer(req) {
  const header = req.get('authorization') || '';
  const m = /^Bearer\s+(\S+)\s*$/i.exec(header);
  return m ? m[1] : '';
}

function requireAuth(ctx, options = {}) {
  return (req, res, next) => {
    try {
      const { claims, user, session } = authenticate(ctx, bearer(req), options);
      req.claims = claims;
      req.user = user;
      req.session = session;
      next();
    } catch (err) {
      if (!(err instanceof jwt.TokenError)) return next(err);
      return res.status(401).json({ success: false, message: REST_MESSAGES[err.code], code: err.code });
    }
  };
}

function requireUserType(...types) {
  return (req, res, next) => {
    if (!req.user || !types.includes(req.user.user_type)) {
      return res.status(403).json({ success: false, message: 'Access forbidden for this account type' });
    }
    return next();
  };
}

// Staff everywhere; landlord and tenant sign-ins only to the pick-list form of
// the list (GET "/" with `flag` true), which their contact pickers read. The
// route answers such a caller with the people it may contact.
function allowPickList(flag) {
  const staffOnly = requireUserType('agent_staff');
  return (req, res, next) => {
    const pickList = req.method === 'GET' && req.path === '/' && ['true', '1'].includes(String(req.query[flag]).toLowerCase());
    if (pickList && req.user && ['landlord', 'tenant'].includes(req.user.user_type)) return next();
    return staffOnly(req, res, next);
  };
}

module.exports = {
  publicUser, findUser, startSession, rotateRefreshToken, revokeSession, revokeUserSessions,
  authenticate, requireAuth, requireUserType, allowPickList, bearer,
};

// A router whose routes all run the given checks first. Checks run only for
// paths that exist, so an unknown path still answers 404 rather than 401.
function guardedRouter(...checks) {
  const router = require('express').Router();
  for (const method of ['get', 'post', 'put', 'patch', 'delete']) {
    const add = router[method].bind(router);
    router[method] = (path, ...handlers) => add(path, ...checks, ...handlers);
  }
  return router;
}

module.exports.guardedRouter = guardedRouter;
