'use strict';

const { defineSeed } = require('../lib/seed');

// The demo agency's billing: about sixty bills over six months for tenants in
// Nairobi and Mombasa with their items and payments, unmapped paybill
// payments waiting to be matched, and the billing schedules.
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

const TOWNS = ['Kilimani', 'Westlands', 'Kasarani', 'Nyali', 'Bamburi'];
const STATUSES = ['issued', 'pending', 'draft', 'partially_paid', 'paid', 'voided', 'overdue', 'cancelled'];
const TYPES = ['rent', 'water', 'electricity', 'garbage_collection', 'service_charge'];
const LETTERS = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const FIRST = ['John', 'Mary', 'Kevin', 'Faith', 'Brian', 'Wanjiku', 'Otieno', 'Achieng', 'Mwangi', 'Njeri', 'Kiprop', 'Amina'];
const LAST = ['Kamau', 'Odhiambo', 'Mutua', 'Wambui', 'Kariuki', 'Chebet', 'Omondi', 'Njoroge', 'Hassan', 'Wekesa'];

function code(kit, prefix, length) {
  let s = prefix;
  for (let i = 0; i < length; i += 1) s += LETTERS[kit.int(0, LETTERS.length - 1)];
  return s;
}

module.exports = defineSeed({
  name: 'billing',
  after: ['unit-occupancy', 'bank-accounts'],
  schema: SCHEMA,
  run({ db, insert, kit, demo, now }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const leases = db.prepare(`SELECT l.*, p.name AS property_name, p.city AS city FROM leases l
      JOIN properties p ON p.id = l.property_id WHERE l.agent_id = ? AND l.status = 'active' ORDER BY l.id`).all(agentId);
    if (leases.length === 0) return;
    const inTowns = leases.filter((l) => TOWNS.some((t) => String(l.property_name).includes(t) || l.city === t));
    const pool = inTowns.length >= 8 ? inTowns : leases;
    const demoTenant = demo.users.tenant
      ? db.prepare('SELECT id FROM tenants WHERE user_id = ? AND agent_id = ?').get(demo.users.tenant, agentId) : null;
    const graceLease = demoTenant ? leases.find((l) => l.tenant_id === demoTenant.id) : null;
    const account = db.prepare('SELECT id FROM bank_accounts WHERE agent_id = ? ORDER BY id LIMIT 1').get(agentId);
    const day = (d) => d.toISOString().slice(0, 10);
    const monthStart = (offset) => new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth() + offset, 1));

    const bills = [];
    let n = 0;
    for (let m = -5; m <= 0; m += 1) {
      const start = monthStart(m);
      const end = new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth() + 1, 0));
      for (let k = 0; k < 10; k += 1) {
        const lease = k === 0 && graceLease ? graceLease : pool[(n * 7 + k) % pool.length];
        const type = TYPES[(n + k) % TYPES.length];
        const status = STATUSES[n % STATUSES.length];
        n += 1;
        const amount = type === 'rent' ? kit.int(18, 85) * 1000 : type === 'water' ? kit.int(450, 2300)
          : type === 'electricity' ? kit.int(800, 4500) : type === 'garbage_collection' ? 500 : kit.int(1500, 6000);
        const due = new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth(), 5));
        const stamp = `${day(start)}T08:00:00.000Z`;
        bills.push({
          agent_id: agentId, tenant_id: lease.tenant_id, property_id: lease.property_id, unit_id: lease.unit_id,
          lease_id: lease.id, bill_code: `BILL-${start.getUTCFullYear()}-${String(n).padStart(5, '0')}`, bill_type: type,
          description: `${type.replace(/_/g, ' ')} for ${start.toLocaleString('en-US', { month: 'long', year: 'numeric', timeZone: 'UTC' })}`,
          amount, status, due_date: day(due), billing_period_start: day(start), billing_period_end: day(end),
          issue_date: day(start), created_at: stamp, updated_at: stamp,
        });
      }
    }
    const ids = insert('bills', bills);

    const items = [];
    const payments = [];
    ids.forEach((id, i) => {
      const b = bills[i];
      if (b.bill_type === 'water') {
        const units = Math.max(1, Math.round(b.amount / 150));
        const price = Math.round((b.amount / units) * 100) / 100;
        items.push({ bill_id: id, description: 'Water meter reading', quantity: units, unit_price: price, amount: Math.round(units * price * 100) / 100 });
        b.amount = Math.round(units * price * 100) / 100;
        db.prepare('UPDATE bills SET amount = ? WHERE id = ?').run(b.amount, id);
      } else {
        items.push({ bill_id: id, description: b.description, quantity: 1, unit_price: b.amount, amount: b.amount });
      }
      let paid = 0;
      if (b.status === 'paid') paid = b.amount;
      if (b.status === 'partially_paid') paid = Math.round(b.amount * 0.4);
      if (b.status === 'voided') paid = Math.round(b.amount * 0.25); // voided with a balance left
      if (paid > 0) {
        // The demo tenant pays at the office, so her payments show in the cash box too.
        const bank = i % 2 === 0 && account && !(demoTenant && b.tenant_id === demoTenant.id);
        payments.push({
          agent_id: agentId, bill_id: id, tenant_id: b.tenant_id, amount: paid,
          paid_on: b.due_date, payment_method: bank ? 'bank' : 'cash',
          payment_reference: bank ? code(kit, `FT${b.due_date.slice(2, 4)}${b.due_date.slice(5, 7)}1`, 5) : code(kit, 'S', 9),
          bank_account_id: bank ? account.id : null, created_at: `${b.due_date}T10:00:00.000Z`,
        });
      }
    });
    // One bill overpaid: its balance runs below zero.
    const over = bills.findIndex((b) => b.status === 'paid');
    if (over >= 0) {
      payments.push({ agent_id: agentId, bill_id: ids[over], tenant_id: bills[over].tenant_id, amount: 1500,
        paid_on: bills[over].due_date, payment_method: 'cash', payment_reference: code(kit, 'S', 9),
        created_at: `${bills[over].due_date}T11:00:00.000Z` });
    }
    for (const p of payments) p.payment_code = p.payment_reference;
    insert('bill_items', items);
    insert('bill_payments', payments);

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
        transaction_timestamp: when.toISOString(), bank_account_id: account ? account.id : null,
        created_at: when.toISOString(),
      });
    }
    insert('unmapped_payments', unmapped);

    const stamp = now.toISOString();
    insert('billing_schedules', [
      { agent_id: agentId, name: 'Monthly rent', schedule_type: 'monthly', day_of_month: 1, bill_type: 'rent', status: 'active', created_at: stamp, updated_at: stamp },
      { agent_id: agentId, name: 'Water readings', schedule_type: 'monthly', day_of_month: 25, bill_type: 'water', status: 'paused', created_at: stamp, updated_at: stamp },
      { agent_id: agentId, name: 'Service charge', schedule_type: 'monthly', day_of_month: '5', bill_type: 'service_charge', status: 'active', created_at: stamp, updated_at: stamp },
      { agent_id: agentId, name: 'Garbage collection', schedule_type: null, day_of_month: 10, bill_type: 'garbage_collection', status: 'cancelled', created_at: stamp, updated_at: stamp },
    ]);
  },
});
