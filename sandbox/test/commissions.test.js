'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

let sb;
let admin;
let landlord;
before(async () => { ({ sb, admin, landlord } = await startSignedIn(['admin', 'landlord'])); });
after(() => sb.stop());

const BASE = '/api/agent/agent-commissions';
const call = (path, token = admin.accessToken) => request(sb, 'GET', path, { token });
const all = async (query = '') => {
  const rows = [];
  for (let page = 1; ; page += 1) {
    const { body } = await call(`${BASE}?page=${page}&limit=100${query}`);
    rows.push(...body.data.data);
    if (page >= body.data.pagination.totalPages) return rows;
  }
};
const cents = (n) => Math.round(Number(n) * 100);

describe('commission ledger', () => {
  it('pages the newest entries first, five to a page by default', async () => {
    const res = await call(BASE);
    assert.equal(res.status, 200);
    const { data, pagination } = res.body.data;
    assert.equal(pagination.page, 1);
    assert.equal(pagination.limit, 5);
    assert.equal(data.length, 5);
    assert.ok(pagination.total >= 50 && pagination.total <= 70, `total ${pagination.total}`);
    assert.equal(pagination.totalPages, Math.ceil(pagination.total / 5));
    const second = (await call(`${BASE}?page=2&limit=5`)).body.data;
    assert.equal(second.pagination.page, 2);
    assert.ok(second.data[0].created_at <= data[4].created_at);
    assert.ok(!second.data.some((r) => data.some((d) => d.id === r.id)));
    for (const key of ['id', 'created_at', 'entry_type', 'reference_type', 'reference_id', 'property_name', 'unit_label',
      'amount', 'balance_after', 'description']) assert.ok(key in data[0], key);
  });

  it('keeps the balance after each entry, from the oldest to the newest', async () => {
    const rows = (await all()).reverse();
    assert.deepEqual(new Set(rows.map((r) => r.entry_type)), new Set(['credit', 'debit', 'adjustment']));
    let balance = 0;
    for (const r of rows) {
      balance += r.entry_type === 'debit' ? -cents(r.amount) : cents(r.amount);
      assert.equal(cents(r.balance_after), balance, `entry ${r.id}`);
    }
    const oldest = rows[0].created_at.slice(0, 10);
    const months = (Date.now() - Date.parse(oldest)) / (30.5 * 86_400_000);
    assert.ok(months < 8.1, `oldest ${oldest}`);
  });

  it('credits the unit rate of the rent payment each credit points to', async () => {
    const credits = await all('&entry_type=credit');
    assert.ok(credits.length >= 40);
    assert.ok(credits.every((r) => r.reference_type === 'tenant_payment' && r.reference_id && r.property_name));
    assert.ok(credits.some((r) => r.unit_label === 'property_units_unit_label_l_12_b'));
    const debits = await all('&entry_type=debit');
    assert.ok(debits.length >= 6);
    assert.ok(debits.every((r) => /Makao Homes Operations/.test(r.description)));
  });

  it('filters by each key alone and all together', async () => {
    const every = await all();
    const credit = every.find((r) => r.entry_type === 'credit' && r.unit_label && !r.unit_label.startsWith('property_units'));
    const day = credit.created_at.slice(0, 10);
    const cases = [
      ['&entry_type=adjustment', (r) => r.entry_type === 'adjustment'],
      ['&reference_type=tenant_payment', (r) => r.reference_type === 'tenant_payment'],
      [`&property_id=${credit.property_id}`, (r) => r.property_id === credit.property_id],
      [`&unit_id=${credit.unit_id}`, (r) => r.unit_id === credit.unit_id],
      [`&date_from=${day}`, (r) => r.created_at.slice(0, 10) >= day],
      [`&date_to=${day}`, (r) => r.created_at.slice(0, 10) <= day],
      [`&entry_type=credit&reference_type=tenant_payment&property_id=${credit.property_id}&unit_id=${credit.unit_id}`
        + `&date_from=${day}&date_to=${day}`,
      (r) => r.entry_type === 'credit' && r.unit_id === credit.unit_id && r.created_at.slice(0, 10) === day],
    ];
    for (const [query, keep] of cases) {
      const got = await all(query);
      assert.deepEqual(got.map((r) => r.id), every.filter(keep).map((r) => r.id), query);
      assert.ok(got.length > 0, query);
    }
  });

  it('refuses unknown entry types, formats and bad dates', async () => {
    for (const query of ['?entry_type=refund', '?date_from=2025-02-30', '?date_to=yesterday', '?property_id=abc']) {
      assert.equal((await call(`${BASE}${query}`)).status, 422, query);
    }
    assert.equal((await call(`${BASE}/export?download=true&format=docx`)).status, 422);
  });

  it('answers only signed-in agency staff', async () => {
    assert.equal((await request(sb, 'GET', BASE)).status, 401);
    assert.equal((await call(BASE, landlord.accessToken)).status, 403);
    assert.equal((await request(sb, 'GET', `${BASE}/export?download=true&format=csv`)).status, 401);
    assert.equal((await call(`${BASE}/export?download=true&format=csv`, landlord.accessToken)).status, 403);
  });
});

describe('commission export', () => {
  const fetchFile = async (query) => {
    const res = await fetch(`${sb.url}${BASE}/export?${query}`, { headers: { authorization: `Bearer ${admin.accessToken}` } });
    return { res, bytes: Buffer.from(await res.arrayBuffer()) };
  };

  it('sends every format with its type and name', async () => {
    const formats = [
      ['excel', 'spreadsheetml', 'xlsx', (b) => b.subarray(0, 4).equals(Buffer.from('PK\x03\x04', 'latin1'))],
      ['pdf', 'application/pdf', 'pdf', (b) => b.subarray(0, 5).toString('latin1') === '%PDF-'],
      ['csv', 'text/csv', 'csv', (b) => b.toString('utf8').startsWith('Date,Type,Reference Type,Property,Unit,')],
    ];
    for (const [format, type, ext, looksRight] of formats) {
      const { res, bytes } = await fetchFile(`download=true&format=${format}`);
      assert.equal(res.status, 200, format);
      assert.ok(res.headers.get('content-type').includes(type), format);
      const disposition = res.headers.get('content-disposition');
      assert.ok(disposition.includes(`filename="agent_commissions.${ext}"`), disposition);
      assert.ok(disposition.includes("filename*=UTF-8''agent_commissions."), disposition);
      assert.ok(looksRight(bytes), format);
    }
  });

  it('holds every matching row, whatever page or limit is sent', async () => {
    const credits = await all('&entry_type=credit');
    const { bytes } = await fetchFile('download=true&format=csv&entry_type=credit&page=2&limit=5');
    const lines = bytes.toString('utf8').trim().split('\r\n');
    assert.equal(lines.length - 1, credits.length);
    assert.ok(lines.slice(1).every((l) => l.split(',')[1] === 'credit'));
  });
});
