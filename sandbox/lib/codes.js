'use strict';

const { sixDigitCode, hmac, safeEqual } = require('./secrets');
const { HttpError } = require('./http');

const MAX_ATTEMPTS = 5;
const TTL_SECONDS = { login: 120, change_password: 120, password_reset: 900 };
const LABEL = { login: 'sign-in', change_password: 'password change', password_reset: 'password reset' };

// Codes are kept as keyed hashes: a six-digit code under a plain hash would
// fall to a brute force of the database file in no time.
function codeHash(ctx, userId, purpose, code) {
  return hmac(ctx.secret, `${userId}:${purpose}:${code}`);
}

// Issues a new code, replacing any earlier one of the same purpose. Instead
// of an e-mail the code goes to the console and the loopback-only dev route.
function issueCode(ctx, user, purpose, payload = null) {
  const code = sixDigitCode();
  const now = Date.now();
  const expiresAt = now + TTL_SECONDS[purpose] * 1000;
  ctx.db.transaction(() => {
    ctx.db.prepare('UPDATE codes SET consumed_at = ? WHERE user_id = ? AND purpose = ? AND consumed_at IS NULL')
      .run(new Date(now).toISOString(), user.id, purpose);
    ctx.db.prepare('INSERT INTO codes (user_id, purpose, code_hash, payload, expires_at, created_at) VALUES (?, ?, ?, ?, ?, ?)')
      .run(user.id, purpose, codeHash(ctx, user.id, purpose, code), payload, expiresAt, new Date(now).toISOString());
  })();
  ctx.lastCodes.set(user.email.toLowerCase(), {
    email: user.email, code, purpose,
    created_at: new Date(now).toISOString(), expires_at: new Date(expiresAt).toISOString(),
  });
  ctx.log(`[sandbox] ${LABEL[purpose]} code for ${user.email}: ${code} (valid ${TTL_SECONDS[purpose] / 60} min)`);
  return { expiresAt };
}

function pendingCode(ctx, userId, purpose) {
  return ctx.db.prepare(`SELECT * FROM codes WHERE user_id = ? AND purpose = ? AND consumed_at IS NULL
    ORDER BY id DESC LIMIT 1`).get(userId, purpose);
}

// Checks a code and consumes it on success; returns the code's row.
function consumeCode(ctx, userId, purpose, code) {
  if (typeof code !== 'string' || !/^\d{6}$/.test(code.trim())) {
    throw new HttpError(422, 'Verification code must be 6 digits');
  }
  const row = pendingCode(ctx, userId, purpose);
  if (!row) throw new HttpError(400, 'No verification code is pending. Please request a new one.');
  if (row.expires_at <= Date.now()) throw new HttpError(400, 'Verification code has expired. Please request a new one.');
  if (row.attempts >= MAX_ATTEMPTS) throw new HttpError(429, 'Too many incorrect codes. Please request a new one.');
  if (!safeEqual(codeHash(ctx, userId, purpose, code.trim()), row.code_hash)) {
    const attempts = row.attempts + 1;
    ctx.db.prepare('UPDATE codes SET attempts = ? WHERE id = ?').run(attempts, row.id);
    if (attempts >= MAX_ATTEMPTS) throw new HttpError(429, 'Too many incorrect codes. Please request a new one.');
    throw new HttpError(400, 'Invalid verification code');
  }
  ctx.db.prepare('UPDATE codes SET consumed_at = ? WHERE id = ?').run(new Date().toISOString(), row.id);
  return row;
}

module.exports = { issueCode, consumeCode, pendingCode, TTL_SECONDS };
