'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, startSandbox, request, login, lastCode, decodeJwt, sleep } = require('./helpers');

const USER_KEYS = [
  'id', 'agent_id', 'user_type', 'email', 'phone', 'status', 'profile_picture', 'first_name', 'middle_name',
  'last_name', 'job_title', 'department', 'is_primary_contact', 'agent_name', 'agent_info', 'landlord_code',
  'company_name', 'contact_name', 'tenant_code', 'identification_number', 'role',
];

describe('sign-in', () => {
  let sb;
  before(async () => { sb = await startSandbox(); });
  after(() => sb.stop());

  for (const [name, account] of Object.entries(ACCOUNTS).filter(([, a]) => !a.mfa)) {
    it(`signs in the ${name} account and answers the user record and a token pair`, async () => {
      const res = await request(sb, 'POST', '/api/auth/login', { body: { identifier: `  ${account.email}  `, password: account.password } });
      assert.equal(res.status, 200);
      assert.equal(res.body.success, true);
      const data = res.body.data;
      assert.deepEqual(Object.keys(data.user), USER_KEYS);
      assert.equal(data.user.user_type, account.userType);
      assert.equal(data.user.email, account.email);
      assert.equal(data.expiresIn, 900);
      assert.match(data.refreshToken, /^[\w-]+\.[\w-]+$/);
      const { header, payload } = decodeJwt(data.accessToken);
      assert.deepEqual(header, { alg: 'HS256', typ: 'JWT' });
      assert.equal(payload.exp - payload.iat, 900);
      assert.equal(payload.uid, data.user.id);
      assert.equal(payload.jti, data.tokenId);
    });
  }

  it('gives agent staff their agency details', async () => {
    const { user } = await login(sb, ACCOUNTS.admin);
    assert.equal(user.is_primary_contact, true);
    assert.equal(user.agent_name, 'Makao Homes Ltd');
    assert.deepEqual(Object.keys(user.agent_info), ['name', 'trading_name', 'email', 'phone', 'physical_address']);
  });

  it('signs in by phone number in its local and international forms', async () => {
    for (const identifier of ['254722334455', '0722334455', '+254 722 334 455', '0722-334-455']) {
      const res = await request(sb, 'POST', '/api/auth/login', { body: { identifier, password: ACCOUNTS.tenant.password } });
      assert.equal(res.status, 200, identifier);
      assert.equal(res.body.data.user.email, ACCOUNTS.tenant.email);
    }
  });

  it('refuses wrong credentials with 401 and the same text for unknown accounts', async () => {
    for (const body of [
      { identifier: ACCOUNTS.tenant.email, password: 'wrong-password' },
      { identifier: 'nobody@makaohomes.co.ke', password: 'whatever123' },
      { identifier: ACCOUNTS.tenant.email, password: ` ${ACCOUNTS.tenant.password}` },
    ]) {
      const res = await request(sb, 'POST', '/api/auth/login', { body });
      assert.equal(res.status, 401, JSON.stringify(body));
      assert.deepEqual(res.body, { success: false, message: 'Invalid email or password' });
    }
  });

  it('refuses incomplete or malformed bodies', async () => {
    const cases = [
      [{ password: 'x' }, 400, 'Email is required'],
      [{ identifier: 'a@b.c' }, 400, 'Password is required'],
      [{ identifier: '   ', password: 'x' }, 400, 'Email is required'],
      [{ identifier: 12, password: 'x' }, 422, 'Email must be text'],
      [[1, 2], 400, 'Request body must be a JSON object'],
    ];
    for (const [body, status, message] of cases) {
      const res = await request(sb, 'POST', '/api/auth/login', { body });
      assert.equal(res.status, status, JSON.stringify(body));
      assert.deepEqual(res.body, { success: false, message });
    }
    const broken = await request(sb, 'POST', '/api/auth/login', { raw: '{"identifier":', headers: { 'content-type': 'application/json' } });
    assert.equal(broken.status, 400);
    assert.equal(broken.body.message, 'Malformed JSON body');
  });

  it('locks an account for a minute after five failed sign-ins, even for the right password', async () => {
    const account = ACCOUNTS.landlord;
    for (let i = 0; i < 5; i += 1) {
      // Failures by e-mail and by phone count against the same account.
      const identifier = i % 2 ? account.email.toUpperCase() : '0733112233';
      const res = await request(sb, 'POST', '/api/auth/login', { body: { identifier, password: `bad-${i}` } });
      assert.equal(res.status, 401);
    }
    const locked = await request(sb, 'POST', '/api/auth/login', { body: { identifier: account.email, password: account.password } });
    assert.equal(locked.status, 429);
    assert.match(locked.body.message, /^Too many failed sign-in attempts\. Please try again in \d+ seconds\.$/);
    assert.ok(Number(locked.headers.get('retry-after')) > 0);
    // Other accounts are not affected.
    const other = await request(sb, 'POST', '/api/auth/login', { body: { identifier: ACCOUNTS.tenant.email, password: ACCOUNTS.tenant.password } });
    assert.equal(other.status, 200);
  });
});

describe('tokens', () => {
  let sb;
  before(async () => { sb = await startSandbox(); });
  after(() => sb.stop());

  const me = (token) => request(sb, 'GET', '/api/agent/support/data', { token });

  it('refuses missing, malformed and tampered access tokens with 401', async () => {
    const { accessToken } = await login(sb, ACCOUNTS.tenant);
    const [h, p, s] = accessToken.split('.');
    const payload = JSON.parse(Buffer.from(p, 'base64url'));
    const forged = Buffer.from(JSON.stringify({ ...payload, uid: 1 })).toString('base64url');
    const noneAlg = Buffer.from(JSON.stringify({ alg: 'none', typ: 'JWT' })).toString('base64url');
    const cases = [
      [undefined, 'AUTH_TOKEN_MISSING'],
      ['not-a-token', 'AUTH_TOKEN_INVALID'],
      [`${h}.${forged}.${s}`, 'AUTH_TOKEN_INVALID'],
      [`${noneAlg}.${p}.`, 'AUTH_TOKEN_INVALID'],
      [`${h}.${p}.${s.slice(0, -2)}AA`, 'AUTH_TOKEN_INVALID'],
    ];
    for (const [token, code] of cases) {
      const res = await me(token);
      assert.equal(res.status, 401, String(token));
      assert.equal(res.body.success, false);
      assert.equal(res.body.code, code);
    }
    assert.equal((await me(accessToken)).status, 200);
  });

  it('rotates refresh tokens and refuses a used one, ending that session', async () => {
    const first = await login(sb, ACCOUNTS.tenant);
    const rotated = await request(sb, 'POST', '/api/auth/refresh', { body: { refreshToken: first.refreshToken } });
    assert.equal(rotated.status, 200);
    const second = rotated.body.data;
    assert.notEqual(second.refreshToken, first.refreshToken);
    assert.notEqual(second.accessToken, first.accessToken);
    assert.equal(second.user.email, ACCOUNTS.tenant.email);
    assert.equal(decodeJwt(second.accessToken).payload.sid, decodeJwt(first.accessToken).payload.sid);

    const replay = await request(sb, 'POST', '/api/auth/refresh', { body: { refreshToken: first.refreshToken } });
    assert.equal(replay.status, 401);
    assert.equal(replay.body.message, 'Invalid or expired refresh token');
    // The replay revoked the session: the newer pair is dead too.
    assert.equal((await request(sb, 'POST', '/api/auth/refresh', { body: { refreshToken: second.refreshToken } })).status, 401);
    const revoked = await me(second.accessToken);
    assert.equal(revoked.status, 401);
    assert.equal(revoked.body.code, 'AUTH_TOKEN_REVOKED');
  });

  it('refuses refresh bodies without a usable token', async () => {
    for (const [body, status] of [[{}, 400], [{ refreshToken: 'made.up' }, 401], [{ refreshToken: 5 }, 422]]) {
      const res = await request(sb, 'POST', '/api/auth/refresh', { body });
      assert.equal(res.status, status, JSON.stringify(body));
      assert.equal(res.body.success, false);
    }
  });

  it('signs out: the refresh token and the access token stop working', async () => {
    const session = await login(sb, ACCOUNTS.admin);
    const other = await login(sb, ACCOUNTS.admin);
    const out = await request(sb, 'POST', '/api/auth/logout', { token: session.accessToken });
    assert.equal(out.status, 200);
    assert.equal(out.body.success, true);
    assert.equal((await request(sb, 'POST', '/api/auth/refresh', { body: { refreshToken: session.refreshToken } })).status, 401);
    assert.equal((await me(session.accessToken)).body.code, 'AUTH_TOKEN_REVOKED');
    // A second sign-out of the same session is harmless; other sessions live on.
    assert.equal((await request(sb, 'POST', '/api/auth/logout', { token: session.accessToken })).status, 200);
    assert.equal((await me(other.accessToken)).status, 200);
    assert.equal((await request(sb, 'POST', '/api/auth/logout')).status, 401);
  });
});

describe('short-lived access tokens', () => {
  let sb;
  // Expiry counts whole seconds, so a token lives between TTL - 1 and TTL seconds:
  // three leave a loaded machine time to use a fresh one.
  const TTL = 3;
  before(async () => { sb = await startSandbox({ flags: ['--access-ttl', String(TTL)] }); });
  after(() => sb.stop());

  it('expires the access token, refreshes it, and still lets an expired token sign out', async () => {
    const session = await login(sb, ACCOUNTS.tenant);
    assert.equal(session.expiresIn, TTL);
    await sleep(TTL * 1000 + 100);
    const expired = await request(sb, 'GET', '/api/tenant/notifications', { token: session.accessToken });
    assert.equal(expired.status, 401);
    assert.equal(expired.body.code, 'AUTH_TOKEN_EXPIRED');
    assert.equal(expired.body.message, 'Session expired. Please log in again.');

    const refreshed = await request(sb, 'POST', '/api/auth/refresh', { body: { refreshToken: session.refreshToken } });
    assert.equal(refreshed.status, 200);
    assert.equal((await request(sb, 'GET', '/api/tenant/notifications', { token: refreshed.body.data.accessToken })).status, 200);

    await sleep(TTL * 1000 + 100);
    const out = await request(sb, 'POST', '/api/auth/logout', { token: refreshed.body.data.accessToken });
    assert.equal(out.status, 200);
    assert.equal((await request(sb, 'POST', '/api/auth/refresh', { body: { refreshToken: refreshed.body.data.refreshToken } })).status, 401);
  });
});

describe('verification-code sign-in', () => {
  let sb;
  before(async () => { sb = await startSandbox(); });
  after(() => sb.stop());

  const start = async () => {
    const res = await request(sb, 'POST', '/api/auth/login', { body: { identifier: ACCOUNTS.staff.email, password: ACCOUNTS.staff.password } });
    assert.equal(res.status, 200);
    return res.body.data;
  };
  const verify = (pending, code) => request(sb, 'POST', '/api/auth/verify-mfa', { body: { userId: pending.userId, userType: pending.userType, code } });

  it('asks for a code instead of issuing tokens, then signs in with it', async () => {
    const pending = await start();
    assert.deepEqual(Object.keys(pending).sort(), ['email', 'mfaRequired', 'userId', 'userType']);
    assert.equal(pending.mfaRequired, true);
    assert.equal(pending.userType, 'agent_staff');
    const code = await lastCode(sb, ACCOUNTS.staff.email.toUpperCase());
    assert.match(code, /^\d{6}$/);
    assert.match(sb.output(), new RegExp(`sign-in code for ${ACCOUNTS.staff.email}: ${code}`));
    const res = await verify(pending, code);
    assert.equal(res.status, 200);
    assert.equal(res.body.data.user.email, ACCOUNTS.staff.email);
    assert.ok(res.body.data.accessToken);
    // A code works once.
    assert.equal((await verify(pending, code)).status, 400);
  });

  it('refuses wrong codes and gives up after five', async () => {
    const pending = await start();
    const code = await lastCode(sb, ACCOUNTS.staff.email);
    const wrong = code === '000000' ? '111111' : '000000';
    const cases = [
      [{ ...pending, userType: 'tenant' }, code, 400, 'Invalid verification code'],
      [pending, '12345', 422, 'Verification code must be 6 digits'],
    ];
    for (const [p, c, status, message] of cases) {
      const res = await verify(p, c);
      assert.equal(res.status, status);
      assert.equal(res.body.message, message);
    }
    for (let i = 1; i <= 4; i += 1) assert.equal((await verify(pending, wrong)).status, 400);
    const fifth = await verify(pending, wrong);
    assert.equal(fifth.status, 429);
    assert.equal((await verify(pending, code)).status, 429, 'the right code no longer works either');
  });

  it('resends a new code that replaces the old one, a limited number of times', async () => {
    const pending = await start();
    const first = await lastCode(sb, ACCOUNTS.staff.email);
    const body = { userId: pending.userId, userType: pending.userType };
    for (let i = 0; i < 3; i += 1) {
      const res = await request(sb, 'POST', '/api/auth/resend-mfa', { body });
      assert.equal(res.status, 200);
      assert.equal(res.body.data.expiresIn, 120);
    }
    const fourth = await request(sb, 'POST', '/api/auth/resend-mfa', { body });
    assert.equal(fourth.status, 429);
    const latest = await lastCode(sb, ACCOUNTS.staff.email);
    if (latest !== first) assert.equal((await verify(pending, first)).status, 400);
    assert.equal((await verify(pending, latest)).status, 200);
    const none = await request(sb, 'POST', '/api/auth/resend-mfa', { body: { userId: 3, userType: 'landlord' } });
    assert.equal(none.status, 400);
  });
});

describe('forgotten password', () => {
  let sb;
  before(async () => { sb = await startSandbox(); });
  after(() => sb.stop());

  it('sends a reset code and sets a new password with it', async () => {
    const account = ACCOUNTS.tenant;
    const asked = await request(sb, 'POST', '/api/auth/forgot-password', { body: { email: account.email } });
    assert.equal(asked.status, 200);
    // The answer names a reset reference and one type for every account, not the account itself.
    assert.equal(asked.body.data.userType, 'account');
    const session = await login(sb, account);
    assert.notEqual(asked.body.data.userId, session.user.id);
    const code = await lastCode(sb, account.email);
    const base = { userId: asked.body.data.userId, userType: asked.body.data.userType, code, newPassword: 'Fresh#Pass2025' };

    for (const [change, status] of [[{ newPassword: 'short' }, 422], [{ code: '999999' === code ? '999998' : '999999' }, 400], [{ userType: 'tenant' }, 400], [{ userId: session.user.id }, 400], [{ code: undefined }, 400]]) {
      const res = await request(sb, 'POST', '/api/auth/reset-password', { body: { ...base, ...change } });
      assert.equal(res.status, status, JSON.stringify(change));
    }
    const reset = await request(sb, 'POST', '/api/auth/reset-password', { body: base });
    assert.equal(reset.status, 200);
    assert.equal(reset.body.message, 'Password reset successful. You can now login.');
    assert.equal((await request(sb, 'POST', '/api/auth/login', { body: { identifier: account.email, password: account.password } })).status, 401);
    await login(sb, { ...account, password: 'Fresh#Pass2025' });
    // Earlier sessions end with a reset.
    assert.equal((await request(sb, 'POST', '/api/auth/refresh', { body: { refreshToken: session.refreshToken } })).status, 401);
  });

  it('answers an unknown address like a known one and sends no code', async () => {
    const email = 'stranger@makaohomes.co.ke';
    const a = await request(sb, 'POST', '/api/auth/forgot-password', { body: { email } });
    const b = await request(sb, 'POST', '/api/auth/forgot-password', { body: { email } });
    assert.equal(a.status, 200);
    assert.equal(a.body.message, (await request(sb, 'POST', '/api/auth/forgot-password', { body: { email: ACCOUNTS.admin.email } })).body.message);
    assert.equal(typeof a.body.data.userId, 'number');
    assert.equal(a.body.data.userId, b.body.data.userId);
    assert.equal((await request(sb, 'GET', `/__sandbox/last-code?email=${email}`)).status, 404);
    const reset = await request(sb, 'POST', '/api/auth/reset-password', { body: { userId: a.body.data.userId, userType: a.body.data.userType, code: '123456', newPassword: 'Whatever#123' } });
    assert.equal(reset.status, 400);
  });

  it('refuses a missing or malformed address and too many requests', async () => {
    assert.equal((await request(sb, 'POST', '/api/auth/forgot-password', { body: {} })).status, 400);
    assert.equal((await request(sb, 'POST', '/api/auth/forgot-password', { body: { email: 'not-an-address' } })).status, 422);
    const email = 'flood@makaohomes.co.ke';
    for (let i = 0; i < 5; i += 1) assert.equal((await request(sb, 'POST', '/api/auth/forgot-password', { body: { email } })).status, 200);
    assert.equal((await request(sb, 'POST', '/api/auth/forgot-password', { body: { email } })).status, 429);
  });
});

describe('password change', () => {
  let sb;
  before(async () => { sb = await startSandbox(); });
  after(() => sb.stop());

  const change = (token, body) => request(sb, 'POST', '/api/auth/change-password', { token, body });

  it('changes the password at once for an account without the code step, ending other sessions', async () => {
    const account = ACCOUNTS.admin;
    const mine = await login(sb, account);
    const elsewhere = await login(sb, account);
    const cases = [
      [{ oldPassword: 'wrong-one', newPassword: 'Brand#New2025' }, 400, 'Current password is incorrect'],
      [{ oldPassword: account.password, newPassword: 'short' }, 422, 'Password must be at least 8 characters'],
      [{ oldPassword: account.password, newPassword: account.password }, 422, 'New password must differ from the current password'],
      [{ newPassword: 'Brand#New2025' }, 400, 'Current password is required'],
    ];
    for (const [body, status, message] of cases) {
      const res = await change(mine.accessToken, body);
      assert.equal(res.status, status, JSON.stringify(body));
      assert.equal(res.body.message, message);
    }
    assert.equal((await change(undefined, { oldPassword: account.password, newPassword: 'Brand#New2025' })).status, 401);

    const res = await change(mine.accessToken, { oldPassword: account.password, newPassword: 'Brand#New2025' });
    assert.equal(res.status, 200);
    assert.equal(res.body.data.mfaRequired, false);
    assert.equal((await request(sb, 'GET', '/api/agent/support/data', { token: mine.accessToken })).status, 200);
    assert.equal((await request(sb, 'GET', '/api/agent/support/data', { token: elsewhere.accessToken })).status, 401);
    await login(sb, { ...account, password: 'Brand#New2025' });
  });

  it('asks accounts with the code step for the e-mailed code before changing', async () => {
    const account = ACCOUNTS.staff;
    const session = await login(sb, account);
    const res = await change(session.accessToken, { oldPassword: account.password, newPassword: 'Staff#Next2025' });
    assert.equal(res.status, 200);
    assert.equal(res.body.data.mfaRequired, true);
    assert.equal(res.body.data.email, account.email);
    const code = (await request(sb, 'GET', `/__sandbox/last-code?email=${account.email}`)).body.data;
    assert.equal(code.purpose, 'change_password');
    // Not changed yet; a sign-in meanwhile leaves the pending change alone.
    assert.equal((await request(sb, 'POST', '/api/auth/login', { body: { identifier: account.email, password: account.password } })).status, 200);
    const verify = (c) => request(sb, 'POST', '/api/auth/verify-mfa-change-password', { token: session.accessToken, body: { code: c } });
    assert.equal((await verify(code.code === '000000' ? '000001' : '000000')).status, 400);
    assert.equal((await verify(code.code)).status, 200);
    assert.equal((await verify(code.code)).status, 400);
    await login(sb, { ...account, password: 'Staff#Next2025' });
  });
});
