'use strict';

const { defineSeed } = require('../lib/seed');
const { settledStatus } = require('../lib/ledger');
const { restateBankLedger } = require('../lib/bank_ledger');
const { nairobiDay } = require('../lib/clock');

const SCHEMA = `
CREATE TABLE bills (
  id                   INTEGER PRIMARY KEY,
  agent_id             INTEGER NOT NULL REFERENCES agencies(id),
  tenant_id            INTEGER NOT NULL REFERENCES tenants(id),
  property_id          INTEGER NOT NULL REFERENCES properties(id),
  unit_id              INTEGER REFERENCES units(id),
  lease_id             INTEGER REFERENCES leases(id),
  bill_code            TEXT NOT NULL,
  bill_type            TEXT NOT NULL,
  description          TEXT,
  amount               REAL NOT NULL,
  status               TEXT NOT NULL,
  due_date             TEXT,
  billing_period_start TEXT,
  billing_period_end   TEXT,
  issue_date           TEXT,
  notes                TEXT,
  archived_at          TEXT,
  created_at           TEXT NOT NULL,
  updated_at           TEXT NOT NULL
);
CREATE INDEX bills_by_agent ON bills (agent_id, due_date);
CREATE TABLE bill_items (
  id          INTEGER PRIMARY KEY,
  bill_id     INTEGER NOT NULL REFERENCES bills(id),
  description TEXT NOT NULL,
  quantity    REAL NOT NULL,
  unit_price  REAL NOT NULL,
  amount      REAL NOT NULL
);
CREATE TABLE bill_payments (
  id                INTEGER PRIMARY KEY,
  agent_id          INTEGER NOT NULL REFERENCES agencies(id),
  bill_id           INTEGER REFERENCES bills(id),
  tenant_id         INTEGER NOT NULL REFERENCES tenants(id),
  amount            REAL NOT NULL,
  paid_on           TEXT NOT NULL,
  payment_method    TEXT NOT NULL,
  payment_reference TEXT,
  payment_code      TEXT,
  bank_account_id   INTEGER REFERENCES bank_accounts(id),
  notes             TEXT,
  created_at        TEXT NOT NULL
);
-- Money a tenant paid beyond what a bill asked, or with no bill at all, kept
-- for the tenant's future bills. One row per payment that left some over.
CREATE INDEX bill_payments_by_bill ON bill_payments (bill_id);
CREATE INDEX bill_payments_by_day ON bill_payments (agent_id, paid_on);
CREATE INDEX bills_by_tenant ON bills (tenant_id);
CREATE TABLE tenant_credits (
  id         INTEGER PRIMARY KEY,
  agent_id   INTEGER NOT NULL REFERENCES agencies(id),
  tenant_id  INTEGER NOT NULL REFERENCES tenants(id),
  payment_id INTEGER NOT NULL REFERENCES bill_payments(id),
  amount     REAL NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX tenant_credits_by_tenant ON tenant_credits (agent_id, tenant_id);
CREATE TABLE unmapped_payments (
  id                        INTEGER PRIMARY KEY,
  agent_id                  INTEGER NOT NULL REFERENCES agencies(id),
  inbox_payment_id          INTEGER NOT NULL,
  bank_id                   INTEGER,
  bank_account_id           INTEGER,
  reason_code               TEXT,
  reason_details            TEXT,
  queue_status              TEXT NOT NULL,
  provider_transaction_code TEXT,
  transaction_amount        REAL,
  customer_name             TEXT,
  customer_mobile_number    TEXT,
  customer_reference        TEXT,
  narration                 TEXT,
  provider_name             TEXT,
  transaction_timestamp     TEXT NOT NULL,
  bank_name                 TEXT,
  bank_account_name         TEXT,
  bank_account_number       TEXT,
  mapped_tenant_id          INTEGER,
  mapped_bill_id            INTEGER,
  mapped_at                 TEXT,
  created_at                TEXT NOT NULL
);
-- What a property bills beside rent: a monthly service charge per unit and metered water.
CREATE TABLE property_billing (
  property_id    INTEGER PRIMARY KEY REFERENCES properties(id),
  service_charge REAL,
  water_rate     REAL
);
CREATE TABLE billing_schedules (
  id           INTEGER PRIMARY KEY,
  agent_id     INTEGER NOT NULL REFERENCES agencies(id),
  name         TEXT NOT NULL,
  schedule_type TEXT,
  day_of_month,
  bill_type    TEXT NOT NULL,
  status       TEXT NOT NULL,
  description  TEXT,
  last_run_at  TEXT,
  created_at   TEXT NOT NULL,
  updated_at   TEXT NOT NULL
);
`;

const LETTERS = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const FIRST = ['John', 'Mary', 'Kevin', 'Faith', 'Brian', 'Wanjiku', 'Otieno', 'Achieng', 'Mwangi', 'Njeri', 'Kiprop', 'Amina'];
const LAST = ['Kamau', 'Odhiambo', 'Mutua', 'Wambui', 'Kariuki', 'Chebet', 'Omondi', 'Njoroge', 'Hassan', 'Wekesa'];
const MONTHS = 12;
// How a tenant pays, by share: on time, late, in instalments short of the bill, stopped paying lately, ahead (credit).
const HABITS = [['prompt', 0.6], ['late', 0.18], ['partial', 0.1], ['arrears', 0.07], ['ahead', 0.05]];
// The odd ways a bill is sometimes settled besides the tenant's usual one; the last is unknown to the client's chips.
const OTHER_METHODS = ['mpesa_manual', 'bank_transfer', 'mobile_money', 'cheque', 'card', 'adjustment', 'crypto_voucher'];

function code(kit, prefix, length) {
  let s = prefix;
  for (let i = 0; i < length; i += 1) s += LETTERS[kit.int(0, LETTERS.length - 1)];
  return s;
}

const round2 = (n) => Math.round(n * 100) / 100;
const dayOf = (d) => d.toISOString().slice(0, 10);
const addDays = (day, n) => dayOf(new Date(Date.parse(`${day}T00:00:00Z`) + n * 86400000));
const MONTH_NAMES = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];
const monthName = (d) => `${MONTH_NAMES[d.getUTCMonth()]} ${d.getUTCFullYear()}`;

function reference(kit, method, day) {
  const ymd = day.replace(/-/g, '').slice(2);
  if (method === 'bank' || method === 'bank_transfer') return code(kit, `FT${ymd}`, 5);
  if (method === 'cheque') return `CHQ${kit.int(100000, 999999)}`;
  if (method === 'card') return `CRD${ymd}${kit.int(1000, 9999)}`;
  if (method === 'adjustment') return `ADJ-${ymd}-${kit.int(10, 99)}`;
  if (method === 'cash') return `RCT-${kit.int(10000, 99999)}`;
  return code(kit, 'S', 9); // M-Pesa transaction codes
}

// The agency's book: for every active lease a rent bill each month since the
// lease began (the last twelve months at most; quarterly leases every third
// month), the service charge and metered water where the property bills them,
// and the deposit of a lease begun in that time. Tenants pay them by M-Pesa,
// bank or cash, most on time, some late, some in part, a few not lately and a
// few ahead of their bills. Bank and paybill money lands in its account's
// ledger; cash reaches the office cash box through the cash ledger's seed, and
// the statements through the tenant pages' seed. Unmapped paybill payments
// wait to be matched, and the billing schedules carry their last run.
module.exports = defineSeed({
  name: 'billing',
  after: ['tenants', 'bank-accounts', 'bank-transactions'],
  schema: SCHEMA,
  run({ db, insert, kit, demo, now }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const today = nairobiDay(now);
    const leases = db.prepare(`SELECT l.*, p.name AS property_name, p.property_type FROM leases l
      JOIN properties p ON p.id = l.property_id WHERE l.agent_id = ? AND l.status = 'active' ORDER BY l.id`).all(agentId);
    if (leases.length === 0) return;
    const demoTenant = demo.users.tenant
      ? db.prepare('SELECT id FROM tenants WHERE user_id = ? AND agent_id = ?').get(demo.users.tenant, agentId) : null;
    const accounts = db.prepare('SELECT * FROM bank_accounts WHERE agent_id = ? AND is_active = 1 ORDER BY id').all(agentId);
    const channel = db.prepare('SELECT bank_account_id FROM payment_channels WHERE agent_id = ? AND is_active = 1 ORDER BY id LIMIT 1').get(agentId);
    const collections = accounts[0] || null;
    const paybillAccount = (channel && accounts.find((a) => a.id === channel.bank_account_id)) || collections;

    // Which properties bill a service charge and water; the demo tenant's building bills both.
    const properties = db.prepare('SELECT id, name, property_type, rent_per_unit FROM properties WHERE agent_id = ? ORDER BY id').all(agentId);
    const extras = properties.map((p) => {
      const always = p.name === 'Westlands Court' || p.name === 'Kilimani Heights';
      const lettable = p.property_type !== 'land';
      return {
        property_id: p.id,
        service_charge: always || (lettable && kit.chance(0.55)) ? kit.kes(1500, 6000, 250) : null,
        water_rate: always || (p.property_type !== 'commercial' && lettable && kit.chance(0.5)) ? kit.pick([120, 150, 180]) : null,
      };
    });
    insert('property_billing', extras);
    const extraOf = new Map(extras.map((e) => [e.property_id, e]));

    const first = new Date(Date.UTC(Number(today.slice(0, 4)), Number(today.slice(5, 7)) - MONTHS, 1));
    const monthStarts = Array.from({ length: MONTHS }, (_, i) => new Date(Date.UTC(first.getUTCFullYear(), first.getUTCMonth() + i, 1)));
    const deposits = new Map(db.prepare('SELECT * FROM tenant_deposits WHERE agent_id = ? ORDER BY id').all(agentId).map((d) => [d.lease_id, d]));

    // Each tenant pays one way, mostly: the lease's rent method, a few in cash; the demo tenant at the office.
    const habitOf = new Map();
    const methodOf = new Map();
    const habit = () => {
      let r = kit.rand();
      for (const [name, share] of HABITS) {
        if (r < share) return name;
        r -= share;
      }
      return 'prompt';
    };
    for (const l of leases) {
      if (habitOf.has(l.tenant_id)) continue;
      const isDemo = demoTenant && l.tenant_id === demoTenant.id;
      habitOf.set(l.tenant_id, isDemo ? 'prompt' : habit());
      methodOf.set(l.tenant_id, isDemo || kit.chance(0.1) ? 'cash' : l.rent_payment_method === 'bank' ? 'bank' : 'paybill');
    }

    let n = 0;
    const bills = [];
    const billOf = (l, type, start, amount, due, extra = {}) => {
      n += 1;
      const end = dayOf(new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth() + 1, 0)));
      const issue = extra.issue || dayOf(start);
      const bill = {
        agent_id: agentId, tenant_id: l.tenant_id, property_id: l.property_id, unit_id: l.unit_id, lease_id: l.id,
        bill_code: `BILL-${issue.slice(0, 4)}-${String(n).padStart(5, '0')}`, bill_type: type,
        description: extra.description || `${type.replace(/_/g, ' ')} for ${monthName(start)}`, amount: round2(amount), status: 'issued',
        due_date: due, billing_period_start: dayOf(start), billing_period_end: extra.periodEnd || end, issue_date: issue,
        created_at: `${issue}T05:30:00.000Z`, updated_at: `${issue}T05:30:00.000Z`,
        _lease: l, _items: extra.items || [{ description: extra.description || `${type.replace(/_/g, ' ')} for ${monthName(start)}`, quantity: 1, unit_price: round2(amount), amount: round2(amount) }],
      };
      bills.push(bill);
      return bill;
    };

    // The demo tenant's lease is billed last, so her bills of a day head the newest-first list.
    const inOrder = [...leases.filter((l) => !demoTenant || l.tenant_id !== demoTenant.id),
      ...leases.filter((l) => demoTenant && l.tenant_id === demoTenant.id)];
    for (const l of inOrder) {
      const startMonth = l.lease_start_date.slice(0, 7);
      const extra = extraOf.get(l.property_id) || {};
      const dueDay = Math.min(28, l.payment_due_day || 1);
      const deposit = deposits.get(l.id);
      if (deposit && deposit.amount > 0 && l.lease_start_date >= dayOf(first)) {
        const start = new Date(`${l.lease_start_date}T00:00:00Z`);
        const b = billOf(l, 'deposit', start, deposit.amount, l.lease_start_date, {
          issue: l.lease_start_date, description: 'Security deposit', periodEnd: l.lease_start_date,
        });
        b._deposit = deposit;
      }
      monthStarts.forEach((start) => {
        const month = dayOf(start).slice(0, 7);
        if (month < startMonth) return;
        const due = `${month}-${String(dueDay).padStart(2, '0')}`;
        const quarterly = l.billing_frequency === 'quarterly';
        const sinceStart = (start.getUTCFullYear() * 12 + start.getUTCMonth()) - (Number(startMonth.slice(0, 4)) * 12 + Number(startMonth.slice(5)) - 1);
        if (!quarterly || sinceStart % 3 === 0) {
          billOf(l, 'rent', start, (l.rent_amount || 0) * (quarterly ? 3 : 1), due, quarterly ? {
            description: `rent for ${monthName(start)} to ${monthName(new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth() + 2, 1)))}`,
            periodEnd: dayOf(new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth() + 3, 0))),
          } : {});
        }
        const monthEnd = dayOf(new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth() + 1, 0)));
        if (extra.service_charge) billOf(l, 'service_charge', start, extra.service_charge, monthEnd);
        if (extra.water_rate) {
          const units = kit.int(3, 15);
          const amount = units * extra.water_rate;
          billOf(l, 'water', start, amount, monthEnd, {
            items: [{ description: 'Water meter reading', quantity: units, unit_price: extra.water_rate, amount }],
          });
        }
      });
    }

    // Who paid what, and how.
    const payments = [];
    const pay = (b, amount, paidOn, method) => {
      if (paidOn >= today || amount <= 0) return;
      const account = method === 'bank' || method === 'bank_transfer' || method === 'cheque'
        ? (accounts.find((a) => a.id === b._lease.rent_bank_account_id) || collections)
        : method === 'paybill' ? paybillAccount : null;
      const ref = reference(kit, method, paidOn);
      payments.push({
        agent_id: agentId, _bill: b, tenant_id: b.tenant_id, amount: round2(amount), paid_on: paidOn, payment_method: method,
        payment_reference: ref, payment_code: ref, bank_account_id: account ? account.id : null,
        notes: method === 'adjustment' ? 'Rent offset against repairs the tenant paid for' : null,
        created_at: `${paidOn}T${String(5 + kit.int(0, 10)).padStart(2, '0')}:${String(kit.int(0, 59)).padStart(2, '0')}:00.000Z`,
      });
    };
    const lastMonths = dayOf(monthStarts[MONTHS - kit.int(1, 3)]);
    let odd = 0;
    for (const b of bills) {
      const tenantHabit = habitOf.get(b.tenant_id);
      const usual = methodOf.get(b.tenant_id);
      if (b._deposit) {
        const dep = b._deposit;
        pay(b, dep.amount_paid, b.issue_date, dep.payment_method === 'bank' ? 'bank' : 'paybill');
        continue;
      }
      // Now and then a bill is settled some other way.
      const method = usual !== 'cash' && kit.chance(0.04) ? OTHER_METHODS[(odd++) % OTHER_METHODS.length] : usual;
      const due = b.due_date;
      if (tenantHabit === 'prompt') {
        pay(b, b.amount, addDays(due, kit.int(-4, 2)), method);
      } else if (tenantHabit === 'late') {
        pay(b, b.amount, addDays(due, kit.int(5, 25)), method);
      } else if (tenantHabit === 'partial') {
        // Instalments that fall short: two to four of them.
        const parts = kit.int(2, 4);
        const share = kit.int(50, 90) / 100;
        for (let k = 0; k < parts; k += 1) pay(b, round2((b.amount * share) / parts), addDays(due, k * 6 + kit.int(0, 3)), method);
      } else if (tenantHabit === 'arrears') {
        if (b.billing_period_start < lastMonths) pay(b, b.amount, addDays(due, kit.int(0, 10)), method);
      } else {
        // Ahead: pays more than the bill, a few days early; the rest is kept as credit.
        pay(b, b.bill_type === 'rent' ? b.amount + kit.kes(1000, 5000, 500) : b.amount, addDays(due, -kit.int(3, 8)), method);
      }
    }

    // A few bills outside the run of the month: drafts and pending approval this month, some voided or cancelled before.
    const current = bills.filter((b) => b.billing_period_start === dayOf(monthStarts[MONTHS - 1]) && b.bill_type !== 'rent' && b.bill_type !== 'deposit');
    const paidIds = new Set(payments.map((p) => p._bill));
    const open = current.filter((b) => !paidIds.has(b) && !(demoTenant && b.tenant_id === demoTenant.id));
    open.filter((b) => b.bill_type === 'water').slice(0, 6).forEach((b) => { b.status = 'draft'; });
    open.filter((b) => b.bill_type === 'service_charge').slice(0, 4).forEach((b) => { b.status = 'pending'; });
    const past = bills.filter((b) => b.bill_type === 'water' && b.billing_period_start < dayOf(monthStarts[MONTHS - 2]));
    past.filter((_, i) => i % 97 === 5).slice(0, 4).forEach((b) => { b.status = 'voided'; });
    bills.filter((b) => b.bill_type === 'service_charge' && b.billing_period_start < dayOf(monthStarts[MONTHS - 2]))
      .filter((_, i) => i % 113 === 7).slice(0, 3).forEach((b) => { b.status = 'cancelled'; });
    // Void bills were never paid, but for one voided after part of it was: that payment stays on the statement.
    const voided = bills.filter((b) => b.status === 'voided');
    const kept = payments.filter((p) => !['cancelled', 'draft', 'pending', 'voided'].includes(p._bill.status));
    if (voided.length) {
      const before = payments.length;
      pay(voided[0], round2(voided[0].amount * 0.25), addDays(voided[0].due_date, 2), methodOf.get(voided[0].tenant_id));
      kept.push(...payments.slice(before));
    }

    // Statuses from what was paid by today.
    const paidBy = new Map();
    for (const p of kept) paidBy.set(p._bill, (paidBy.get(p._bill) || 0) + p.amount);
    for (const b of bills) {
      if (['draft', 'pending', 'voided', 'cancelled'].includes(b.status)) continue;
      b.status = settledStatus(b, paidBy.get(b) || 0, today);
    }

    const ids = insert('bills', bills.map(({ _lease, _items, _deposit, ...b }) => b));
    bills.forEach((b, i) => { b.id = ids[i]; });
    insert('bill_items', bills.flatMap((b) => b._items.map((it) => ({ bill_id: b.id, ...it }))));
    kept.sort((a, b) => (a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : 0));
    const paymentIds = insert('bill_payments', kept.map(({ _bill, ...p }) => ({ ...p, bill_id: _bill.id })));

    // Credit: what a payment left over beyond its bill.
    const credits = [];
    const running = new Map();
    kept.forEach((p, i) => {
      const b = p._bill;
      const before = running.get(b) || 0;
      running.set(b, before + p.amount);
      const over = round2(Math.min(p.amount, before + p.amount - b.amount));
      if (over > 0.004) credits.push({ agent_id: agentId, tenant_id: p.tenant_id, payment_id: paymentIds[i], amount: over, created_at: p.created_at });
    });
    insert('tenant_credits', credits);

    // Bank and paybill money in its account's ledger, and each month's landlord settlements out of it.
    // The paybill settles into its account once a day, for the day's M-Pesa payments together.
    const moves = [];
    const paybillDays = new Map();
    kept.forEach((p, i) => {
      if (p.bank_account_id === null) return;
      if (p.payment_method === 'paybill') {
        const key = `${p.bank_account_id}|${p.paid_on}`;
        const day = paybillDays.get(key) || { account: p.bank_account_id, amount: 0, count: 0, day: p.paid_on };
        day.amount += p.amount;
        day.count += 1;
        paybillDays.set(key, day);
        return;
      }
      moves.push({ account: p.bank_account_id, type: 'credit', amount: p.amount, ref: 'payment', refId: paymentIds[i],
        text: `Tenant payment ${p.payment_reference} - ${p._bill.bill_code}`, at: p.created_at });
    });
    for (const d of paybillDays.values()) {
      moves.push({ account: d.account, type: 'credit', amount: round2(d.amount), ref: 'payment', refId: null,
        text: `M-Pesa paybill settlement for ${d.day} (${d.count} payments)`, at: `${d.day}T20:30:00.000Z` });
    }
    const landlords = db.prepare('SELECT COALESCE(company_name, contact_name) AS name FROM landlords WHERE agent_id = ? ORDER BY id').all(agentId).map((l) => l.name);
    for (const account of accounts) {
      monthStarts.slice(0, MONTHS - 1).forEach((start) => {
        const month = dayOf(start).slice(0, 7);
        const inMonth = moves.filter((m) => m.account === account.id && m.type === 'credit' && m.at.slice(0, 7) === month)
          .reduce((s, m) => s + m.amount, 0);
        if (inMonth <= 0) return;
        const payoutDay = `${dayOf(new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth() + 1, 10)))}`;
        if (payoutDay >= today) return;
        moves.push({ account: account.id, type: 'debit', amount: round2(inMonth * 0.9), ref: 'expense', refId: null,
          text: `Landlord settlements for ${monthName(start)}${landlords.length ? ` - ${landlords.length} landlords` : ''}`, at: `${payoutDay}T08:00:00.000Z` });
      });
    }
    if (moves.length) {
      const admin = demo.users.admin || null;
      insert('bank_transactions', moves.map((m) => ({
        agent_id: agentId, bank_account_id: m.account, transaction_type: m.type, amount: m.amount, running_balance: 0,
        description: m.text, reference_type: m.ref, reference_id: m.refId, transaction_date: m.at,
        created_by: m.ref === 'payment' ? null : admin, created_at: m.at,
      })));
      const touched = new Set(moves.map((m) => m.account));
      for (const id of touched) {
        const change = moves.filter((m) => m.account === id).reduce((s, m) => s + (m.type === 'credit' ? m.amount : -m.amount), 0);
        db.prepare('UPDATE bank_accounts SET current_balance = ROUND(current_balance + ?, 2) WHERE id = ?').run(change, id);
        restateBankLedger(db, id);
      }
    }

    // The demo tenant's service charge arrears, carried over from three years back.
    const graceLease = demoTenant ? leases.find((l) => l.tenant_id === demoTenant.id) : null;
    if (graceLease) {
      const due = dayOf(new Date(Date.UTC(Number(today.slice(0, 4)) - 3, Number(today.slice(5, 7)) - 1, 5)));
      n += 1;
      const [id] = insert('bills', [{
        agent_id: agentId, tenant_id: graceLease.tenant_id, property_id: graceLease.property_id, unit_id: graceLease.unit_id,
        lease_id: graceLease.id, bill_code: `BILL-${due.slice(0, 4)}-09001`, bill_type: 'service_charge',
        description: 'Service charge arrears carried over', amount: 4200, status: 'overdue', due_date: due,
        billing_period_start: due, billing_period_end: due, issue_date: due, created_at: `${due}T08:00:00.000Z`, updated_at: `${due}T08:00:00.000Z`,
      }]);
      insert('bill_items', [
        { bill_id: id, description: 'Service charge', quantity: 2, unit_price: 1800, amount: 3600 },
        { bill_id: id, description: 'Late fee', quantity: 1, unit_price: 600, amount: 600 },
      ]);
    }

    const unmapped = [];
    for (let i = 0; i < 48; i += 1) {
      const when = new Date(now.getTime() - (i * 37 + 5) * 3600 * 1000);
      unmapped.push({
        agent_id: agentId, inbox_payment_id: 9000 + i, reason_code: i % 3 === 0 ? 'NO_ACCOUNT_MATCH' : 'AMBIGUOUS_TENANT',
        reason_details: i % 3 === 0 ? 'The account reference matches no tenant' : 'More than one tenant matches the payer',
        queue_status: 'unmapped', provider_transaction_code: code(kit, 'S', 9), transaction_amount: kit.int(5, 90) * 500,
        customer_name: `${FIRST[i % FIRST.length]} ${LAST[(i * 3) % LAST.length]}`,
        customer_mobile_number: `2547${String(10000000 + kit.int(0, 89999999)).slice(0, 8)}`,
        customer_reference: `UNIT-${kit.int(1, 40)}`, narration: 'M-Pesa paybill payment', provider_name: 'M-Pesa Paybill',
        transaction_timestamp: when.toISOString(), bank_account_id: paybillAccount ? paybillAccount.id : null,
        created_at: when.toISOString(),
      });
    }
    insert('unmapped_payments', unmapped);

    // The schedules ran on their day this month (the 1st at 09:00 Nairobi).
    const stamp = now.toISOString();
    const ranOn = (day) => {
      const dd = String(day).padStart(2, '0');
      const thisMonth = `${today.slice(0, 8)}${dd}`;
      const run = thisMonth <= today ? thisMonth : `${addDays(`${today.slice(0, 8)}01`, -1).slice(0, 8)}${dd}`;
      return new Date(Date.parse(`${run}T09:00:00+03:00`)).toISOString();
    };
    insert('billing_schedules', [
      { agent_id: agentId, name: 'Monthly rent', schedule_type: 'monthly', day_of_month: 1, bill_type: 'rent', status: 'active', last_run_at: ranOn(1), created_at: stamp, updated_at: stamp },
      { agent_id: agentId, name: 'Water readings', schedule_type: 'monthly', day_of_month: 25, bill_type: 'water', status: 'paused', last_run_at: ranOn(25), created_at: stamp, updated_at: stamp },
      { agent_id: agentId, name: 'Service charge', schedule_type: 'monthly', day_of_month: '5', bill_type: 'service_charge', status: 'active', last_run_at: ranOn(5), created_at: stamp, updated_at: stamp },
      { agent_id: agentId, name: 'Garbage collection', schedule_type: null, day_of_month: 10, bill_type: 'garbage_collection', status: 'cancelled', created_at: stamp, updated_at: stamp },
    ]);
  },
});
