'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');
const { periodDays } = require('../routes/landlord_portal');

let sb;
const sessions = {};
before(async () => {
  let started;
  ({ sb, ...started } = await startSignedIn(['landlord', 'tenant', 'admin']));
  Object.assign(sessions, started);
});
after(() => sb.stop());

const get = (path, name = 'landlord') => request(sb, 'GET', `/api/landlord${path}`, { token: sessions[name].accessToken });
const raw = (path) => fetch(`${sb.url}/api/landlord${path}`, { headers: { authorization: `Bearer ${sessions.landlord.accessToken}` } });

// Every row of a list, page by page.
async function allPages(path, limit = 7) {
  const rows = [];
  const sep = path.includes('?') ? '&' : '?';
  for (let page = 1; ; page += 1) {
    const res = await get(`${path}${sep}page=${page}&limit=${limit}`);
    assert.equal(res.status, 200, JSON.stringify(res.body));
    const data = res.body.data;
    const pagination = data.pagination || res.body.pagination;
    rows.push(...data.data);
    if (page >= pagination.totalPages) return { rows, pagination };
  }
}

// The Nairobi calendar day of a stored UTC stamp.
const nairobiDayOf = (iso) => new Date(Date.parse(iso) + 3 * 3600_000).toISOString().slice(0, 10);

describe('landlord portal periods', () => {
  it('bounds each period on the Nairobi calendar', () => {
    const today = '2025-03-05'; // a Wednesday
    assert.deepEqual(periodDays('this_week', today), ['2025-03-03', '2025-03-05']);
    assert.deepEqual(periodDays('this_month', today), ['2025-03-01', '2025-03-31']);
    assert.deepEqual(periodDays('last_month', today), ['2025-02-01', '2025-02-28']);
    assert.deepEqual(periodDays('last_4_months', today), ['2024-12-01', '2025-03-05']);
    assert.deepEqual(periodDays('last_6_months', today), ['2024-10-01', '2025-03-05']);
    assert.deepEqual(periodDays('this_year', today), ['2025-01-01', '2025-12-31']);
    assert.deepEqual(periodDays('last_year', today), ['2024-01-01', '2024-12-31']);
    assert.deepEqual(periodDays('last_5_years', today), ['2021-01-01', '2025-03-05']);
    assert.deepEqual(periodDays('past_one_year', today), ['2024-03-06', '2025-03-05']);
    assert.deepEqual(periodDays('past_one_month', today), ['2025-02-06', '2025-03-05']);
    assert.equal(periodDays('all_time', today), null);
    assert.equal(periodDays(null, today), null);
  });
});

describe('landlord portal settlements', () => {
  it('answers landlords only: 401 without a token, 403 for tenant and agent accounts', async () => {
    for (const path of ['/settlements', '/settlements/ledger', '/settlements/export?download=true&format=csv',
      '/settlements/ledger/export?download=true&format=csv', '/settlements/1']) {
      assert.equal((await request(sb, 'GET', `/api/landlord${path}`)).status, 401, path);
      assert.equal((await get(path, 'tenant')).status, 403, path);
      assert.equal((await get(path, 'admin')).status, 403, path);
    }
  });

  it('pages the landlord\'s own settlements, newest period first, with integer ids and counts', async () => {
    const first = await get('/settlements?page=1&limit=5');
    assert.equal(first.status, 200);
    const { data, pagination } = first.body.data;
    assert.ok(pagination.total >= 40, `total ${pagination.total}`);
    assert.equal(pagination.totalPages, Math.ceil(pagination.total / 5));
    assert.equal(data.length, 5);
    const { rows } = await allPages('/settlements');
    assert.equal(rows.length, pagination.total);
    assert.equal(new Set(rows.map((r) => r.id)).size, rows.length);
    for (let i = 1; i < rows.length; i += 1) assert.ok(rows[i - 1].period_start >= rows[i].period_start);
    for (const r of rows) {
      for (const key of ['id', 'agent_id', 'landlord_id', 'properties_count', 'units_count']) assert.ok(Number.isInteger(r[key]), key);
      assert.equal(r.landlord_name, 'Kamau Holdings Ltd');
      assert.match(r.net_payable, /^\d+\.\d{2}$/);
      assert.match(r.total_collected, /^\d+\.\d{2}$/);
      assert.equal(typeof r.total_commission, 'number');
      assert.match(r.period_start, /^\d{4}-\d{2}-\d{2}$/);
      if (r.paid_at) assert.ok(!Number.isNaN(Date.parse(r.paid_at)));
    }
    const statuses = new Set(rows.map((r) => r.status));
    for (const s of ['paid', 'approved', 'draft', 'cancelled', 'on_hold']) assert.ok(statuses.has(s), s);
    assert.equal(rows.filter((r) => r.settlement_code === null).length, 2);
    assert.ok(rows.some((r) => r.payment_method === 'mpesa' && /^S[A-Z0-9]{9}$/.test(r.reference_number)));
    assert.ok(rows.some((r) => /^FT\d{5}[A-Z0-9]{5}$/.test(r.reference_number || '')));
  });

  it('filters by status, period and search, and refuses unknown values', async () => {
    const { rows: all } = await allPages('/settlements', 50);
    const { rows: paid } = await allPages('/settlements?status=paid', 50);
    assert.deepEqual(paid.map((r) => r.id), all.filter((r) => r.status === 'paid').map((r) => r.id));
    const [from, to] = periodDays('last_month');
    const { rows: last } = await allPages('/settlements?period=last_month', 50);
    assert.deepEqual(last.map((r) => r.id), all.filter((r) => r.period_start <= to && r.period_end >= from).map((r) => r.id));
    assert.ok(last.length >= 2);
    const { rows: everything } = await allPages('/settlements?period=all_time', 50);
    assert.equal(everything.length, all.length);
    const { rows: found } = await allPages('/settlements?search=westlands', 50);
    assert.ok(found.length > 0 && found.every((r) => r.property_name === 'Westlands Court'));
    const { rows: odd } = await allPages(`/settlements?search=${encodeURIComponent('a+b&c=d')}`, 50);
    assert.equal(odd.length, 0);
    assert.equal((await get('/settlements?period=yesterday')).status, 422);
    assert.equal((await get('/settlements?status=lost')).status, 422);
    assert.equal((await get('/settlements?limit=101')).status, 422);
  });

  it('opens one settlement and refuses other landlords\' and malformed ids', async () => {
    const list = (await get('/settlements?page=1&limit=1')).body.data.data;
    const one = await get(`/settlements/${list[0].id}`);
    assert.equal(one.status, 200);
    assert.equal(one.body.data.id, list[0].id);
    assert.equal((await get('/settlements/abc')).status, 400);
    const agency = await request(sb, 'GET', '/api/agent/landlord-settlements?page=1&limit=50', { token: sessions.admin.accessToken });
    const foreign = agency.body.data.data.find((r) => r.landlord_id !== list[0].landlord_id);
    assert.ok(foreign);
    const refused = await get(`/settlements/${foreign.id}`);
    assert.equal(refused.status, 404);
    assert.equal(refused.body.message, 'Settlement not found');
    const missing = await get('/settlements/999999');
    assert.equal(missing.status, 404);
    assert.deepEqual(missing.body, { success: false, message: 'Settlement not found' });
  });

  it('keeps the ledger nested with the pagination at the top level and a running balance', async () => {
    const res = await get('/settlements/ledger?page=1&limit=5');
    assert.equal(res.status, 200);
    assert.ok(res.body.pagination.total >= 60, `total ${res.body.pagination.total}`);
    assert.equal(res.body.data.pagination, undefined);
    const { rows } = await allPages('/settlements/ledger', 9);
    const oldestFirst = rows.slice().reverse();
    let balance = 0;
    for (const e of oldestFirst) {
      balance = Math.round((balance + (e.entry_type === 'debit' ? -e.amount : e.amount)) * 100) / 100;
      assert.equal(e.balance_after, balance, `entry ${e.id}`);
      assert.ok(Number.isInteger(e.id));
    }
    assert.ok(rows.some((e) => e.description === null));
    assert.ok(rows.some((e) => e.description === ''));
    assert.ok(rows.some((e) => e.entry_type === 'adjustment' && /Plumbing/.test(e.description)));
    // A period holds the entries of its Nairobi days, the late evening of its last day included.
    const [from, to] = periodDays('past_one_year');
    const { rows: year } = await allPages('/settlements/ledger?period=past_one_year', 50);
    assert.deepEqual(year.map((e) => e.id), rows.filter((e) => nairobiDayOf(e.created_at) >= from && nairobiDayOf(e.created_at) <= to)
      .map((e) => e.id));
    const { rows: found } = await allPages(`/settlements/ledger?search=${encodeURIComponent('Plumbing')}`, 50);
    assert.ok(found.length === 1 && found[0].entry_type === 'adjustment');
    const { rows: credits } = await allPages('/settlements/ledger?entry_type=credit', 50);
    assert.ok(credits.length > 0 && credits.every((e) => e.entry_type === 'credit'));
  });

  it('downloads every matching row in each format with the landlord\'s file name', async () => {
    const { rows: paid } = await allPages('/settlements?status=paid', 50);
    for (const [format, ext, signature] of [['csv', 'csv', null], ['excel', 'xlsx', 'PK'], ['pdf', 'pdf', '%PDF']]) {
      const res = await raw(`/settlements/export?download=true&format=${format}&status=paid`);
      assert.equal(res.status, 200);
      assert.match(res.headers.get('content-disposition'),
        new RegExp(`filename="landlord_settlements_LL-0001_\\d{4}-\\d{2}-\\d{2}\\.${ext}"; filename\\*=UTF-8''`));
      const bytes = Buffer.from(await res.arrayBuffer());
      if (signature) assert.equal(bytes.subarray(0, signature.length).toString('latin1'), signature);
      else assert.equal(bytes.toString('utf8').trim().split('\n').length - 1, paid.length);
    }
    const ledger = await raw('/settlements/ledger/export?download=true&format=excel');
    assert.equal(ledger.status, 200);
    assert.match(ledger.headers.get('content-disposition'), /filename="landlord_settlement_ledger_LL-0001_\d{4}-\d{2}-\d{2}\.xlsx"/);
    const bad = await get('/settlements/export?download=true&format=doc');
    assert.equal(bad.status, 422);
    assert.equal(typeof bad.body.message, 'string');
  });
});
