'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, request, login, startSignedIn } = require('./helpers');

const BASE = '/api/agent/system-logs';
let sb;
let admin;
let tenant;
before(async () => { ({ sb, admin, tenant } = await startSignedIn(['admin', 'tenant'])); });
after(() => sb.stop());

const get = (path, token = admin.accessToken) => request(sb, 'GET', path, { token });
const logs = async (query = '') => {
  const res = await get(`${BASE}/get-system-logs${query}`);
  assert.equal(res.status, 200, res.text);
  return res.body.data;
};
// Every entry of a filter, walking its pages.
const all = async (query) => {
  const first = await logs(`?limit=100${query}`);
  let rows = first.data;
  for (let p = 2; p <= first.pagination.totalPages; p += 1) rows = rows.concat((await logs(`?limit=100&page=${p}${query}`)).data);
  return rows;
};

describe('system log access', () => {
  it('is for agent staff with a token', async () => {
    for (const path of [`${BASE}/get-system-logs`, `${BASE}/get-distinct-entity-types-for-dropdown`]) {
      assert.equal((await get(path, null)).status, 401, path);
      assert.equal((await get(path, tenant.accessToken)).status, 403, path);
    }
  });
});

describe('system log entries', () => {
  it('pages at limit 5, newest first, keyed as the client reads them', async () => {
    const one = await logs('?page=1&limit=5');
    const two = await logs('?page=2&limit=5');
    assert.equal(one.data.length, 5);
    assert.deepEqual(Object.keys(one.data[0]),
      ['id', 'company_id', 'entity_type', 'entity_id', 'user_id', 'user_name', 'severity_name', 'action', 'created_at']);
    assert.ok(Number.isInteger(one.data[0].id) && Number.isInteger(one.data[0].company_id));
    assert.match(one.data[0].created_at, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\+03:00$/);
    assert.deepEqual(Object.keys(one.pagination).sort(), ['limit', 'page', 'total', 'totalPages']);
    assert.ok(one.pagination.total >= 150);
    assert.equal(one.pagination.totalPages, Math.ceil(one.pagination.total / 5));
    assert.equal(two.pagination.page, 2);
    const ids = new Set(one.data.map((r) => r.id));
    assert.ok(two.data.every((r) => !ids.has(r.id)));
    const times = [...one.data, ...two.data].map((r) => r.created_at);
    assert.deepEqual(times, [...times].sort().reverse());
  });

  it('seeds the severities, hyphenated types and one entry without a user name', async () => {
    const rows = await all('');
    const severities = new Set(rows.map((r) => r.severity_name));
    for (const s of ['info', 'success', 'warning', 'error', 'critical', 'notice']) assert.ok(severities.has(s), s);
    const types = new Set(rows.map((r) => r.entity_type));
    for (const t of ['maintenance-request', 'bank-account', 'landlord-settlement', 'deposit-refund']) assert.ok(types.has(t), t);
    assert.ok(rows.some((r) => r.user_name === null));
    assert.ok(rows.some((r) => /M-Pesa .* KES [\d,]+ .*Ruaka Gardens/.test(r.action)));
  });

  it('filters alone and combined', async () => {
    const bank = await all('&entity_type=bank-account');
    assert.ok(bank.length > 0 && bank.every((r) => r.entity_type === 'bank-account'));
    const search = await all('&username=m-pesa');
    assert.ok(search.length > 0 && search.every((r) => /m-pesa/i.test(r.action) || /m-pesa/i.test(r.user_name || '')));
    const byName = await all('&username=AMINA');
    assert.ok(byName.length > 0 && byName.every((r) => /amina/i.test(r.user_name) || /amina/i.test(r.action)));
    const day = (await logs('?limit=1')).data[0].created_at.slice(0, 10);
    const onDay = await all(`&start_date=${day}&end_date=${day}`);
    assert.ok(onDay.length > 0 && onDay.every((r) => r.created_at.slice(0, 10) === day));
    const combined = await all(`&entity_type=payment&username=ruaka&end_date=${day}`);
    assert.ok(combined.every((r) => r.entity_type === 'payment' && /ruaka/i.test(r.action) && r.created_at.slice(0, 10) <= day));
  });

  it('takes the user\'s % and _ literally', async () => {
    assert.equal((await logs('?username=%25')).pagination.total, 0);
    assert.equal((await logs('?username=50%25')).pagination.total, 0);
    assert.equal((await logs('?username=_')).pagination.total, 0);
  });

  it('refuses bad paging and dates', async () => {
    for (const q of ['page=0', 'limit=0', 'limit=101', 'page=x', 'start_date=2025-02-30', 'end_date=07/03/2025',
      'start_date=2025-03-08&end_date=2025-03-07']) {
      assert.equal((await get(`${BASE}/get-system-logs?${q}`)).status, 422, q);
    }
  });

  it('lists the entity types sorted', async () => {
    const res = await get(`${BASE}/get-distinct-entity-types-for-dropdown`);
    assert.equal(res.status, 200);
    assert.equal(res.body.success, true);
    const types = res.body.data.entity_types;
    assert.deepEqual(types, [...types].sort());
    assert.ok(types.includes('deposit-refund'));
  });

  it('records sign-ins, and failed ones of a known account as a warning', async () => {
    const before = (await logs('?entity_type=user&limit=100')).pagination.total;
    const bad = await request(sb, 'POST', '/api/auth/login', { body: { identifier: ACCOUNTS.admin.email, password: 'wrong-password' } });
    assert.equal(bad.status, 401);
    await login(sb, ACCOUNTS.admin);
    const after = await logs('?entity_type=user&limit=2');
    assert.equal(after.pagination.total, before + 2);
    assert.equal(after.data[0].action, 'Signed in');
    assert.equal(after.data[0].severity_name, 'info');
    assert.equal(after.data[1].severity_name, 'warning');
    assert.equal(after.data[0].user_name, 'Amina Wanjiru');
  });
});
