'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const express = require('express');
const { ok, fail, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { hashPassword, verifyPassword, DUMMY_HASH, hmac } = require('../lib/secrets');
const { issueCode, consumeCode, pendingCode, TTL_SECONDS } = require('../lib/codes');
const session = require('../lib/session');
const jwt = require('../lib/jwt');
const { logAction } = require('../lib/audit');
const { kenyanPhone } = require('../lib/accounts');

const MIN_PASSWORD = 8;
const MAX_PASSWORD = 128;
const MAX_RESENDS = 3;
const CHALLENGE_LIFETIME_MS = 10 * 60 * 1000;

function newPassword(body, key = 'newPassword') {
  const value = v.requiredText(body, key, 'New password', { trim: false, max: MAX_PASSWORD });
  if (value.length < MIN_PASSWORD) throw new HttpError(422, `Password must be at least ${MIN_PASSWORD} characters`);
  return value;
}

function tooMany(res, seconds, what) {
  res.set('Retry-After', String(seconds));
  return fail(res, 429, `Too many ${what}. Please try again in ${seconds} seconds.`, { retryAfter: seconds });
}

// The forgot-password answer names a reset reference, never the account: a
// stable number made from the address, and one user type for all, so an
// address with an account and one without are answered alike.
const RESET_USER_TYPE = 'account';

function resetReference(ctx, email) {
  const digest = hmac(ctx.secret, `reset-reference:${email.toLowerCase()}`);
  return 100000 + (Buffer.from(digest, 'base64url').readUInt32BE(0) % 2000000000);
}

function resetPayload(reference) {
  return JSON.stringify({ reference });
}

// The account whose pending reset code the reference names, or null.
function userForReset(ctx, body) {
  const reference = v.requiredInt(body, 'userId', 'User id');
  const userType = v.requiredText(body, 'userType', 'User type', { max: 32 });
  if (userType !== RESET_USER_TYPE) return null;
  const row = ctx.db.prepare(`SELECT user_id FROM codes WHERE purpose = 'password_reset' AND consumed_at IS NULL AND payload = ?
    ORDER BY id DESC LIMIT 1`).get(resetPayload(reference));
  const user = row ? session.findUser(ctx.db, row.user_id) : null;
  return user && user.status === 'active' ? user : null;
}

function userForCode(ctx, body) {
  const userId = v.requiredInt(body, 'userId', 'User id');
  const userType = v.requiredText(body, 'userType', 'User type', { max: 32 });
  const user = session.findUser(ctx.db, userId);
  return user && user.user_type === userType && user.status === 'active' ? user : null;
}

function authRouter(ctx) {
  const r = express.Router();
  const requireAuth = session.requireAuth(ctx);

  r.post('/login', route(async (req, res) => {
    const body = v.body(req);
    const identifier = v.requiredText(body, 'identifier', 'Email', { max: 254 });
    const password = v.requiredText(body, 'password', 'Password', { trim: false, max: MAX_PASSWORD });
    const user = ctx.db.prepare('SELECT * FROM users WHERE email = ? OR phone = ?').get(identifier, kenyanPhone(identifier));
    // One lock per account, whether it is named by e-mail or by phone.
    const key = user ? `login:user:${user.id}` : `login:${identifier.toLowerCase()}`;
    const wait = ctx.loginLimiter.retryAfter(key);
    if (wait) return tooMany(res, wait, 'failed sign-in attempts');

    const matches = await verifyPassword(password, user ? user.password_hash : DUMMY_HASH);
    if (!user || !matches) {
      ctx.loginLimiter.fail(key);
      if (user) logAction(ctx, user, { entityType: 'user', entityId: user.id, severity: 'warning', action: 'Failed sign-in attempt' });
      return fail(res, 401, 'Invalid email or password');
    }
    if (user.status !== 'active') return fail(res, 403, 'This account is not active. Please contact your agency.');
    ctx.loginLimiter.clear(key);

    if (user.mfa_enabled) {
      issueCode(ctx, user, 'login', JSON.stringify({ started: Date.now(), resends: 0 }));
      return ok(res, { mfaRequired: true, userId: user.id, userType: user.user_type, email: user.email },
        'A verification code has been sent to your email');
    }
    logAction(ctx, user, { entityType: 'user', entityId: user.id, action: 'Signed in' });
    return ok(res, session.startSession(ctx, user), 'Login successful');
  }));

  r.post('/verify-mfa', route(async (req, res) => {
    const body = v.body(req);
    const user = userForCode(ctx, body);
    v.requiredText(body, 'code', 'Verification code', { max: 16 });
    if (!user) throw new HttpError(400, 'Invalid verification code');
    consumeCode(ctx, user.id, 'login', body.code);
    logAction(ctx, user, { entityType: 'user', entityId: user.id, action: 'Signed in' });
    return ok(res, session.startSession(ctx, user), 'Login successful');
  }));

  r.post('/resend-mfa', route(async (req, res) => {
    const user = userForCode(ctx, v.body(req));
    const pending = user && pendingCode(ctx, user.id, 'login');
    const chain = pending ? JSON.parse(pending.payload || '{}') : null;
    if (!chain || Date.now() - chain.started > CHALLENGE_LIFETIME_MS) {
      throw new HttpError(400, 'No sign-in is waiting for a code. Please sign in again.');
    }
    // Each new code brings fresh attempts, so their number is capped per sign-in.
    if (chain.resends >= MAX_RESENDS) {
      throw new HttpError(429, 'Too many codes requested. Please sign in again.');
    }
    issueCode(ctx, user, 'login', JSON.stringify({ started: chain.started, resends: chain.resends + 1 }));
    return ok(res, { email: user.email, expiresIn: TTL_SECONDS.login }, 'A new verification code has been sent to your email');
  }));

  r.post('/forgot-password', route(async (req, res) => {
    const email = v.requiredText(v.body(req), 'email', 'Email', { max: 254 });
    if (!/^[^\s@]+@[^\s@]+$/.test(email)) throw new HttpError(422, 'Please enter a valid email address');
    const wait = ctx.resetLimiter.retryAfter(email.toLowerCase());
    if (wait) return tooMany(res, wait, 'reset requests');
    ctx.resetLimiter.fail(email.toLowerCase());

    const user = ctx.db.prepare('SELECT * FROM users WHERE email = ?').get(email);
    if (user && user.user_type === 'guest') return fail(res, 400, 'Guest accounts are managed via Google');
    const message = 'If an account exists for this address, a reset code has been sent to it';
    const reference = resetReference(ctx, email);
    if (!user || user.status !== 'active') {
      ctx.log(`[sandbox] password reset asked for ${email}: no active account, no code sent`);
    } else {
      issueCode(ctx, user, 'password_reset', resetPayload(reference));
    }
    return ok(res, { userId: reference, userType: RESET_USER_TYPE }, message);
  }));

  r.post('/reset-password', route(async (req, res) => {
    const body = v.body(req);
    const user = userForReset(ctx, body);
    v.requiredText(body, 'code', 'Reset code', { max: 16 });
    const password = newPassword(body);
    if (!user) throw new HttpError(400, 'Invalid verification code');
    consumeCode(ctx, user.id, 'password_reset', body.code);
    const hash = await hashPassword(password);
    ctx.db.prepare('UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?').run(hash, new Date().toISOString(), user.id);
    session.revokeUserSessions(ctx, user.id, 'password_reset');
    ctx.loginLimiter.clear(`login:user:${user.id}`);
    return ok(res, { userId: user.id }, 'Password reset successful. You can now login.');
  }));

  r.post('/change-password', requireAuth, route(async (req, res) => {
    const body = v.body(req);
    const current = v.requiredText(body, 'oldPassword', 'Current password', { trim: false, max: MAX_PASSWORD });
    const next = newPassword(body);
    const key = `change:${req.user.id}`;
    const wait = ctx.loginLimiter.retryAfter(key);
    if (wait) return tooMany(res, wait, 'failed password attempts');
    if (!(await verifyPassword(current, req.user.password_hash))) {
      ctx.loginLimiter.fail(key);
      return fail(res, 400, 'Current password is incorrect');
    }
    ctx.loginLimiter.clear(key);
    if (next === current) throw new HttpError(422, 'New password must differ from the current password');

    const hash = await hashPassword(next);
    if (req.user.mfa_enabled) {
      issueCode(ctx, req.user, 'change_password', JSON.stringify({ hash }));
      return ok(res, { mfaRequired: true, email: req.user.email, expiresIn: TTL_SECONDS.change_password },
        'A verification code has been sent to your email');
    }
    applyPassword(ctx, req, hash);
    return ok(res, { mfaRequired: false }, 'Password updated successfully');
  }));

  r.post('/verify-mfa-change-password', requireAuth, route(async (req, res) => {
    const body = v.body(req);
    v.requiredText(body, 'code', 'Verification code', { max: 16 });
    const row = consumeCode(ctx, req.user.id, 'change_password', body.code);
    applyPassword(ctx, req, JSON.parse(row.payload).hash);
    return ok(res, { mfaRequired: false }, 'Password updated successfully');
  }));

  r.post('/refresh', route(async (req, res) => {
    const body = v.body(req);
    v.requiredText(body, 'refreshToken', 'Refresh token', { max: 512 });
    return ok(res, session.rotateRefreshToken(ctx, body.refreshToken), 'Token refreshed');
  }));

  // Sign-out must work with an expired access token too: the client sends
  // whatever it stored, and the session has to end either way.
  r.post('/logout', route(async (req, res) => {
    try {
      const { session: s } = session.authenticate(ctx, session.bearer(req), { ignoreExpiry: true });
      session.revokeSession(ctx, s.id, 'logout');
    } catch (err) {
      if (!(err instanceof jwt.TokenError)) throw err;
      if (err.code !== 'AUTH_TOKEN_REVOKED') {
        return fail(res, 401, err.code === 'AUTH_TOKEN_MISSING' ? 'Authentication required. Please log in.' : 'Invalid authentication token');
      }
    }
    return ok(res, null, 'Logged out successfully');
  }));

  return r;
}


// Other sign-ins of the account end; the one that changed the password stays.
function applyPassword(ctx, req, hash) {
  ctx.db.prepare('UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?').run(hash, new Date().toISOString(), req.user.id);
  session.revokeUserSessions(ctx, req.user.id, 'password_changed', { except: req.session.id });
}

module.exports = defineRoutes(mount('/api/auth', authRouter));
