'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

// Every figure a page shows equals what its own list adds up to, for the demo
// book and again after each kind of write: the agent's dashboard against the
// tenant register, the bills, the payments and the maintenance list; the
// landlord's month and totals against his settlements, properties and
// requests; each tenant's balance against her bills, payments and statement;
// deposit totals against their movements as the tenant's page reads them; and
// the refund requests against the deposits ledger.

let sb;
let s;
before(async () => {
  s = await startSignedIn(['admin', 'staff', 'landlord', 'tenant']);
  ({ sb } = s);
});
after(() => sb.stop());

const cents = (n) => Math.round(Number(n) * 100);
const sum = (rows, pick) => rows.reduce((t, r) => t + cents(pick(r)), 0);
const nairobiToday = () => new Date(Date.now() + 3 * 3600 * 1000).toISOString().slice(0, 10);

async function get(who, path) {
  const res = await request(sb, 'GET', path, { token: s[who].accessToken });
  assert.equal(res.status, 200, `${path}: ${res.text}`);
  return res.body;
}
async function send(method, path, body, who = 'admin') {
  const res = await request(sb, method, path, { body, token: s[who].accessToken });
  assert.ok(res.status >= 200 && res.status < 300, `${method} ${path}: ${res.status} ${res.text}`);
  return res.body.data;
}

// The rows of every page of a list, whichever answer shape it has.
async function every(who, path, key = 'data') {
  const rows = [];
  for (let page = 1; ; page += 1) {
    const body = await get(who, `${path}${path.includes('?') ? '&' : '?'}page=${page}&limit=100`);
    let chunk;
    let pages;
    if (Array.isArray(body.items)) {
      chunk = body.items;
      pages = Math.ceil(body.total / body.limit);
    } else if (Array.isArray(body.data)) {
      chunk = body.data;
      pages = body.pagination.totalPages;
    } else {
      chunk = body.data[key];
      pages = body.data.pagination.totalPages;
    }
    rows.push(...chunk);
    if (page >= pages || chunk.length === 0) return rows;
  }
}
const totalOf = async (who, path) => {
  const body = await get(who, `${path}${path.includes('?') ? '&' : '?'}limit=1`);
  return (body.data.pagination || body.pagination).total;
};

async function graceId() {
  const rows = (await get('admin', '/api/agent/tenants?search=Grace%20Achieng&limit=5')).data.data;
  return rows.find((t) => t.first_name === 'Grace' && t.last_name === 'Achieng').id;
}

// --- the four roles' summary figures ----------------------------------------

async function agentFigures() {
  const { summary } = (await get('admin', '/api/agent/dashboard/agent')).data;
  // The agency's manager reads the same figures as its administrator.
  assert.deepEqual((await get('staff', '/api/agent/dashboard/agent')).data.summary, summary, 'the staff dashboard');
  assert.equal(summary.total_tenants, await totalOf('admin', '/api/agent/tenants?status=active'), '"Active tenants"');
  const bills = await every('admin', '/api/agent/billing/bills');
  const owed = sum(bills.filter((b) => !['draft', 'voided', 'cancelled'].includes(b.status)), (b) => Math.max(0, b.outstanding_balance));
  assert.equal(cents(summary.outstanding_balance), owed, 'outstanding balance');
  const today = nairobiToday();
  const month = await every('admin', `/api/agent/billing/payments?start_date=${today.slice(0, 8)}01&end_date=${today}`);
  assert.equal(cents(summary.total_collected_month), sum(month, (p) => p.amount), 'collected this month');
  assert.equal(summary.pending_maintenance, await totalOf('admin', '/api/agent/maintenance?status=pending'), 'pending maintenance');
}

async function landlordFigures() {
  const dashboard = async (query = '') => (await get('landlord', `/api/landlord/dashboard${query}`)).data.summary;
  const summary = await dashboard();
  // Every figure counts his properties that are not archived, as the properties managed do.
  const archived = await every('landlord', '/api/landlord/properties?status=archived', 'properties');
  const onLive = (rows) => rows.filter((r) => !archived.some((a) => a.property_name === r.property_name));
  const thisMonth = onLive(await every('landlord', '/api/landlord/settlements?period=this_month'));
  const collected = sum(thisMonth.filter((r) => r.status !== 'cancelled'), (r) => r.total_collected);
  assert.equal(cents(summary.total_collected_month), collected, '"This month": the month\'s settlements');
  // The month is the month whichever settlement period is chosen; the status filter narrows it.
  for (const period of ['all_time', 'this_month', 'this_year', 'last_6_months']) {
    assert.equal(cents((await dashboard(`?settlement_period=${period}`)).total_collected_month), collected, period);
  }
  const paidMonth = sum(thisMonth.filter((r) => r.status === 'paid'), (r) => r.total_collected);
  assert.equal(cents((await dashboard('?settlement_status=paid')).total_collected_month), paidMonth, 'paid this month');
  assert.equal((await dashboard('?settlement_status=cancelled')).total_collected_month, 0, 'a cancelled settlement collected nothing');

  const settlements = onLive(await every('landlord', '/api/landlord/settlements'));
  assert.equal(cents(summary.outstanding_balance),
    sum(settlements.filter((r) => !['paid', 'cancelled'].includes(r.status)), (r) => r.net_payable), 'outstanding settlements');

  // His maintenance list of a status, less the requests on archived properties.
  const requestsOf = async (status) => {
    let n = await totalOf('landlord', `/api/landlord/maintenance?status=${status}`);
    for (const a of archived) n -= await totalOf('landlord', `/api/landlord/maintenance?status=${status}&property_id=${a.id}`);
    return n;
  };
  const open = (await requestsOf('pending')) + (await requestsOf('in_progress'));
  assert.equal(summary.pending_maintenance, open, '"Open requests"');
  assert.equal((await dashboard('?maintenance_status=completed')).pending_maintenance, 0, 'completed requests are not open');
  assert.equal((await dashboard('?maintenance_status=in_progress')).pending_maintenance, await requestsOf('in_progress'));

  const properties = await every('landlord', '/api/landlord/properties', 'properties');
  assert.ok(archived.length > 0, 'an archived property');
  for (const p of archived) assert.equal(p.status, 'archived', p.property_name);
  for (const p of properties) assert.equal(p.status === 'archived', archived.some((a) => a.id === p.id), p.property_name);
  const live = properties.filter((p) => p.status !== 'archived');
  assert.equal(summary.total_properties, live.length, 'properties managed');
  assert.equal(summary.total_units, live.reduce((t, p) => t + p.total_units, 0), 'units');
  assert.equal(summary.occupied_units + summary.vacant_units, summary.total_units, 'every unit is occupied or vacant');
  const top = (await get('landlord', '/api/landlord/dashboard')).data.top_properties;
  assert.deepEqual(top.map((t) => t.property_id).sort(), live.map((p) => p.id).sort(), 'top properties');
}

// The tenant's statement against her bills and payments: each charge is a live
// bill, each payment a recorded payment, and the balance is what was paid less
// what was charged, with the entries that are neither shown beside them.
async function tenantFigures(tenantId) {
  const bills = await every('admin', `/api/agent/billing/bills?tenant_id=${tenantId}`);
  const live = bills.filter((b) => !['draft', 'voided', 'cancelled'].includes(b.status));
  const payments = await every('admin', `/api/agent/billing/payments?tenant_id=${tenantId}`);
  const statement = await every('admin', `/api/agent/tenants/${tenantId}/account-statement`);
  const { summary } = (await get('admin', `/api/agent/tenants/${tenantId}/account-statement?limit=1`)).data;
  const charges = statement.filter((e) => e.entry_type === 'charge');
  const paid = statement.filter((e) => e.entry_type === 'payment');
  assert.deepEqual(charges.map((e) => Number(e.reference_id)).sort((a, b) => a - b), live.map((b) => b.id).sort((a, b) => a - b),
    `tenant ${tenantId}: one charge per live bill`);
  for (const e of charges) assert.equal(cents(e.amount), cents(live.find((b) => b.id === Number(e.reference_id)).amount));
  assert.deepEqual(paid.map((e) => Number(e.reference_id)).sort((a, b) => a - b), payments.map((p) => p.id).sort((a, b) => a - b),
    `tenant ${tenantId}: one statement payment per recorded payment`);
  assert.equal(sum(paid, (e) => e.amount), sum(payments, (p) => p.amount));
  // Entries beyond bills and payments are fees, credits, refunds and adjustments of the statement's own.
  const others = statement.filter((e) => !['charge', 'payment'].includes(e.entry_type));
  for (const e of others) assert.ok(['late_fee', 'credit', 'refund', 'adjustment'].includes(e.entry_type), e.entry_type);
  const signed = (e) => (e.entry_type === 'late_fee' ? -cents(e.amount) : cents(e.amount));
  const expected = sum(payments, (p) => p.amount) - sum(live, (b) => b.amount) + others.reduce((t, e) => t + signed(e), 0);
  assert.equal(cents(summary.current_balance), expected, `tenant ${tenantId}: balance`);

  const details = (await get('admin', `/api/agent/tenants/${tenantId}`)).data;
  const owed = sum(live, (b) => Math.max(0, b.outstanding_balance));
  assert.equal(cents(details.outstanding_balance), owed, `tenant ${tenantId}: "Total Balance" is what her bills still ask`);
  assert.equal(details.is_fully_paid, owed === 0, `tenant ${tenantId}: "Payment Status"`);
  return { summary, owed };
}

async function graceFigures() {
  const id = await graceId();
  const { summary } = await tenantFigures(id);
  const dashboard = (await get('tenant', '/api/tenant/dashboard')).data.summary;
  assert.equal(cents(dashboard.current_balance), cents(summary.current_balance), 'her "Current Balance"');
  const own = (await get('tenant', '/api/tenant/billing/account-statement?limit=1')).data;
  assert.equal(cents(own.summary.current_balance), cents(summary.current_balance), 'her own statement');
}

// A movement as the tenant's page reads it: a status sent stays, else it
// follows the type; a charge without a paid amount reads as paid in full, a
// credit or refund without a refunded amount as that much given back.
function asRead(row) {
  const type = row.transaction_type ? String(row.transaction_type).toLowerCase() : null;
  const amount = row.amount === null || row.amount === undefined ? null : Number(row.amount);
  let status = row.status;
  if (status === undefined || status === null || status === '') {
    status = type === 'charge' ? 'paid' : ['credit', 'refund'].includes(type) ? 'partial_refund' : (type || 'pending');
  }
  const paidAmount = row.paid_amount ?? (type === 'charge' ? amount : null);
  const refunded = row.refunded_amount ?? (['credit', 'refund'].includes(type) ? Math.abs(amount || 0) : null);
  return { type, status, amount, paidAmount: paidAmount === null ? null : Number(paidAmount), refunded: Number(refunded || 0) };
}

async function depositFigures() {
  const deposits = await every('tenant', '/api/tenant/deposits/me/summary');
  const { summary } = (await get('tenant', '/api/tenant/deposits/me/summary?limit=1')).data;
  assert.equal(cents(summary.total_held), sum(deposits, (d) => d.held_deposit), '"held"');
  assert.equal(cents(summary.total_unpaid), sum(deposits, (d) => d.unpaid_balance), '"unpaid"');
  const movements = (await every('tenant', '/api/tenant/deposits/me/transactions')).map((r) => ({ ...r, read: asRead(r) }));
  for (const d of deposits) {
    const mine = movements.filter((m) => m.deposit_id === d.id);
    const paidIn = mine.filter((m) => m.read.type === 'payment');
    // What the tenant paid in reads as paid, never as given back, and adds up to the deposit's paid amount.
    for (const m of paidIn) assert.deepEqual([m.read.status, m.read.refunded], ['paid', 0], `${d.deposit_code} ${m.notes}`);
    const adjusted = sum(mine.filter((m) => m.read.type === 'adjustment' && /correct/i.test(m.notes || '')), (m) => m.amount);
    assert.equal(sum(paidIn, (m) => m.amount) + adjusted, cents(d.paid_amount), `${d.deposit_code}: paid in`);
    assert.equal(sum(mine.filter((m) => m.read.type === 'refund'), (m) => m.read.refunded), cents(d.refunded_amount),
      `${d.deposit_code}: refunded`);
    assert.equal(mine.filter((m) => m.read.refunded > 0 && m.read.type !== 'refund').length, 0, `${d.deposit_code}: no other refund`);
    // The requirement says what it asks, and that it is paid only once the deposit is.
    for (const m of mine.filter((x) => x.read.type === 'charge')) {
      assert.equal(m.read.status, cents(d.paid_amount) >= cents(d.required_amount) ? 'paid' : 'pending', `${d.deposit_code}: requirement`);
      assert.ok(cents(m.read.paidAmount) <= cents(d.paid_amount), `${d.deposit_code}: the requirement is paid no more than the deposit`);
    }
  }
}

async function refundRequestFigures() {
  const requests = await every('admin', '/api/agent/deposits/refund-requests');
  assert.ok(requests.length > 0);
  for (const r of requests.filter((x) => x.deposit_id)) {
    const details = (await get('admin', `/api/agent/deposits/refund-requests/${r.id}`)).data;
    const ledger = await every('admin', `/api/agent/deposits?lease_id=${r.lease_id}`);
    const row = ledger.find((d) => d.id === r.deposit_id);
    assert.ok(row, `request #${r.id}: its deposit is on the ledger of its lease`);
    // Whichever row of the lease a user reads, it asks what the request's lease asks.
    for (const other of ledger) {
      assert.equal(cents(other.required_amount), cents(details.lease.deposit_amount),
        `request #${r.id}: ${other.lease_code} reads the lease's deposit on every row`);
    }
    assert.equal(row.lease_code, details.lease.lease_code);
    assert.equal(cents(row.held_deposit), cents(details.held_deposit), `request #${r.id}: held`);
    assert.equal(cents(row.required_amount), cents(details.lease.deposit_amount), `request #${r.id}: the lease deposit is the ledger's`);
    if (r.status === 'pending' || r.status === 'approved') {
      assert.ok(cents(r.requested_amount) <= cents(row.held_deposit), `request #${r.id}: asks no more than is held`);
    }
  }
}

async function allFigures() {
  await agentFigures();
  await landlordFigures();
  await graceFigures();
  await depositFigures();
  await refundRequestFigures();
}

describe('the demo book', () => {
  it('shows the same figures on every summary as its lists add up to', async () => {
    await allFigures();
  });

  it('gives the figures of other tenants the same footing: the overview is what the bills still ask', async () => {
    const tenants = (await get('admin', '/api/agent/tenants?status=active&limit=12')).data.data;
    const jepkosgei = (await get('admin', '/api/agent/tenants?search=Jepkosgei&limit=20')).data.data;
    let owing = 0;
    for (const t of [...tenants, ...jepkosgei]) if ((await tenantFigures(t.id)).owed > 0) owing += 1;
    assert.ok(owing > 0, 'some tenants owe');
  });

  it('opens the tenant register on named tenants with an e-mail, and pays every run\'s payees into an account', async () => {
    const first = (await get('admin', '/api/agent/tenants?limit=10')).data.data;
    for (const t of first) {
      assert.ok(t.first_name && t.first_name[0] === t.first_name[0].toUpperCase(), JSON.stringify(t.first_name));
      assert.ok(t.email, `${t.first_name} has an e-mail`);
    }
    const runs = await every('admin', '/api/agent/payment-runs');
    for (const run of runs.slice(0, 6)) {
      const items = (await get('admin', `/api/agent/payment-runs/${run.id}`)).data.items;
      assert.ok(items.length > 0);
      for (const i of items) {
        assert.ok(i.landlord_payment_method, `${run.run_reference}: a payout method`);
        assert.ok(i.landlord_bank_name || i.landlord_mobile_money_number || i.landlord_paybill_number, `${run.run_reference}: a payee account`);
      }
    }
  });
});

describe('after each kind of write', () => {
  const agent = (path) => `/api/agent${path}`;

  it('a payment', async () => {
    const id = await graceId();
    const bill = (await get('admin', agent(`/billing/bills?tenant_id=${id}&limit=100`))).data.data
      .find((b) => b.outstanding_balance > 100 && !['draft', 'cancelled', 'voided', 'paid'].includes(b.status));
    assert.ok(bill, 'a bill she owes on');
    await send('POST', agent('/billing/payments'), { bill_id: String(bill.id), amount: 100, payment_method: 'cash',
      paid_on: nairobiToday(), reference_number: 'RCT-FIG-1' });
    await allFigures();
  });

  it('a bill', async () => {
    const id = await graceId();
    const lease = (await get('admin', agent(`/tenants/${id}`))).data.leases.find((l) => l.lease_status === 'active');
    await send('POST', agent('/billing/bills'), { tenant_id: String(id), property_id: String(lease.property_id),
      lease_id: String(lease.lease_id), bill_type: 'custom', amount: 640, due_date: nairobiToday(), status: 'issued' });
    await allFigures();
  });

  it('a refund paid out', async () => {
    const [request_] = (await get('admin', agent('/deposits/refund-requests?status=approved&limit=5'))).items;
    assert.ok(request_, 'an approved request');
    const details = (await get('admin', agent(`/deposits/refund-requests/${request_.id}`))).data;
    const amount = Math.min(details.approved_amount, details.held_deposit);
    await send('POST', agent(`/deposits/refund-requests/${request_.id}/mark-paid`), { payment_method: 'cash',
      approved_amount: String(amount), vacate_tenant: false, vacate_date: null, vacate_reason: null, source_type: 'refund_request',
      refund_request_id: String(request_.id) });
    await allFigures();
  });

  it('a landlord payout', async () => {
    const accounts = (await get('admin', agent('/banking/accounts?forDropdown=true'))).data;
    const account = accounts.reduce((best, a) => (a.current_balance > best.current_balance ? a : best));
    const own = (await every('landlord', '/api/landlord/settlements?status=approved'))
      .filter((r) => cents(r.net_payable) > 0 && cents(r.net_payable) <= cents(account.current_balance));
    assert.ok(own.length > 0, 'an approved settlement of the landlord the account can pay');
    await send('POST', agent(`/landlord-settlements/${own[0].id}/mark-paid`), { payment_method: 'bank', bank_account_id: account.id });
    await allFigures();
  });

  it('an expense', async () => {
    const [category] = (await get('admin', agent('/expenses/categories?include_inactive=false'))).data;
    await send('POST', agent('/expenses/general'), { category_id: category.id, description: 'Gate motor service', amount: 1800,
      expense_date: nairobiToday(), paid: false });
    await allFigures();
  });

  it('a vacate with its deposit refund', async () => {
    const ledger = (await get('admin', agent('/deposits?limit=100'))).data.data
      .find((d) => d.lease_status === 'active' && d.held_deposit > 1000 && d.tenant_id !== undefined);
    assert.ok(ledger, 'an active lease with a deposit held');
    await send('POST', agent('/deposits/refund-process'), { tenant_id: String(ledger.tenant_id), lease_id: String(ledger.lease_id),
      payment_method: 'cash', approved_amount: '1000', vacate_tenant: true, vacate_date: nairobiToday(), vacate_reason: 'Moving out',
      source_type: 'forced_vacation' });
    await allFigures();
  });
});
