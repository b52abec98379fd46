'use strict';

const crypto = require('node:crypto');

// Minimal HS256 JSON Web Tokens. Only HS256 is accepted on the way in, so a
// token that names another algorithm (or "none") is refused outright.

const HEADER = Buffer.from(JSON.stringify({ alg: 'HS256', typ: 'JWT' })).toString('base64url');

class TokenError extends Error {
  constructor(code, message) {
    super(message);
    this.code = code;
  }
}

function sign(payload, secret) {
  const body = Buffer.from(JSON.stringify(payload)).toString('base64url');
  const signature = crypto.createHmac('sha256', secret).update(`${HEADER}.${body}`).digest('base64url');
  return `${HEADER}.${body}.${signature}`;
}

// Returns the payload of a well-signed token. With `ignoreExpiry` an expired
// token still verifies (sign-out must be able to end an expired session).
function verify(token, secret, { ignoreExpiry = false, now = Date.now() } = {}) {
  if (typeof token !== 'string' || token.length === 0) throw new TokenError('AUTH_TOKEN_MISSING', 'Authentication token is required');
  const parts = token.split('.');
  if (parts.length !== 3) throw new TokenError('AUTH_TOKEN_INVALID', 'Invalid authentication token');
  let header;
  let payload;
  try {
    header = JSON.parse(Buffer.from(parts[0], 'base64url').toString('utf8'));
    payload = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
  } catch {
    throw new TokenError('AUTH_TOKEN_INVALID', 'Invalid authentication token');
  }
  if (!header || header.alg !== 'HS256' || !payload || typeof payload !== 'object') {
    throw new TokenError('AUTH_TOKEN_INVALID', 'Invalid authentication token');
  }
  const expected = crypto.createHmac('sha256', secret).update(`${parts[0]}.${parts[1]}`).digest();
  const given = Buffer.from(parts[2], 'base64url');
  if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) {
    throw new TokenError('AUTH_TOKEN_INVALID', 'Invalid authentication token');
  }
  if (!Number.isInteger(payload.exp)) throw new TokenError('AUTH_TOKEN_INVALID', 'Invalid authentication token');
  if (!ignoreExpiry && Math.floor(now / 1000) >= payload.exp) {
    throw new TokenError('AUTH_TOKEN_EXPIRED', 'Authentication token has expired');
  }
  return payload;
}

module.exports = { sign, verify, TokenError };
