'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const Database = require('better-sqlite3');
const { request, startSignedIn } = require('./helpers');

let sb;
let admin;
let landlord;
before(async () => { ({ sb, admin, landlord } = await startSignedIn(['admin', 'landlord'])); });
after(() => sb.stop());

const BASE = '/api/agent/landlord-settlements';
const BATCH = `${BASE}/batch-action`;
const call = (method, path, body, token = admin.accessToken) => request(sb, method, path, { token, body });
const all = async (query = '') => {
  const rows = [];
  for (let page = 1; ; page += 1) {
    const { data } = await call('GET', `${BASE}?page=${page}&limit=100${query}`).then((r) => r.body);
    rows.push(...data.data);
    if (page >= data.pagination.totalPages) return rows;
  }
};
const withDb = (fn) => {
  const db = new Database(sb.dbPath);
  db.pragma('busy_timeout = 2000');
  try { return fn(db); } finally { db.close(); }
};
const cashOnHand = () => withDb((db) => db.prepare('SELECT balance_after FROM cash_transactions ORDER BY created_at DESC, id DESC LIMIT 1').get().balance_after);
const accountNamed = (name) => withDb((db) => db.prepare('SELECT * FROM bank_accounts WHERE account_name = ?').get(name));
const statusOf = (id) => withDb((db) => db.prepare('SELECT status FROM landlord_settlements WHERE id = ?').get(id).status);
const cents = (n) => Math.round(Number(n) * 100);
// Puts settlements into a status, so each case starts from what it needs.
const setStatus = (ids, status) => withDb((db) => {
  const stmt = db.prepare('UPDATE landlord_settlements SET status = ? WHERE id = ?');
  for (const id of ids) stmt.run(status, id);
});

describe('batch approval', () => {
  it('approves drafts and pending settlements and lists the others in failed with their reasons', async () => {
    const rows = await all();
    const [draft, pending, approved, paid] = ['draft', 'pending', 'approved', 'paid'].map((s) => rows.find((r) => r.status === s));
    const res = await call('POST', BATCH, { action: 'approve', include_all: false, settlement_ids: [draft.id, pending.id, approved.id, paid.id] });
    assert.equal(res.status, 200, res.text);
    assert.equal(res.body.success, true);
    assert.deepEqual(res.body.data.succeeded, [draft.id, pending.id]);
    assert.deepEqual(res.body.data.failed, [{ id: approved.id, reason: 'Already approved' }, { id: paid.id, reason: 'Already paid' }]);
    assert.equal(res.body.data.payment_run_id, null);
    assert.equal(statusOf(draft.id), 'approved');
    assert.equal(statusOf(pending.id), 'approved');
  });

  it('answers 422 when nothing could be carried out, and for a bad body', async () => {
    const paid = (await all('&status=paid'))[0];
    const none = await call('POST', BATCH, { action: 'approve', include_all: false, settlement_ids: [paid.id] });
    assert.equal(none.status, 422);
    assert.equal(none.body.success, false);
    assert.deepEqual(none.body.data.failed, [{ id: paid.id, reason: 'Already paid' }]);
    for (const body of [{ action: 'approve', settlement_ids: [] }, { action: 'approve' }, { action: 'delete', settlement_ids: [1] },
      { action: 'approve', settlement_ids: ['x'] }, { action: 'approve', settlement_ids: [paid.id, paid.id] },
      { action: 'process', settlement_ids: [paid.id] }, { action: 'process', payment_method: 'cheque', settlement_ids: [paid.id] }]) {
      const res = await call('POST', BATCH, body);
      assert.equal(res.status, 422, JSON.stringify(body));
      assert.equal(res.body.success, false);
    }
  });
});

describe('batch payout', () => {
  it('pays approved settlements from a bank account as one payment run with the landlords\' payout details', async () => {
    const ops = accountNamed('Makao Homes Operations');
    // The three smallest drafts, within the account's balance.
    const rows = (await all('&status=draft')).filter((r) => cents(r.net_payable) > 0)
      .sort((a, b) => cents(a.net_payable) - cents(b.net_payable)).slice(0, 3);
    assert.ok(rows.reduce((sum, r) => sum + cents(r.net_payable), 0) <= cents(ops.current_balance), `balance ${ops.current_balance}`);
    setStatus(rows.map((r) => r.id), 'approved');
    const pending = (await all('&status=pending'))[0];
    const ids = [...rows.map((r) => r.id), pending.id];
    const res = await call('POST', BATCH, { action: 'process', include_all: false, payment_method: 'bank', bank_account_id: ops.id, settlement_ids: ids });
    assert.equal(res.status, 200, res.text);
    assert.deepEqual(res.body.data.succeeded, rows.map((r) => r.id));
    assert.deepEqual(res.body.data.failed, [{ id: pending.id, reason: 'Not approved (status: pending)' }]);
    const runId = res.body.data.payment_run_id;
    assert.ok(Number.isInteger(runId));
    const total = rows.reduce((sum, r) => sum + cents(r.net_payable), 0);
    assert.equal(cents(ops.current_balance) - cents(accountNamed('Makao Homes Operations').current_balance), total);
    withDb((db) => {
      const run = db.prepare('SELECT * FROM payment_runs WHERE id = ?').get(runId);
      assert.match(run.run_reference, /^PR-\d{4}-\d{4}$/);
      assert.equal(run.status, 'completed');
      assert.equal(run.bank_account_id, ops.id);
      assert.equal(cents(run.total_amount), total);
      assert.equal(run.total_settlements, 3);
      const items = db.prepare('SELECT * FROM payment_run_items WHERE payment_run_id = ? ORDER BY id').all(runId);
      assert.deepEqual(items.map((i) => i.settlement_id), rows.map((r) => r.id));
      for (const i of items) {
        const primary = db.prepare(`SELECT * FROM landlord_payment_details WHERE landlord_id = ? AND status = 'active'
          ORDER BY is_primary DESC, id LIMIT 1`).get(i.landlord_id);
        assert.equal(i.landlord_payment_method, primary ? primary.payment_method : null);
      }
      for (const r of rows) {
        const s = db.prepare('SELECT status, payment_run_id, payment_method FROM landlord_settlements WHERE id = ?').get(r.id);
        assert.deepEqual({ ...s }, { status: 'paid', payment_run_id: runId, payment_method: 'bank' });
      }
    });
    assert.equal(statusOf(pending.id), 'pending');
  });

  it('pays from the cash box only when it covers the batch', async () => {
    const rows = (await all('&status=draft')).filter((r) => cents(r.net_payable) > 0)
      .sort((a, b) => cents(a.net_payable) - cents(b.net_payable)).slice(0, 2);
    setStatus(rows.map((r) => r.id), 'approved');
    const before = cashOnHand();
    const total = rows.reduce((sum, r) => sum + cents(r.net_payable), 0);
    assert.ok(cents(before) >= total, `cash ${before}`);
    const res = await call('POST', BATCH, { action: 'process', payment_method: 'cash', settlement_ids: rows.map((r) => r.id) });
    assert.equal(res.status, 200, res.text);
    assert.equal(cents(before) - cents(cashOnHand()), total);
    assert.equal(statusOf(rows[0].id), 'paid');
    // More than the box holds: refused, nothing changes.
    const big = (await all('&status=paid')).slice(0, 40);
    setStatus(big.map((r) => r.id), 'approved');
    const still = cashOnHand();
    assert.ok(big.reduce((sum, r) => sum + cents(r.net_payable), 0) > cents(still));
    const refused = await call('POST', BATCH, { action: 'process', payment_method: 'cash', settlement_ids: big.map((r) => r.id) });
    assert.equal(refused.status, 422);
    assert.equal(refused.body.message, 'Insufficient cash balance for this batch');
    assert.equal(cashOnHand(), still);
    assert.equal(statusOf(big[0].id), 'approved');
    setStatus(big.map((r) => r.id), 'paid');
  });

  it('refuses another agency\'s account', async () => {
    const foreign = withDb((db) => {
      const now = new Date().toISOString();
      const agency = Number(db.prepare(`INSERT INTO agencies (name, created_at) VALUES ('Batch Other Agency', ?)`).run(now).lastInsertRowid);
      const bank = Number(db.prepare(`INSERT INTO banks (agent_id, name, created_at, updated_at) VALUES (?, 'Other Bank', ?, ?)`)
        .run(agency, now, now).lastInsertRowid);
      return Number(db.prepare(`INSERT INTO bank_accounts (agent_id, bank_id, account_name, account_number, account_type, current_balance,
        created_at, updated_at) VALUES (?, ?, 'Theirs', '1', 'current', 99999999, ?, ?)`).run(agency, bank, now, now).lastInsertRowid);
    });
    const approved = (await all('&status=approved'))[0];
    const res = await call('POST', BATCH, { action: 'process', payment_method: 'bank', bank_account_id: foreign, settlement_ids: [approved.id] });
    assert.equal(res.status, 422);
    assert.equal(statusOf(approved.id), 'approved');
  });

  it('is for signed-in agency staff only', async () => {
    assert.equal((await request(sb, 'POST', BATCH, { body: { action: 'approve', settlement_ids: [1] } })).status, 401);
    assert.equal((await call('POST', BATCH, { action: 'approve', settlement_ids: [1] }, landlord.accessToken)).status, 403);
  });
});

describe('payment runs', () => {
  const RUNS = '/api/agent/payment-runs';
  const runs = async (query = '') => {
    const res = await call('GET', `${RUNS}?page=1&limit=100${query}`);
    assert.equal(res.status, 200, res.text);
    return res.body.data;
  };

  it('lists the runs newest first, five a page, with the keys the pages read', async () => {
    const first = (await call('GET', RUNS)).body.data;
    assert.equal(first.pagination.limit, 5);
    assert.ok(first.pagination.total >= 20, `total ${first.pagination.total}`);
    assert.equal(first.data.length, 5);
    for (const key of ['id', 'run_reference', 'processed_at', 'total_amount', 'total_settlements', 'status', 'run_type',
      'bank_account_name', 'processed_by_name', 'notes']) {
      assert.ok(Object.hasOwn(first.data[0], key), key);
    }
    const all = (await runs()).data;
    const times = all.map((r) => r.processed_at);
    assert.deepEqual(times, [...times].sort().reverse());
    const statuses = all.map((r) => r.status);
    assert.ok(statuses.filter((s) => s === 'processing').length >= 2);
    assert.ok(statuses.filter((s) => s === 'failed').length >= 2);
    assert.ok(all.some((r) => / /.test(r.run_reference) && r.run_reference.includes('/')), 'a reference typed by hand');
  });

  it('filters by status, processing days and reference', async () => {
    const all = (await runs()).data;
    assert.ok((await runs('&status=failed')).data.every((r) => r.status === 'failed'));
    const day = all[3].processed_at.slice(0, 10);
    const onDay = (await runs(`&date_from=${day}&date_to=${day}`)).data;
    assert.ok(onDay.length >= 1);
    assert.ok(onDay.every((r) => r.processed_at.slice(0, 10) === day));
    const ref = all[0].run_reference;
    assert.deepEqual((await runs(`&search=${encodeURIComponent(`  ${ref.toLowerCase()} `)}`)).data.map((r) => r.id), [all[0].id]);
    assert.equal((await runs('&search=a%2Bb%26c%3Dd')).pagination.total, 0);
    assert.equal((await call('GET', `${RUNS}?status=done`)).status, 422);
  });

  it('answers one run with its schedule, and the schedule as a file', async () => {
    const run = (await runs()).data.find((r) => r.total_settlements >= 2);
    const res = await call('GET', `${RUNS}/${run.id}`);
    assert.equal(res.status, 200, res.text);
    const { items } = res.body.data;
    assert.equal(items.length, run.total_settlements);
    assert.equal(cents(items.reduce((sum, i) => sum + i.amount, 0)), cents(run.total_amount));
    for (const key of ['settlement_id', 'landlord_name', 'property_name', 'amount', 'landlord_payment_method', 'landlord_bank_name',
      'landlord_account_name', 'landlord_account_number', 'landlord_mobile_money_number', 'landlord_paybill_number',
      'landlord_paybill_account_number']) {
      assert.ok(Object.hasOwn(items[0], key), key);
    }
    for (const [format, ext, starts] of [['excel', 'xlsx', 'PK'], ['pdf', 'pdf', '%PDF'], ['csv', 'csv', null]]) {
      const file = await fetch(`${sb.url}${RUNS}/${run.id}?download=true&format=${format}`, {
        headers: { authorization: `Bearer ${admin.accessToken}` },
      });
      assert.equal(file.status, 200, format);
      const bytes = Buffer.from(await file.arrayBuffer());
      assert.ok(file.headers.get('content-disposition').includes(`filename="payment_schedule_${run.run_reference}.${ext}"`),
        file.headers.get('content-disposition'));
      if (starts) assert.equal(bytes.subarray(0, starts.length).toString('latin1'), starts);
      else assert.equal(bytes.toString('utf8').trim().split(/\r\n/).length - 1, items.length);
    }
    assert.equal((await call('GET', `${RUNS}/abc`)).status, 400);
    assert.equal((await call('GET', `${RUNS}/999999`)).status, 404);
  });

  it('is for signed-in agency staff only', async () => {
    assert.equal((await request(sb, 'GET', RUNS)).status, 401);
    assert.equal((await call('GET', RUNS, undefined, landlord.accessToken)).status, 403);
  });
});
