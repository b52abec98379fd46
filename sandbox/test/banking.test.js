'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const base = '/api/agent/banking';
const call = (method, path, body) => request(sb, method, `${base}${path}`, { token: admin.accessToken, body });
const get = (path) => call('GET', path);

describe('banks', () => {
  it('answers every bank without paging and the asked page with it', async () => {
    const all = (await get('/banks')).body.data;
    assert.equal(all.length, 12);
    const pages = [];
    for (let page = 1; page <= 3; page += 1) pages.push(...(await get(`/banks?page=${page}&limit=5`)).body.data);
    assert.deepEqual(pages.map((b) => b.id), all.map((b) => b.id));
    assert.equal((await get('/banks?page=3&limit=5')).body.data.length, 2);
    assert.deepEqual((await get('/banks?page=4&limit=5')).body.data, []);
    assert.ok((await get('/banks?forDropdown=true')).body.data.every((b) => b.is_active));
  });

  it('creates, renames, deactivates, reactivates and deletes a bank', async () => {
    const made = await call('POST', '/banks', { name: '  Gulf African Bank ', description: '' });
    assert.equal(made.status, 201);
    const bank = made.body.data.bank;
    assert.equal(bank.name, 'Gulf African Bank');
    assert.equal(bank.description, null);
    assert.equal(bank.is_active, true);
    const renamed = await call('PUT', `/banks/${bank.id}`, { name: 'Gulf African Bank Ltd', description: 'Islamic banking' });
    assert.equal(renamed.body.data.name, 'Gulf African Bank Ltd');
    assert.equal((await call('PUT', `/banks/${bank.id}/deactivate`)).body.data.is_active, false);
    assert.equal((await call('PUT', `/banks/${bank.id}/reactivate`)).body.data.is_active, true);
    assert.equal((await call('DELETE', `/banks/${bank.id}`)).status, 200);
    assert.equal((await call('PUT', `/banks/${bank.id}`, { name: 'x' })).status, 404);
  });

  it('refuses bad bank input and deleting a bank that holds accounts', async () => {
    const equity = (await get('/banks')).body.data.find((b) => b.name === 'Equity Bank Kenya');
    const cases = [
      ['POST', '/banks', {}, 400],
      ['POST', '/banks', { name: '   ' }, 400],
      ['POST', '/banks', { name: 'x'.repeat(151) }, 422],
      ['POST', '/banks', { name: 5 }, 422],
      ['PUT', '/banks/abc', { name: 'x' }, 400],
      ['PUT', '/banks/9999/deactivate', undefined, 404],
      ['DELETE', `/banks/${equity.id}`, undefined, 409],
    ];
    for (const [method, path, body, status] of cases) {
      const res = await call(method, path, body);
      assert.equal(res.status, status, `${method} ${path}`);
      assert.ok(res.body.message, `${method} ${path}`);
    }
  });
});

describe('bank accounts', () => {
  it('lists all accounts, only active ones when asked, and pages when asked', async () => {
    const all = (await get('/accounts')).body.data;
    assert.equal(all.length, 16);
    const active = (await get('/accounts?include_inactive=false')).body.data;
    assert.ok(active.length < all.length && active.every((a) => a.is_active));
    assert.ok(all.some((a) => a.current_balance < 0 && a.can_go_overdraft));
    const page2 = (await get('/accounts?page=2&limit=5&include_inactive=false')).body.data;
    assert.deepEqual(page2.map((a) => a.id), active.slice(5, 10).map((a) => a.id));
    const kcb = (await get('/banks')).body.data.find((b) => b.name === 'KCB Bank Kenya');
    assert.equal((await get(`/banks/${kcb.id}/accounts?page=1&limit=1`)).body.data.length, 1);
    assert.equal((await get(`/banks/${kcb.id}/accounts`)).body.data.length, 2);
  });

  it('creates and edits an account, and refuses a number already used at that bank', async () => {
    const coop = (await get('/banks')).body.data.find((b) => b.name.startsWith('Co-operative'));
    const body = {
      bank_id: coop.id, account_name: ' Makao Homes Coop ', account_number: ' 011-2233 ', account_type: 'current',
      branch_name: '', branch_code: null, opening_balance: 1000, minimum_balance: 0, can_go_overdraft: false, currency: 'KES',
    };
    const made = await call('POST', '/accounts', body);
    assert.equal(made.status, 201);
    const a = made.body.data;
    assert.deepEqual([a.account_name, a.account_number, a.branch_name, a.current_balance, a.bank_name],
      ['Makao Homes Coop', '011-2233', null, 1000, coop.name]);
    assert.equal((await call('POST', '/accounts', { ...body, account_number: '011-2233' })).status, 409);
    const edited = await call('PUT', `/accounts/${a.id}`, {
      account_name: 'Coop Ops', account_type: 'business', branch_name: 'Kilimani', branch_code: null, minimum_balance: 500, can_go_overdraft: true,
    });
    assert.deepEqual([edited.body.data.account_name, edited.body.data.account_type, edited.body.data.minimum_balance, edited.body.data.can_go_overdraft],
      ['Coop Ops', 'business', 500, true]);
    assert.equal((await call('PUT', `/accounts/${a.id}/deactivate`)).body.data.is_active, false);
    assert.equal((await call('PUT', `/accounts/${a.id}/reactivate`)).body.data.is_active, true);
  });

  it('refuses bad account input', async () => {
    const coop = (await get('/banks')).body.data.find((b) => b.name.startsWith('Co-operative'));
    const ok = { bank_id: coop.id, account_name: 'A', account_number: 'N1', account_type: 'current' };
    const cases = [
      [{ ...ok, bank_id: 9999 }, 404],
      [{ ...ok, account_name: '' }, 400],
      [{ ...ok, account_number: 'x'.repeat(51) }, 422],
      [{ ...ok, account_type: 'loan' }, 422],
      [{ ...ok, opening_balance: -1 }, 422],
      [{ ...ok, opening_balance: '1,000' }, 422],
      [{ ...ok, minimum_balance: 1e16 }, 422],
      [{ ...ok, branch_code: 'x'.repeat(21) }, 422],
    ];
    for (const [body, status] of cases) assert.equal((await call('POST', '/accounts', body)).status, status, JSON.stringify(body));
  });
});

describe('balance adjustments', () => {
  it('moves the balance and heads the ledger with an adjustment row', async () => {
    const account = (await get('/accounts?include_inactive=false')).body.data.find((a) => !a.can_go_overdraft && a.current_balance > 1000);
    const made = await call('POST', '/balances/adjustment', {
      bank_account_id: account.id, transaction_type: 'credit', amount: 12.5, description: 'Interest earned', reference_type: 'adjustment',
    });
    assert.equal(made.status, 201);
    assert.equal(made.body.data.running_balance, Math.round((account.current_balance + 12.5) * 100) / 100);
    assert.equal(made.body.data.reference_type, 'adjustment');
    const top = (await get(`/balances?page=1&limit=1&account_id=${account.id}`)).body.data.balances[0];
    assert.equal(top.id, made.body.data.id);
    const after = (await get('/accounts')).body.data.find((a) => a.id === account.id);
    assert.equal(after.current_balance, made.body.data.running_balance);
  });

  it('refuses a debit below zero without overdraft and bad input', async () => {
    const accounts = (await get('/accounts?include_inactive=false')).body.data;
    const plain = accounts.find((a) => !a.can_go_overdraft);
    const overdraft = accounts.find((a) => a.can_go_overdraft && a.current_balance < 0);
    const cases = [
      [{ bank_account_id: plain.id, transaction_type: 'debit', amount: plain.current_balance + 1, description: 'x' }, 422],
      [{ bank_account_id: plain.id, transaction_type: 'credit', amount: 0, description: 'x' }, 422],
      [{ bank_account_id: plain.id, transaction_type: 'gift', amount: 5, description: 'x' }, 422],
      [{ bank_account_id: plain.id, transaction_type: 'credit', amount: 5 }, 400],
      [{ transaction_type: 'credit', amount: 5, description: 'x' }, 400],
    ];
    for (const [body, status] of cases) assert.equal((await call('POST', '/balances/adjustment', body)).status, status, JSON.stringify(body));
    const deeper = await call('POST', '/balances/adjustment', { bank_account_id: overdraft.id, transaction_type: 'debit', amount: 100, description: 'Fees' });
    assert.equal(deeper.status, 201);
    assert.ok(deeper.body.data.running_balance < 0);
  });
});

describe('reconciliations', () => {
  it('pages the seeded reconciliations newest first across the four statuses', async () => {
    const first = (await get('/reconciliation?page=1&limit=5')).body.data;
    assert.deepEqual(Object.keys(first), ['reconciliations', 'pagination']);
    assert.ok(first.pagination.total_items >= 12);
    const all = (await get('/reconciliation?page=1&limit=100')).body.data.reconciliations;
    const dates = all.map((r) => r.statement_date);
    assert.deepEqual(dates, [...dates].sort().reverse());
    assert.deepEqual([...new Set(all.map((r) => r.reconciliation_status))].sort(), ['completed', 'discrepancy', 'in_progress', 'pending']);
    assert.ok(all.some((r) => r.notes));
  });

  it('starts pending against the system balance and completes with an adjustment', async () => {
    const account = (await get('/accounts?include_inactive=false')).body.data.find((a) => !a.can_go_overdraft && a.current_balance > 1000);
    const made = await call('POST', '/reconciliation', {
      bank_account_id: account.id, statement_date: '2026-11-30', statement_balance: account.current_balance + 250, notes: null,
    });
    assert.equal(made.status, 201);
    const r = made.body.data;
    assert.deepEqual([r.reconciliation_status, r.system_balance, r.difference], ['pending', account.current_balance, 250]);
    const done = await call('PUT', `/reconciliation/${r.id}/complete`, { adjustment_amount: 250, adjustment_description: 'Bank interest' });
    assert.equal(done.status, 200);
    assert.equal(done.body.data.reconciliation_status, 'completed');
    assert.ok(done.body.data.reconciled_at);
    const top = (await get(`/balances?page=1&limit=1&account_id=${account.id}`)).body.data.balances[0];
    assert.deepEqual([top.reference_type, top.transaction_type, top.amount], ['reconciliation', 'credit', 250]);
    assert.equal((await call('PUT', `/reconciliation/${r.id}/complete`)).status, 409);
  });

  it('completes without a body as a discrepancy when the figures differ, and refuses bad input', async () => {
    const account = (await get('/accounts?include_inactive=false')).body.data[0];
    const made = (await call('POST', '/reconciliation', { bank_account_id: account.id, statement_date: '2026-10-31', statement_balance: 1 })).body.data;
    const done = await call('PUT', `/reconciliation/${made.id}/complete`);
    assert.equal(done.body.data.reconciliation_status, 'discrepancy');
    const cases = [
      [{ bank_account_id: account.id, statement_date: '', statement_balance: 1 }, 400],
      [{ bank_account_id: account.id, statement_date: '31/10/2026', statement_balance: 1 }, 422],
      [{ bank_account_id: account.id, statement_date: '2026-10-31' }, 400],
      [{ bank_account_id: 9999, statement_date: '2026-10-31', statement_balance: 1 }, 404],
    ];
    for (const [body, status] of cases) assert.equal((await call('POST', '/reconciliation', body)).status, status, JSON.stringify(body));
    assert.equal((await call('PUT', '/reconciliation/9999/complete')).status, 404);
  });
});

describe('overview and exports', () => {
  it('sums the active accounts by bank', async () => {
    const o = (await get('/overview')).body.data;
    const active = (await get('/accounts?include_inactive=false')).body.data;
    assert.equal(o.total_accounts, active.length);
    assert.equal(o.account_details.length, active.length);
    assert.ok(o.banks_summary.every((b) => b.account_count === b.accounts.length));
  });

  it('sends each format with its signature and headers', async () => {
    const cases = [
      ['csv', 'text/csv; charset=utf-8', (t) => t.startsWith('Date,Description,Bank,Account,Type,Reference,Amount (KES),Balance (KES)')],
      ['pdf', 'application/pdf', (t) => t.startsWith('%PDF-')],
      ['excel', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', (t) => t.startsWith('PK\x03\x04')],
    ];
    for (const [format, type, signed] of cases) {
      const res = await get(`/balances?download=true&format=${format}&transaction_type=credit`);
      assert.equal(res.status, 200, format);
      assert.equal(res.headers.get('content-type'), type);
      assert.match(res.headers.get('content-disposition'), /^attachment; filename="Bank_Transactions_/);
      assert.ok(signed(res.text), format);
    }
    assert.equal((await get('/balances?download=true&format=docx')).status, 422);
  });
});
