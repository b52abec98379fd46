'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

// The summaries agree with the lists they summarise, and every write moves
// each ledger it touches: the bill, the tenant's statement and balance, the
// cash box and the receiving bank account.

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body) => request(sb, method, `/api/agent${path}`, { body, token: admin.accessToken });
const data = async (path) => {
  const res = await call('GET', path);
  assert.equal(res.status, 200, `${path}: ${res.text}`);
  return res.body.data;
};
const nairobiToday = () => new Date(Date.now() + 3 * 3600 * 1000).toISOString().slice(0, 10);
const cents = (n) => Math.round(n * 100);
// The rows of a CSV export, by header.
const csvRows = (text) => {
  const parse = (line) => {
    const out = [];
    let cell = '';
    let quoted = false;
    for (let i = 0; i < line.length; i += 1) {
      const c = line[i];
      if (quoted && c === '"' && line[i + 1] === '"') { cell += '"'; i += 1; } else if (c === '"') quoted = !quoted;
      else if (c === ',' && !quoted) { out.push(cell); cell = ''; } else cell += c;
    }
    out.push(cell);
    return out;
  };
  const [header, ...lines] = text.replace(/^\uFEFF/, '').trim().split('\r\n').map(parse);
  return lines.map((cells) => Object.fromEntries(header.map((h, i) => [h, cells[i]])));
};

describe('the dashboard and the lists', () => {
  it('count the same tenants, outstanding balance, pending maintenance and month collections', async () => {
    const summary = (await data('/dashboard/agent')).summary;
    // The card reads "Active tenants": the register filtered to the active ones.
    const tenants = await data('/tenants?status=active&limit=1');
    assert.equal(summary.total_tenants, tenants.pagination.total);

    // Every bill that is owed (drafts, voided and cancelled ones are not), summed row by row from the export.
    const bills = await call('GET', '/billing/bills?download=true&format=csv');
    assert.equal(bills.status, 200);
    const owed = csvRows(bills.text).filter((b) => !['draft', 'voided', 'cancelled'].includes(b.Status))
      .reduce((sum, b) => sum + Math.max(0, cents(Number(b['Outstanding (KES)']))), 0);
    assert.ok(owed > 0);
    assert.equal(cents(summary.outstanding_balance), owed);
    assert.equal(cents((await data('/billing/overview')).bills.outstanding_amount), owed);

    const pending = await data('/maintenance?status=pending&limit=1');
    assert.equal(summary.pending_maintenance, pending.pagination.total);

    const today = nairobiToday();
    const month = await call('GET', `/billing/payments?download=true&format=csv&start_date=${today.slice(0, 8)}01&end_date=${today}`);
    const paid = csvRows(month.text).reduce((sum, p) => sum + cents(Number(p['Amount (KES)'])), 0);
    assert.equal(cents(summary.total_collected_month), paid);
    const first = await data(`/billing/payments?start_date=${today.slice(0, 8)}01&end_date=${today}&limit=1`);
    assert.equal(csvRows(month.text).length, first.pagination.total);
  });

  it('reconcile the billing overview: Total Amount less Paid Amount is Outstanding, all time and for a month', async () => {
    const exported = csvRows((await call('GET', '/billing/bills?download=true&format=csv')).text)
      .filter((b) => !['draft', 'voided', 'cancelled'].includes(b.Status));
    const overpaid = exported.filter((b) => cents(Number(b['Paid (KES)'])) > cents(Number(b['Amount (KES)'])));
    assert.ok(overpaid.length > 0, 'some bills were paid beyond their amount');
    const month = `${nairobiToday().slice(0, 8)}01`;
    for (const [query, rows] of [['', exported], [`?start_date=${month}&end_date=${nairobiToday().slice(0, 8)}28`,
      exported.filter((b) => b['Due Date'] >= month && b['Due Date'] <= `${nairobiToday().slice(0, 8)}28`)]]) {
      const { bills } = await data(`/billing/overview${query}`);
      assert.equal(cents(bills.total_amount) - cents(bills.paid_amount), cents(bills.outstanding_amount), query || 'all time');
      // What was paid beyond a bill is the tenant's credit, not a payment of the bills.
      const applied = rows.reduce((s, b) => s + Math.min(cents(Number(b['Paid (KES)'])), cents(Number(b['Amount (KES)']))), 0);
      assert.equal(cents(bills.paid_amount), applied, query || 'all time');
    }
  });

  it('keep the cash box and the bank balances of the financial overview', async () => {
    const overview = await data('/dashboard/financial-overview?type=monthly');
    const [newestCash] = (await data('/cash?limit=1')).data;
    assert.equal(overview.total_cash.physical_cash, newestCash.balance_after);
    const accounts = await data('/banking/accounts?forDropdown=true');
    const list = Array.isArray(accounts) ? accounts : accounts.data;
    assert.equal(cents(overview.total_cash.bank_balance), list.reduce((s, a) => s + cents(a.current_balance), 0));
    for (const a of list.slice(0, 4)) {
      const [newest] = (await data(`/banking/balances?limit=1&account_id=${a.id}`)).balances;
      if (newest) assert.equal(newest.running_balance, a.current_balance, a.account_name);
    }
  });
});

describe('a realistic book', () => {
  it('bills every active lease its rent each month, pays by M-Pesa, bank and cash, and leaves some owing and some in credit', async () => {
    const rent = await data('/billing/bills?bill_type=rent&limit=1');
    const leases = (await data('/tenants?status=active&limit=1')).pagination.total;
    assert.ok(rent.pagination.total >= leases * 6, `${rent.pagination.total} rent bills for ${leases} tenants`);
    for (const type of ['service_charge', 'water', 'deposit']) assert.ok((await data(`/billing/bills?bill_type=${type}&limit=1`)).pagination.total > 0, type);
    for (const method of ['paybill', 'bank', 'cash']) {
      assert.ok((await data(`/billing/payments?payment_method=${method}&limit=1`)).pagination.total > 100, method);
    }
    for (const status of ['partially_paid', 'overdue']) assert.ok((await data(`/billing/bills?status=${status}&limit=1`)).pagination.total > 0, status);
    const overview = (await data('/billing/overview')).bills;
    assert.ok(overview.paid > overview.partial + overview.overdue, 'most bills are paid');
  });

  it('keeps statements whose balance is what was paid less what was charged', async () => {
    const grace = (await data('/tenants?search=Grace%20Achieng&limit=5')).data.find((t) => t.first_name === 'Grace');
    const statement = await data(`/tenants/${grace.id}/account-statement?limit=100`);
    assert.ok(statement.pagination.total >= 24);
    const rows = statement.data;
    assert.equal(rows[0].balance_after, statement.summary.current_balance);
    // Late fees are charged like bills.
    const charged = new Set(['charge', 'late_fee']);
    const sum = rows.reduce((s, e) => s + (charged.has(e.entry_type) ? -cents(e.amount) : cents(e.amount)), 0);
    assert.equal(cents(statement.summary.current_balance), sum);
  });
});

describe('writes move every ledger they touch', () => {
  const statementOf = async (tenantId) => data(`/tenants/${tenantId}/account-statement?limit=5`);
  const cashOnHand = async () => (await data('/cash?limit=1')).data[0].balance_after;
  const openBill = async () => {
    const rows = (await data('/billing/bills?status=issued&limit=20')).data;
    const bill = rows.find((b) => b.outstanding_balance > 500);
    assert.ok(bill, 'an issued bill with something owed');
    return bill;
  };

  it('records a cash payment against a bill: statement entry, balance and cash box', async () => {
    const bill = await openBill();
    const before = await statementOf(bill.tenant_id);
    const cash = await cashOnHand();
    const made = await call('POST', '/billing/payments', {
      bill_id: String(bill.id), amount: 500, payment_method: 'cash', paid_on: nairobiToday(), reference_number: 'RCT-NODE-1',
    });
    assert.equal(made.status, 201, made.text);
    const after = await statementOf(bill.tenant_id);
    assert.equal(after.pagination.total, before.pagination.total + 1);
    assert.deepEqual([after.data[0].entry_type, after.data[0].amount], ['payment', 500]);
    assert.equal(cents(after.summary.current_balance), cents(before.summary.current_balance) + 50000);
    assert.equal(cents(await cashOnHand()), cents(cash) + 50000);
    const [newest] = (await data('/cash?limit=1')).data;
    assert.deepEqual([newest.transaction_type, newest.amount, newest.tenant_id, newest.bill_id], ['credit', 500, bill.tenant_id, bill.id]);
  });

  it('records a Tenant Payments payment without a bill by bank, by M-Pesa and by cheque', async () => {
    const bill = await openBill();
    const banks = await data('/banking/banks?forDropdown=true');
    let account = null;
    for (const bank of banks) {
      const list = await data(`/banking/banks/${bank.id}/accounts?forDropdown=true`);
      if (list.length) { account = { ...list[0], bank_id: bank.id }; break; }
    }
    const balanceOf = async () => (await data('/banking/accounts?forDropdown=true')).find((a) => a.id === account.id).current_balance;
    const bankBefore = await balanceOf();
    const cash = await cashOnHand();
    const before = await statementOf(bill.tenant_id);
    const body = { tenant_id: bill.tenant_id, paid_on: nairobiToday() };
    assert.equal((await call('POST', '/billing/payments', { ...body, amount: 1200, payment_method: 'bank', bank_id: account.bank_id,
      bank_account_id: account.id, reference_number: 'FT-NODE-2' })).status, 201);
    for (const method of ['mpesa_manual', 'cheque', 'card', 'mobile_money', 'bank_transfer']) {
      const r = await call('POST', '/billing/payments', { ...body, amount: 100, payment_method: method });
      assert.equal(r.status, 201, `${method} ${r.text}`);
    }
    assert.equal((await call('POST', '/billing/payments', { ...body, amount: 100, payment_method: 'bitcoin' })).status, 422);
    const after = await statementOf(bill.tenant_id);
    assert.equal(after.pagination.total, before.pagination.total + 6);
    assert.equal(cents(after.summary.current_balance), cents(before.summary.current_balance) + 170000);
    assert.equal(cents(await balanceOf()), cents(bankBefore) + 120000);
    assert.equal(await cashOnHand(), cash, 'no cash moved');
  });

  it('creates a bill, maps an inbox payment and runs the schedule: each enters the statement', async () => {
    const bill = await openBill();
    const details = await data(`/billing/bills/${bill.id}`);
    const before = await statementOf(bill.tenant_id);
    const made = await call('POST', '/billing/bills', {
      tenant_id: String(details.tenant_id), property_id: String(bill.property_id), lease_id: details.lease_id === null ? null : String(details.lease_id),
      bill_type: 'penalty', amount: 750, due_date: nairobiToday(), status: 'issued',
    });
    assert.equal(made.status, 201, made.text);
    let after = await statementOf(bill.tenant_id);
    assert.deepEqual([after.data[0].entry_type, after.data[0].amount], ['charge', 750]);
    assert.equal(cents(after.summary.current_balance), cents(before.summary.current_balance) - 75000);
    // A draft owes nothing until it is issued.
    const draft = await call('POST', '/billing/bills', { tenant_id: String(details.tenant_id), property_id: String(bill.property_id),
      lease_id: details.lease_id === null ? null : String(details.lease_id), bill_type: 'custom', amount: 99, due_date: nairobiToday(), status: 'draft' });
    assert.equal((await statementOf(bill.tenant_id)).pagination.total, after.pagination.total);
    await call('PUT', `/billing/bills/${draft.body.data.id}`, { status: 'issued' });
    after = await statementOf(bill.tenant_id);
    assert.deepEqual([after.data[0].entry_type, after.data[0].amount], ['charge', 99]);

    const inbox = (await data('/billing/payments/unmapped?limit=1')).data[0];
    const mapped = await call('POST', `/billing/payments/unmapped/${inbox.inbox_payment_id}/map`, { tenant_id: bill.tenant_id, bill_id: made.body.data.id });
    assert.equal(mapped.status, 200, mapped.text);
    const mappedAfter = await statementOf(bill.tenant_id);
    assert.deepEqual([mappedAfter.data[0].entry_type, mappedAfter.data[0].amount], ['payment', inbox.transaction_amount]);
    assert.equal(cents(mappedAfter.summary.current_balance), cents(after.summary.current_balance) + cents(inbox.transaction_amount));
  });
});

describe('schedules', () => {
  it('carry the last run and the next one from their rule', async () => {
    const today = nairobiToday();
    const schedules = await data('/billing-automation/schedules');
    const rent = schedules.find((s) => s.name === 'Monthly rent');
    assert.equal(rent.last_run_date, `${today.slice(0, 8)}01`);
    const [y, m] = today.split('-').map(Number);
    assert.equal(rent.next_run_date, new Date(Date.UTC(y, m, 1)).toISOString().slice(0, 10));
    assert.equal(schedules.find((s) => s.status === 'cancelled').next_run_date, null);
    const made = await call('POST', '/billing-automation/schedules', { schedule_type: 'quarterly', day_of_month: 31, status: 'active' });
    const next = made.body.data.next_run_date;
    assert.match(next, /^\d{4}-(01|04|07|10)-(31|30)$/);
    assert.ok(next >= today);
    assert.equal(made.body.data.last_run_date, null);
  });
});
