'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');
const { openDatabase } = require('../db');

let sb;
let admin;
let tenant;
before(async () => { ({ sb, admin, tenant } = await startSignedIn(['admin', 'tenant'])); });
after(() => sb.stop());

const call = (method, path, body, token = admin.accessToken) => request(sb, method, `/api/agent/deposits${path}`, { body, token });
const data = async (path) => {
  const res = await call('GET', path);
  assert.equal(res.status, 200, `${path}: ${res.text}`);
  return res.body.data;
};
const ledgerAll = async (query = '') => (await data(`?page=1&limit=100${query}`)).data;
const onDb = (fn) => {
  const db = openDatabase(sb.dbPath);
  try { return fn(db); } finally { db.close(); }
};
const cents = (n) => Math.round(n * 100);

describe('the held-deposit ledger', () => {
  it('pages every lease deposit with its figures', async () => {
    const first = await data('');
    assert.equal(first.pagination.page, 1);
    assert.equal(first.pagination.limit, 5);
    assert.equal(first.data.length, 5);
    const count = onDb((db) => db.prepare("SELECT COUNT(*) AS n FROM tenant_deposits WHERE COALESCE(deposit_type, 'security') = 'security'")
      .get().n);
    assert.equal(first.pagination.total, count);
    assert.equal(first.pagination.totalPages, Math.ceil(count / 5));
    const second = await data('?page=2&limit=5');
    assert.ok(!second.data.some((r) => first.data.some((f) => f.id === r.id)), 'pages do not overlap');
    const rows = await ledgerAll();
    for (const r of rows) {
      assert.equal(cents(r.held_deposit), cents(r.paid_amount - r.refunded_amount), String(r.id));
      assert.equal(cents(r.unpaid_balance), cents(Math.max(0, r.required_amount - r.paid_amount)));
      assert.match(r.created_at, /^\d{4}-\d{2}-\d{2}$/);
      for (const key of ['first_name', 'last_name', 'lease_code', 'property_name', 'currency', 'total_tenant_balance']) {
        assert.ok(Object.hasOwn(r, key), key);
      }
    }
    // The tenant's total is the sum of what is held over all their deposits.
    const byTenant = new Map();
    for (const r of (await data(`?page=1&limit=100&tenant_id=${rows[0].tenant_id}`)).data) {
      byTenant.set(r.tenant_id, (byTenant.get(r.tenant_id) || 0) + r.held_deposit);
    }
    assert.equal(cents(rows[0].total_tenant_balance), cents(byTenant.get(rows[0].tenant_id)));
    const currencies = onDb((db) => db.prepare('SELECT currency, COUNT(*) AS n FROM tenant_deposits GROUP BY currency').all());
    assert.ok(currencies.find((c) => c.currency === 'KES').n >= count - 10, 'KES on all but a few');
    assert.ok(currencies.some((c) => c.currency !== 'KES'));
  });

  it('filters by tenant, lease, text and days, alone and together', async () => {
    const all = (await data(`?page=1&limit=100`)).data;
    const sample = all.find((r) => r.lease_code && r.property_name);
    const byTenant = (await data(`?limit=100&tenant_id=${sample.tenant_id}`)).data;
    assert.ok(byTenant.length >= 1 && byTenant.every((r) => r.tenant_id === sample.tenant_id));
    // A lease may hold several deposits (the demo tenant's water, key and parking deposits beside her security deposit).
    const onLease = onDb((db) => db.prepare('SELECT id FROM tenant_deposits WHERE lease_id = ? ORDER BY id').all(sample.lease_id))
      .map((r) => r.id);
    assert.ok(onLease.includes(sample.id));
    const byLease = (await data(`?limit=100&lease_id=${sample.lease_id}`)).data;
    assert.deepEqual(byLease.map((r) => r.id).sort((a, b) => a - b), onLease);
    const byCode = (await data(`?limit=100&search=${encodeURIComponent(sample.lease_code)}`)).data;
    assert.ok(byCode.some((r) => r.id === sample.id));
    const byName = (await data(`?limit=100&search=${encodeURIComponent(`${sample.first_name} ${sample.last_name}`)}`)).data;
    assert.ok(byName.length >= 1 && byName.every((r) => `${r.first_name} ${r.last_name}`.includes(`${sample.first_name} ${sample.last_name}`)));
    const byProperty = await data(`?limit=5&search=${encodeURIComponent(sample.property_name)}`);
    assert.ok(byProperty.data.every((r) => r.property_name.includes(sample.property_name) || `${r.first_name} ${r.last_name}`.includes(sample.property_name)));
    const both = (await data(`?limit=100&tenant_id=${sample.tenant_id}&search=${encodeURIComponent(sample.lease_code)}`)).data;
    assert.deepEqual(both.map((r) => r.id).sort((a, b) => a - b), onLease);
    const none = await data(`?limit=100&tenant_id=${sample.tenant_id}&lease_id=${all.find((r) => r.tenant_id !== sample.tenant_id).lease_id}`);
    assert.equal(none.pagination.total, 0);
    assert.equal(none.pagination.totalPages, 1);
    // The user's own characters are literal, not wildcards or query syntax.
    assert.equal((await data(`?search=${encodeURIComponent('a+b&c=d')}`)).pagination.total, 0);
    assert.equal((await data(`?search=${encodeURIComponent('%')}`)).pagination.total, 0);

    // Days are inclusive at both ends.
    const day = sample.created_at;
    const onDay = (await data(`?limit=100&start_date=${day}&end_date=${day}`));
    assert.ok(onDay.data.length >= 1 && onDay.data.every((r) => r.created_at === day));
    assert.equal(onDay.pagination.total, all.length === 100 ? onDay.pagination.total : all.filter((r) => r.created_at === day).length);
    const from = (await data(`?limit=100&start_date=${day}`)).data;
    assert.ok(from.every((r) => r.created_at >= day));
    const to = (await data(`?limit=100&end_date=${day}`)).data;
    assert.ok(to.every((r) => r.created_at <= day));
    const together = (await data(`?limit=100&tenant_id=${sample.tenant_id}&start_date=${day}&end_date=${day}`)).data;
    assert.ok(together.some((r) => r.id === sample.id));

    for (const bad of ['?limit=0', '?limit=101', '?page=0', '?tenant_id=abc', '?start_date=2024-02-30']) {
      assert.equal((await call('GET', bad)).status, 422, bad);
    }
  });

  it('downloads every matching row in each format', async () => {
    const total = (await data('')).pagination.total;
    for (const [format, type, head] of [
      ['excel', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', (t) => t.startsWith('PK\x03\x04')],
      ['pdf', 'application/pdf', (t) => t.startsWith('%PDF-')],
      ['csv', 'text/csv', (t) => t.replace(/^\uFEFF/, '').startsWith('Tenant,Lease Code,Property / Unit,Currency,Required')],
    ]) {
      const res = await call('GET', `?page=1&limit=100000&download=true&format=${format}`);
      assert.equal(res.status, 200, `${format}: ${res.text.slice(0, 200)}`);
      assert.ok(res.headers.get('content-type').startsWith(type), format);
      const ext = format === 'excel' ? 'xlsx' : format;
      const disposition = res.headers.get('content-disposition');
      assert.match(disposition, new RegExp(`filename="deposits_ledger_\\d{4}-\\d{2}-\\d{2}\\.${ext}"`));
      assert.match(disposition, new RegExp(`filename\\*=UTF-8''deposits_ledger_\\d{4}-\\d{2}-\\d{2}\\.${ext}`));
      assert.ok(head(res.text), format);
      if (format === 'csv') assert.equal(res.text.trim().split('\r\n').length, total + 1, 'every row, more than a page');
    }
    const sample = (await data('')).data[0];
    const csv = await call('GET', `?download=true&format=csv&tenant_id=${sample.tenant_id}`);
    const lines = csv.text.trim().split('\r\n').slice(1);
    assert.ok(lines.length >= 1 && lines.every((l) => l.includes(`${sample.first_name} ${sample.last_name}`)));
    assert.equal((await call('GET', '?download=true&format=docx')).status, 422);
  });
});

describe('refund requests', () => {
  it('lists them newest first with their filters, in the items shape', async () => {
    const res = await call('GET', '/refund-requests');
    assert.equal(res.status, 200);
    assert.equal(res.body.success, true);
    assert.deepEqual([res.body.page, res.body.limit, res.body.items.length], [1, 5, 5]);
    assert.ok(res.body.total >= 40 && res.body.total <= 50, `total ${res.body.total}`);
    const all = [];
    for (let page = 1; all.length < res.body.total; page += 1) all.push(...(await call('GET', `/refund-requests?page=${page}&limit=50`)).body.items);
    for (let i = 1; i < all.length; i += 1) assert.ok(all[i - 1].created_at >= all[i].created_at);
    const statuses = new Set(all.map((r) => r.status));
    assert.deepEqual([...statuses].sort(), ['approved', 'paid', 'pending', 'rejected']);
    assert.ok(all.some((r) => r.status === 'approved' && r.approved_amount < r.requested_amount), 'an approval below the request');
    assert.ok(all.some((r) => r.reason === 'Relocating to Mombasa for work'));
    assert.ok(all.filter((r) => r.status !== 'pending').every((r) => r.decision_notes));
    const grace = all.find((r) => r.first_name === 'Grace' && r.last_name === 'Achieng');
    assert.deepEqual([grace.status, grace.property_name, grace.unit_label], ['pending', 'Westlands Court', 'C7']);

    const pending = await call('GET', '/refund-requests?status=pending&limit=50');
    assert.ok(pending.body.items.length >= 10 && pending.body.items.every((r) => r.status === 'pending'));
    const searched = (await call('GET', '/refund-requests?search=Achieng&status=pending&limit=50')).body.items;
    assert.ok(searched.some((r) => r.id === grace.id));
    assert.ok(searched.every((r) => `${r.first_name} ${r.last_name} ${r.property_name} ${r.lease_code} ${r.unit_label}`.includes('Achieng')));
    const mine = (await call('GET', `/refund-requests?tenant_id=${grace.tenant_id}&lease_id=${grace.lease_id}`)).body.items;
    assert.deepEqual(mine.map((r) => r.id), [grace.id]);
    assert.equal((await call('GET', '/refund-requests?status=closed')).status, 422);
  });

  it('reads one request with its tenant and lease', async () => {
    const id = (await call('GET', '/refund-requests?status=approved')).body.items[0].id;
    const d = await data(`/refund-requests/${id}`);
    for (const key of ['id', 'status', 'requested_amount', 'approved_amount', 'reason', 'decision_notes', 'created_at', 'updated_at',
      'paid_at', 'tenant', 'tenant_full_name', 'first_name', 'last_name', 'tenant_id', 'lease', 'lease_id']) {
      assert.ok(Object.hasOwn(d, key), key);
    }
    assert.deepEqual(Object.keys(d.tenant).filter((k) => ['full_name', 'email'].includes(k)).sort(), ['email', 'full_name']);
    for (const key of ['id', 'property_id', 'unit_id', 'property_name', 'unit_label', 'lease_code', 'lease_status', 'rent_amount',
      'deposit_amount', 'lease_start_date', 'lease_end_date', 'billing_frequency', 'payment_due_day']) {
      assert.ok(Object.hasOwn(d.lease, key), key);
    }
    assert.equal(d.lease.id, d.lease_id);
    assert.equal((await call('GET', '/refund-requests/abc')).status, 400);
    assert.equal((await call('GET', '/refund-requests/999999')).status, 404);
  });

  it('reviews only pending requests, within the deposit held', async () => {
    const pending = (await call('GET', '/refund-requests?status=pending&limit=50')).body.items;
    const [one, two] = pending;
    const held = (await data(`/refund-requests/${one.id}`)).held_deposit;
    const review = (id, body) => call('PATCH', `/refund-requests/${id}`, body);
    for (const [body, status] of [
      [{ status: 'approved', approved_amount: '0', decision_notes: '' }, 422],
      [{ status: 'approved', approved_amount: 'abc', decision_notes: '' }, 422],
      [{ status: 'approved', approved_amount: 5000, decision_notes: '' }, 422],
      [{ status: 'approved', decision_notes: '' }, 400],
      [{ status: 'approved', approved_amount: String(held + 1), decision_notes: '' }, 422],
      [{ status: 'rejected', approved_amount: '10', decision_notes: '' }, 422],
      [{ status: 'paid', decision_notes: '' }, 422],
    ]) {
      const res = await review(one.id, body);
      assert.equal(res.status, status, JSON.stringify(body));
      assert.equal(res.body.success, false);
    }
    const tooMuch = await review(one.id, { status: 'approved', approved_amount: String(held + 1), decision_notes: '' });
    assert.match(tooMuch.body.message, /exceeds the deposit held/);

    const approved = await review(one.id, { status: 'approved', approved_amount: `${held - 500}.0`, decision_notes: 'Repainting deducted' });
    assert.equal(approved.status, 200, approved.text);
    const after = await data(`/refund-requests/${one.id}`);
    assert.deepEqual([after.status, after.approved_amount, after.decision_notes], ['approved', held - 500, 'Repainting deducted']);
    assert.ok(after.reviewed_at && after.updated_at >= after.created_at);
    assert.equal((await review(one.id, { status: 'rejected', decision_notes: '' })).status, 409);

    const rejected = await review(two.id, { status: 'rejected', decision_notes: '' });
    assert.equal(rejected.status, 200);
    assert.deepEqual([(await data(`/refund-requests/${two.id}`)).status, (await data(`/refund-requests/${two.id}`)).approved_amount],
      ['rejected', null]);
  });

  it('pays an approved request out of the cash box or an account, never beyond what the source holds', async () => {
    const pending = (await call('GET', '/refund-requests?status=pending&limit=50')).body.items;
    const agent = (method, path, body) => request(sb, method, `/api/agent${path}`, { body, token: admin.accessToken });
    const cashBalance = async () => (await agent('GET', '/cash?page=1&limit=1')).body.data.data[0].balance_after;
    const bank = onDb((db) => db.prepare(`SELECT id FROM bank_accounts WHERE agent_id = 1 AND is_active = 1 AND can_go_overdraft = 0
      ORDER BY id LIMIT 1`).get());
    const bankBalance = () => onDb((db) => db.prepare('SELECT current_balance FROM bank_accounts WHERE id = ?').get(bank.id).current_balance);
    const balanceOf = async (method) => (method === 'cash' ? cashBalance() : bankBalance());
    // Moves the source to `target` through its own adjustment route.
    const setSource = async (method, target) => {
      const delta = Math.round(target * 100) - Math.round((await balanceOf(method)) * 100);
      if (delta === 0) return;
      const res = method === 'cash'
        ? await agent('POST', '/cash/adjustment', { amount: delta / 100 })
        : await agent('POST', '/banking/balances/adjustment', { bank_account_id: bank.id, transaction_type: delta > 0 ? 'credit' : 'debit',
          amount: Math.abs(delta) / 100, description: 'Test float' });
      assert.equal(res.status, 201, res.text);
      assert.equal(cents(await balanceOf(method)), Math.round(target * 100));
    };
    for (const [request_, method] of [[pending[0], 'cash'], [pending[1], 'bank']]) {
      const before = await data(`/refund-requests/${request_.id}`);
      const ledgerBefore = (await data(`?lease_id=${before.lease_id}`)).data[0];
      const amount = before.held_deposit - 1000;
      assert.equal((await call('PATCH', `/refund-requests/${request_.id}`, { status: 'approved', approved_amount: String(amount),
        decision_notes: 'Inspected' })).status, 200);
      const body = { payment_method: method, approved_amount: String(amount), vacate_tenant: true, vacate_date: null, vacate_reason: null,
        source_type: 'refund_request', refund_request_id: String(request_.id) };
      if (method === 'bank') body.bank_account_id = bank.id;

      // One cent short: refused, and nothing moved.
      await setSource(method, amount - 0.01);
      const short = await call('POST', `/refund-requests/${request_.id}/mark-paid`, body);
      assert.equal(short.status, 422, short.text);
      assert.match(short.body.message, /Insufficient/);
      assert.equal(cents(await balanceOf(method)), cents(amount - 0.01));
      assert.equal((await data(`/refund-requests/${request_.id}`)).status, 'approved');
      assert.equal(cents((await data(`?lease_id=${before.lease_id}`)).data[0].held_deposit), cents(ledgerBefore.held_deposit));

      // Exactly enough: paid, the source ends at zero.
      await setSource(method, amount);
      const paid = await call('POST', `/refund-requests/${request_.id}/mark-paid`, body);
      assert.equal(paid.status, 200, paid.text);
      const after = await data(`/refund-requests/${request_.id}`);
      assert.equal(after.status, 'paid');
      assert.ok(after.paid_at);
      const ledgerAfter = (await data(`?lease_id=${before.lease_id}`)).data[0];
      assert.equal(cents(ledgerAfter.held_deposit), cents(ledgerBefore.held_deposit - amount));
      const movement = onDb((db) => db.prepare(`SELECT * FROM deposit_transactions WHERE deposit_id = ? ORDER BY id DESC LIMIT 1`)
        .get(ledgerBefore.id));
      assert.deepEqual([movement.transaction_type, movement.amount, cents(movement.balance_after), movement.reference_id],
        ['refund', amount, cents(ledgerAfter.held_deposit), String(request_.id)]);
      assert.equal(cents(await balanceOf(method)), 0);
      if (method === 'bank') {
        const row = onDb((db) => db.prepare('SELECT * FROM bank_transactions WHERE bank_account_id = ? ORDER BY id DESC LIMIT 1').get(bank.id));
        assert.deepEqual([row.transaction_type, row.reference_type, row.reference_id, cents(row.amount), cents(row.running_balance)],
          ['debit', 'deposit_refund', request_.id, cents(amount), 0]);
      }
    }
  });

  it('refuses a forced vacation whose refund the cash box cannot cover', async () => {
    const agent = (method, path, body) => request(sb, method, `/api/agent${path}`, { body, token: admin.accessToken });
    const cashBalance = async () => (await agent('GET', '/cash?page=1&limit=1')).body.data.data[0].balance_after;
    const lease = onDb((db) => db.prepare(`SELECT l.id, l.tenant_id, d.amount_paid - d.refunded_amount AS held FROM leases l
      JOIN tenant_deposits d ON d.lease_id = l.id WHERE l.agent_id = 1 AND l.status = 'active' AND d.amount_paid - d.refunded_amount > 100
      ORDER BY l.id LIMIT 1`).get());
    const refund = (amount) => call('POST', '/refund-process', { tenant_id: lease.tenant_id, lease_id: lease.id, payment_method: 'cash',
      approved_amount: amount.toFixed(2) });
    const amount = Math.round(lease.held * 100) / 100;
    const toBox = async (target) => {
      const delta = Math.round(target * 100) - Math.round((await cashBalance()) * 100);
      if (delta !== 0) assert.equal((await agent('POST', '/cash/adjustment', { amount: delta / 100 })).status, 201);
    };
    await toBox(amount - 0.01);
    const short = await refund(amount);
    assert.equal(short.status, 422, short.text);
    assert.match(short.body.message, /Insufficient cash balance/);
    assert.equal(cents(await cashBalance()), cents(amount - 0.01));
    assert.equal(onDb((db) => db.prepare('SELECT status FROM leases WHERE id = ?').get(lease.id).status), 'active');

    await toBox(amount);
    const paid = await refund(amount);
    assert.equal(paid.status, 200, paid.text);
    assert.equal(cents(await cashBalance()), 0);
    assert.equal(onDb((db) => db.prepare('SELECT status FROM leases WHERE id = ?').get(lease.id).status), 'terminated');
  });

  it('agrees with the deposits: every movement ends at what is held', async () => {
    const off = onDb((db) => db.prepare(`SELECT d.id, d.amount_paid - d.refunded_amount AS held,
        (SELECT balance_after FROM deposit_transactions x WHERE x.deposit_id = d.id ORDER BY x.id DESC LIMIT 1) AS last
      FROM tenant_deposits d WHERE d.agent_id = 1`).all().filter((d) => cents(d.held) !== cents(d.last ?? 0)));
    assert.deepEqual(off, []);
  });
});

describe('deposit transactions', () => {
  const list = async (query = '') => data(`/transactions${query}`);
  const every = async (query = '') => {
    const rows = [];
    for (let page = 1; ; page += 1) {
      const d = await list(`?page=${page}&limit=100${query}`);
      rows.push(...d.data);
      if (page >= d.pagination.totalPages) return rows;
    }
  };

  it('pages the movements newest first, of every type, some with amounts as text or no time', async () => {
    const first = await list();
    assert.deepEqual([first.pagination.page, first.pagination.limit, first.data.length], [1, 5, 5]);
    const rows = await every();
    assert.ok(rows.length > 120, `rows ${rows.length}`);
    assert.equal(first.pagination.total, rows.length);
    assert.equal(first.pagination.totalPages, Math.ceil(rows.length / 5));
    assert.deepEqual([...new Set(rows.map((r) => r.transaction_type))].sort(), ['adjustment', 'charge', 'credit', 'refund']);
    const timed = rows.filter((r) => r.created_at);
    for (let i = 1; i < timed.length; i += 1) assert.ok(timed[i - 1].created_at >= timed[i].created_at, 'newest first');
    assert.ok(rows.some((r) => r.created_at === null), 'a movement without a time');
    assert.ok(rows.findIndex((r) => r.created_at === null) >= timed.length, 'untimed ones last');
    const asText = rows.filter((r) => typeof r.amount === 'string');
    assert.ok(asText.length >= 3 && asText.every((r) => /^\d+\.\d\d$/.test(r.amount) && typeof r.balance_after === 'string'));
    for (const key of ['id', 'first_name', 'last_name', 'transaction_type', 'amount', 'balance_after', 'created_at']) {
      assert.ok(Object.hasOwn(rows[0], key), key);
    }
  });

  it('filters by type and by text taken literally', async () => {
    for (const type of ['charge', 'credit', 'refund', 'adjustment']) {
      const rows = await every(`&transaction_type=${type}`);
      assert.ok(rows.length >= 1 && rows.every((r) => r.transaction_type === type), type);
    }
    const sample = (await every('&transaction_type=refund')).find((r) => r.reference_id);
    const byName = await every(`&search=${encodeURIComponent(`${sample.first_name} ${sample.last_name}`)}`);
    assert.ok(byName.some((r) => r.id === sample.id));
    assert.ok(byName.every((r) => `${r.first_name} ${r.last_name}`.includes(`${sample.first_name} ${sample.last_name}`)
      || String(r.reference_id).includes(`${sample.first_name} ${sample.last_name}`)));
    const byRef = await every(`&transaction_type=refund&search=${encodeURIComponent(sample.reference_id)}`);
    assert.ok(byRef.some((r) => r.id === sample.id) && byRef.every((r) => r.transaction_type === 'refund'));
    for (const text of ['a+b&c=d', '%']) {
      assert.equal((await list(`?search=${encodeURIComponent(text)}`)).pagination.total, 0, text);
    }
    // An underscore is one, not any character: only "deposit_refund" references hold it.
    const underscored = await every('&search=_');
    assert.ok(underscored.length >= 1 && underscored.every((r) => r.reference_type === 'deposit_refund'));
    for (const bad of ['?transaction_type=debit', '?limit=0', '?limit=101', '?page=x']) {
      assert.equal((await call('GET', `/transactions${bad}`)).status, 422, bad);
    }
  });

  it('downloads every matching movement whatever the limit says', async () => {
    const total = (await list()).pagination.total;
    for (const [format, head] of [['excel', 'PK\x03\x04'], ['pdf', '%PDF-'], ['csv', 'Tenant,Type,Amount,Balance After,Reference,Date']]) {
      const res = await call('GET', `/transactions?page=1&limit=100000&download=true&format=${format}`);
      assert.equal(res.status, 200, `${format}: ${res.text.slice(0, 200)}`);
      const ext = format === 'excel' ? 'xlsx' : format;
      assert.match(res.headers.get('content-disposition'), new RegExp(`filename="deposit_transactions_\\d{4}-\\d{2}-\\d{2}\\.${ext}"`));
      assert.ok(res.text.replace(/^\uFEFF/, '').startsWith(head), format);
      if (format === 'csv') assert.equal(res.text.trim().split('\r\n').length, total + 1, 'more than a page');
    }
    const refunds = await call('GET', '/transactions?page=1&limit=100000&download=true&format=csv&transaction_type=refund');
    const lines = refunds.text.trim().split('\r\n').slice(1);
    assert.equal(lines.length, (await list('?transaction_type=refund')).pagination.total);
    assert.ok(lines.every((l) => l.includes(',REFUND,')));
    assert.equal((await call('GET', '/transactions?download=true&format=docx')).status, 422);
  });

  it('reads one movement with its tenant', async () => {
    const row = (await list('?transaction_type=credit')).data[0];
    const d = await data(`/transactions/${row.id}`);
    for (const key of ['id', 'transaction_type', 'amount', 'balance_after', 'reference_type', 'reference_id', 'created_at',
      'first_name', 'last_name', 'email', 'tenant_id']) {
      assert.ok(Object.hasOwn(d, key), key);
    }
    assert.deepEqual([d.id, d.transaction_type, d.first_name], [row.id, 'credit', row.first_name]);
    assert.ok(d.email && d.email.includes('@'));
    assert.equal((await call('GET', '/transactions/abc')).status, 400);
    assert.equal((await call('GET', '/transactions/1.5')).status, 400);
    assert.equal((await call('GET', '/transactions/999999')).status, 404);
  });
});

describe('who may use the desk', () => {
  it('refuses callers without a token and tenants', async () => {
    for (const path of ['', '/refund-requests', '/refund-requests/1', '/transactions', '/transactions/1']) {
      assert.equal((await call('GET', path, undefined, null)).status, 401, path);
      assert.equal((await call('GET', path, undefined, tenant.accessToken)).status, 403, path);
    }
    assert.equal((await call('PATCH', '/refund-requests/1', { status: 'rejected' }, tenant.accessToken)).status, 403);
  });
});
