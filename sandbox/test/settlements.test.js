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
const call = (method, path, body, token = admin.accessToken) => request(sb, method, path, { token, body });
const list = async (query = '') => {
  const res = await call('GET', `${BASE}?page=1&limit=100${query}`);
  assert.equal(res.status, 200, res.text);
  return res.body.data;
};
const all = async (query = '') => {
  const rows = [];
  for (let page = 1; ; page += 1) {
    const { data } = await call('GET', `${BASE}?page=${page}&limit=100${query}`).then((r) => r.body);
    rows.push(...data.data);
    if (page >= data.pagination.totalPages) return rows;
  }
};
const amount = (v) => Number(v);
const withDb = (fn) => {
  const db = new Database(sb.dbPath);
  db.pragma('busy_timeout = 2000');
  try { return fn(db); } finally { db.close(); }
};
const cashOnHand = () => withDb((db) => db.prepare('SELECT balance_after FROM cash_transactions ORDER BY created_at DESC, id DESC LIMIT 1').get().balance_after);
const accountNamed = (name) => withDb((db) => db.prepare('SELECT * FROM bank_accounts WHERE account_name = ?').get(name));
const overview = async (type) => (await call('GET', `/api/agent/dashboard/financial-overview?type=${type}`)).body.data;

describe('settlement list', () => {
  it('pages every settlement, five at a time by default, with the row keys the pages read', async () => {
    const first = (await call('GET', BASE)).body.data;
    assert.equal(first.pagination.page, 1);
    assert.equal(first.pagination.limit, 5);
    assert.ok(first.pagination.total >= 60, `total ${first.pagination.total}`);
    assert.equal(first.pagination.totalPages, Math.ceil(first.pagination.total / 5));
    assert.equal(first.data.length, 5);
    for (const key of ['id', 'status', 'landlord_name', 'property_name', 'unit_label', 'period_start', 'period_end',
      'total_collected', 'total_commission', 'net_payable']) {
      assert.ok(Object.hasOwn(first.data[0], key), key);
    }
    const rows = await all();
    assert.equal(rows.length, first.pagination.total);
    assert.equal(new Set(rows.map((r) => r.id)).size, rows.length);
    const statuses = new Set(rows.map((r) => r.status));
    for (const s of ['draft', 'pending', 'approved', 'paid', 'on_hold']) assert.ok(statuses.has(s), s);
    assert.ok(rows.some((r) => typeof r.net_payable === 'string'), 'some amounts travel as text');
    assert.ok(rows.some((r) => /^property_units_unit_label_/.test(r.unit_label || '') && r.unit_label.includes('_l_12_')));
    assert.ok(rows.some((r) => /^property_units_unit_label_\D*\d+$/.test(r.unit_label || '') && !r.unit_label.includes('_l_')));
    for (const r of rows) {
      const net = amount(r.total_collected) - amount(r.total_commission) - r.total_expenses;
      assert.ok(Math.abs(net - amount(r.net_payable)) < 0.02, `net of ${r.id}`);
      const rate = amount(r.total_collected) ? amount(r.total_commission) / amount(r.total_collected) : 0.09;
      assert.ok(rate >= 0.0799 && rate <= 0.1001, `commission of ${r.id}`);
    }
    // The demo landlord's book holds every status.
    const kamau = rows.filter((r) => r.landlord_name === 'Kamau Holdings Ltd');
    for (const s of ['draft', 'pending', 'approved', 'paid']) assert.ok(kamau.some((r) => r.status === s), `Kamau ${s}`);
    // A company's settlements carry the company name, an individual's the contact name.
    assert.ok(rows.some((r) => r.landlord_name === 'Hassan Omar' && r.unit_id !== null));
    // Some approved settlement is more than the cash box holds.
    assert.ok(rows.some((r) => r.status === 'approved' && amount(r.net_payable) > cashOnHand()));
  });

  it('filters by each key alone and combined, and by period overlap', async () => {
    const rows = await all();
    const unitRow = rows.find((r) => r.unit_id);
    const months = [...new Set(rows.map((r) => r.period_start))].sort();
    const mid = months[3];
    const midEnd = rows.find((r) => r.period_start === mid).period_end;
    const cases = [
      ['&landlord_id=1', (r) => r.landlord_id === 1],
      ['&property_id=2', (r) => r.property_id === 2],
      [`&unit_id=${unitRow.unit_id}`, (r) => r.unit_id === unitRow.unit_id],
      ['&status=pending', (r) => r.status === 'pending'],
      [`&date_from=${midEnd}`, (r) => r.period_end >= midEnd],
      [`&date_to=${mid}`, (r) => r.period_start <= mid],
      // One day inside a month gives that month's settlements.
      [`&date_from=${mid.slice(0, 8)}15&date_to=${mid.slice(0, 8)}15`, (r) => r.period_start === mid],
      ['&landlord_id=1&status=paid', (r) => r.landlord_id === 1 && r.status === 'paid'],
      [`&property_id=${unitRow.property_id}&unit_id=${unitRow.unit_id}&date_from=${mid}`,
        (r) => r.unit_id === unitRow.unit_id && r.period_end >= mid],
    ];
    for (const [query, keep] of cases) {
      const got = await all(query);
      const want = rows.filter(keep);
      assert.ok(want.length > 0, query);
      assert.deepEqual(got.map((r) => r.id).sort((a, b) => a - b), want.map((r) => r.id).sort((a, b) => a - b), query);
    }
    const page2 = (await call('GET', `${BASE}?page=2&limit=5&landlord_id=1`)).body.data;
    assert.equal(page2.pagination.page, 2);
    assert.deepEqual(page2.data.map((r) => r.id), rows.filter((r) => r.landlord_id === 1).slice(5, 10).map((r) => r.id));
    assert.equal((await call('GET', `${BASE}?page=1&limit=5&batch_process=true`)).status, 200);
  });

  it('refuses bad filters and paging', async () => {
    for (const q of ['?status=closed', '?landlord_id=abc', '?date_from=2025-13-01', '?page=0', '?limit=101']) {
      assert.equal((await call('GET', `${BASE}${q}`)).status, 422, q);
    }
  });
});

describe('approving and paying out', () => {
  it('approves a draft or pending settlement and refuses an approved or paid one', async () => {
    const pending = (await list('&status=pending')).data[0];
    const approved = await call('PATCH', `${BASE}/${pending.id}/approve`, { notes: '  checked  ' });
    assert.equal(approved.status, 200, approved.text);
    assert.equal(approved.body.success, true);
    assert.equal(approved.body.data.status, 'approved');
    assert.equal(approved.body.data.notes, 'checked');
    assert.ok(approved.body.data.approved_at);
    const draft = (await list('&status=draft')).data[0];
    assert.equal((await call('PATCH', `${BASE}/${draft.id}/approve`, {})).body.data.status, 'approved');
    const again = await call('PATCH', `${BASE}/${pending.id}/approve`, {});
    assert.equal(again.status, 409);
    assert.deepEqual([again.body.success, again.body.message], [false, 'Settlement is already approved']);
    const paid = (await list('&status=paid')).data[0];
    const paidAgain = await call('PATCH', `${BASE}/${paid.id}/approve`, {});
    assert.deepEqual([paidAgain.status, paidAgain.body.message], [409, 'Settlement is already paid']);
  });

  it('pays out by bank: the account falls by the net payable and its ledger shows the payout', async () => {
    const before = accountNamed('Makao Homes Operations');
    const row = (await all('&status=approved')).find((r) => amount(r.net_payable) > 0 && amount(r.net_payable) < before.current_balance);
    const res = await call('POST', `${BASE}/${row.id}/mark-paid`, { payment_method: 'bank', bank_account_id: before.id, notes: ' ' });
    assert.equal(res.status, 200, res.text);
    assert.deepEqual([res.body.data.status, res.body.data.payment_method, res.body.data.bank_account_id], ['paid', 'bank', before.id]);
    assert.ok(res.body.data.paid_at);
    const after = accountNamed('Makao Homes Operations');
    assert.ok(Math.abs(before.current_balance - amount(row.net_payable) - after.current_balance) < 0.01);
    const movement = withDb((db) => db.prepare(`SELECT * FROM bank_transactions WHERE bank_account_id = ? ORDER BY id DESC LIMIT 1`).get(before.id));
    assert.equal(movement.transaction_type, 'debit');
    assert.match(movement.description, new RegExp(`SETTLEMENT-${row.id}$`));
    const again = await call('POST', `${BASE}/${row.id}/mark-paid`, { payment_method: 'bank', bank_account_id: before.id });
    assert.deepEqual([again.status, again.body.message], [409, 'Settlement is already paid']);
  });

  it('pays out from the cash box when it covers the amount, and refuses when it does not', async () => {
    const cash = cashOnHand();
    const approved = await all('&status=approved');
    const small = approved.find((r) => amount(r.net_payable) > 0 && amount(r.net_payable) <= cash);
    const res = await call('POST', `${BASE}/${small.id}/mark-paid`, { payment_method: 'cash' });
    assert.equal(res.status, 200, res.text);
    assert.equal(res.body.data.payment_method, 'cash');
    assert.ok(Math.abs(cash - amount(small.net_payable) - cashOnHand()) < 0.01);
    const row = withDb((db) => db.prepare('SELECT * FROM cash_transactions ORDER BY created_at DESC, id DESC LIMIT 1').get());
    assert.deepEqual([row.transaction_type, row.reference_id], ['debit', `SETTLEMENT-${small.id}`]);
    const big = approved.find((r) => amount(r.net_payable) > cashOnHand());
    const refused = await call('POST', `${BASE}/${big.id}/mark-paid`, { payment_method: 'cash' });
    assert.deepEqual([refused.status, refused.body.success, refused.body.message], [422, false, 'Insufficient cash balance']);
    assert.equal((await call('GET', `${BASE}?page=1&limit=5&status=approved`)).status, 200);
  });

  it('refuses a pending settlement, another agency\'s account, an inactive one, an overdraft and an unknown method', async () => {
    const pending = (await list('&status=pending')).data[0];
    const approved = (await all('&status=approved')).find((r) => amount(r.net_payable) > 1000);
    const ops = accountNamed('Makao Homes Operations');
    const foreign = withDb((db) => {
      const now = new Date().toISOString();
      const agency = Number(db.prepare(`INSERT INTO agencies (name, created_at) VALUES ('Other Agency', ?)`).run(now).lastInsertRowid);
      const bank = Number(db.prepare(`INSERT INTO banks (agent_id, name, created_at, updated_at) VALUES (?, 'Other Bank', ?, ?)`)
        .run(agency, now, now).lastInsertRowid);
      return Number(db.prepare(`INSERT INTO bank_accounts (agent_id, bank_id, account_name, account_number, account_type, current_balance,
        created_at, updated_at) VALUES (?, ?, 'Theirs', '1', 'current', 99999999, ?, ?)`).run(agency, bank, now, now).lastInsertRowid);
    });
    const inactive = accountNamed('Makao Homes Old Payroll');
    const petty = accountNamed('Makao Homes Petty Cash');
    const cases = [
      [pending.id, { payment_method: 'bank', bank_account_id: ops.id }, 409, 'Only approved settlements can be paid out'],
      [approved.id, { payment_method: 'bank', bank_account_id: foreign }, 422, 'Choose an active bank account of the agency'],
      [approved.id, { payment_method: 'bank', bank_account_id: inactive.id }, 422, 'Choose an active bank account of the agency'],
      [approved.id, { payment_method: 'bank' }, 422, 'bank_account_id must be a whole number'],
      [approved.id, { payment_method: 'cheque' }, 422, 'payment_method must be one of: bank, cash'],
    ];
    if (amount(approved.net_payable) > petty.current_balance) {
      cases.push([approved.id, { payment_method: 'bank', bank_account_id: petty.id }, 422, 'Insufficient funds in the selected bank account']);
    }
    for (const [id, body, status, message] of cases) {
      const res = await call('POST', `${BASE}/${id}/mark-paid`, body);
      assert.deepEqual([res.status, res.body.message], [status, message], JSON.stringify(body));
    }
    assert.equal(accountNamed('Makao Homes Operations').current_balance, ops.current_balance);
  });

  it('answers 400 for an id that is not a whole number and 404 for an unknown one', async () => {
    for (const [method, suffix] of [['PATCH', 'approve'], ['POST', 'mark-paid']]) {
      assert.equal((await call(method, `${BASE}/abc/${suffix}`, {})).status, 400);
      assert.equal((await call(method, `${BASE}/999999/${suffix}`, { payment_method: 'cash' })).status, 404);
    }
  });
});

describe('settlement export', () => {
  const SIGNATURES = { csv: null, pdf: '%PDF', excel: 'PK' };
  for (const [format, signature] of Object.entries(SIGNATURES)) {
    it(`answers every matching row as ${format}`, async () => {
      const res = await fetch(`${sb.url}${BASE}/export?download=true&format=${format}&landlord_id=1&status=paid`, {
        headers: { authorization: `Bearer ${admin.accessToken}` },
      });
      assert.equal(res.status, 200);
      const bytes = Buffer.from(await res.arrayBuffer());
      const ext = format === 'excel' ? 'xlsx' : format;
      assert.match(res.headers.get('content-disposition'), new RegExp(`filename="agent_landlord_settlements_\\d{4}-\\d{2}-\\d{2}\\.${ext}"`));
      if (signature) assert.equal(bytes.subarray(0, signature.length).toString('latin1'), signature);
      if (format === 'csv') {
        const lines = bytes.toString('utf8').trim().split(/\r\n/);
        assert.equal(lines[0], 'ID,Landlord,Property,Unit,Period Start,Period End,Collected (KES),Commission (KES),Net Payable (KES),Status');
        assert.equal(lines.length - 1, (await all('&landlord_id=1&status=paid')).length);
      }
    });
  }

  it('refuses an unknown format', async () => {
    assert.equal((await call('GET', `${BASE}/export?download=true&format=docx`)).status, 422);
  });
});

describe('financial overview', () => {
  it('sums the approved settlements still to be paid that were approved in the period', async () => {
    const rows = await all('&status=approved');
    const monthly = await overview('monthly');
    const month = new Date(Date.now() + 3 * 3600 * 1000).toISOString().slice(0, 7);
    const approvedThisMonth = rows.filter((r) => r.paid_at === null && r.approved_at
      && new Date(Date.parse(r.approved_at) + 3 * 3600 * 1000).toISOString().slice(0, 7) === month);
    const expected = approvedThisMonth.reduce((t, r) => t + amount(r.net_payable), 0);
    assert.ok(Math.abs(monthly.pending_settlements - expected) < 0.05, `${monthly.pending_settlements} vs ${expected}`);
    const yearly = await overview('yearly');
    assert.ok(yearly.pending_settlements + 0.05 >= monthly.pending_settlements);
  });
});

describe('access', () => {
  it('asks for an agent account', async () => {
    assert.equal((await request(sb, 'GET', BASE)).status, 401);
    assert.equal((await call('GET', BASE, undefined, landlord.accessToken)).status, 403);
    assert.equal((await call('PATCH', `${BASE}/1/approve`, {}, landlord.accessToken)).status, 403);
  });
});
