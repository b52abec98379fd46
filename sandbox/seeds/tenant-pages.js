'use strict';

const { defineSeed } = require('../lib/seed');
const { rebuildBalances } = require('../lib/tenant_ledger');

// What the tenant page reads beyond the register: the account statement
// (charges from the bills, payments, adjustments and refunds, some entries
// without an id of their own), refund requests, lease terminations and the
// deposit refunds that lower a held deposit. The demo tenant gets a year of
// bills so every tab pages at five rows.
const SCHEMA = `
ALTER TABLE leases ADD COLUMN terminated_at TEXT;
ALTER TABLE tenant_deposits ADD COLUMN refunded_amount REAL NOT NULL DEFAULT 0;
CREATE TABLE tenant_account_entries (
  id             INTEGER PRIMARY KEY,
  agent_id       INTEGER NOT NULL REFERENCES agencies(id),
  tenant_id      INTEGER NOT NULL REFERENCES tenants(id),
  entry_type     TEXT NOT NULL,
  reference_type TEXT,
  reference_id   TEXT,
  description    TEXT,
  amount         REAL NOT NULL,
  balance_after  REAL,
  shows_id       INTEGER NOT NULL DEFAULT 1,
  created_at     TEXT NOT NULL
);
CREATE INDEX tenant_account_entries_by_tenant ON tenant_account_entries (tenant_id, created_at);
CREATE TABLE deposit_refund_requests (
  id               INTEGER PRIMARY KEY,
  agent_id         INTEGER NOT NULL REFERENCES agencies(id),
  tenant_id        INTEGER NOT NULL REFERENCES tenants(id),
  lease_id         INTEGER NOT NULL REFERENCES leases(id),
  deposit_id       INTEGER REFERENCES tenant_deposits(id),
  requested_amount REAL NOT NULL,
  approved_amount  REAL,
  status           TEXT NOT NULL CHECK (status IN ('pending', 'approved', 'rejected', 'paid')),
  source_type      TEXT NOT NULL DEFAULT 'refund_request',
  payment_method   TEXT,
  bank_account_id  INTEGER REFERENCES bank_accounts(id),
  vacate_reason    TEXT,
  paid_at          TEXT,
  created_at       TEXT NOT NULL
);
`;

module.exports = defineSeed({
  name: 'tenant-pages',
  after: ['tenants', 'billing'],
  schema: SCHEMA,
  run({ db, insert, kit, demo, now }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const day = (d) => d.toISOString().slice(0, 10);
    const grace = demo.users.tenant
      ? db.prepare('SELECT id FROM tenants WHERE user_id = ? AND agent_id = ?').get(demo.users.tenant, agentId) : null;
    const graceLease = grace
      ? db.prepare("SELECT * FROM leases WHERE tenant_id = ? AND status = 'active' ORDER BY id LIMIT 1").get(grace.id) : null;
    const clock = now || new Date();

    // A year of the demo tenant's rent before the billing seed's months, paid at the office.
    if (graceLease) {
      for (let m = -12; m <= -6; m += 1) {
        const start = new Date(Date.UTC(clock.getUTCFullYear(), clock.getUTCMonth() + m, 1));
        const due = new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth(), 5));
        const stamp = `${day(start)}T08:00:00.000Z`;
        const amount = graceLease.rent_amount || 25000;
        const [billId] = insert('bills', [{
          agent_id: agentId, tenant_id: grace.id, property_id: graceLease.property_id, unit_id: graceLease.unit_id,
          lease_id: graceLease.id, bill_code: `BILL-${start.getUTCFullYear()}-R${String(12 + m).padStart(4, '0')}`,
          bill_type: 'rent', description: `rent for ${start.toLocaleString('en-US', { month: 'long', year: 'numeric', timeZone: 'UTC' })}`,
          amount, status: 'paid', due_date: day(due), billing_period_start: day(start), issue_date: day(start),
          created_at: stamp, updated_at: stamp,
        }]);
        insert('bill_payments', [{
          agent_id: agentId, bill_id: billId, tenant_id: grace.id, amount, paid_on: day(due), payment_method: 'cash',
          payment_reference: `SGA${String(20 + m).padStart(2, '0')}K7QX`, payment_code: `SGA${String(20 + m).padStart(2, '0')}K7QX`,
          created_at: `${day(due)}T10:00:00.000Z`,
        }]);
      }
    }

    // The statement: each bill a charge, each payment a payment, a few adjustments without an id.
    const entries = [];
    for (const b of db.prepare('SELECT * FROM bills WHERE agent_id = ? ORDER BY id').all(agentId)) {
      entries.push({ agent_id: agentId, tenant_id: b.tenant_id, entry_type: 'charge', reference_type: 'bill', reference_id: String(b.id),
        description: b.description, amount: b.amount, shows_id: 1, created_at: b.created_at });
    }
    for (const p of db.prepare('SELECT * FROM bill_payments WHERE agent_id = ? ORDER BY id').all(agentId)) {
      entries.push({ agent_id: agentId, tenant_id: p.tenant_id, entry_type: 'payment', reference_type: 'payment', reference_id: String(p.id),
        description: `Payment ${p.payment_code || ''}`.trim(), amount: p.amount, shows_id: 1, created_at: p.created_at });
    }
    const tenants = db.prepare('SELECT id FROM tenants WHERE agent_id = ? ORDER BY id').all(agentId);
    tenants.filter((t, i) => i % 9 === 0 || (grace && t.id === grace.id)).forEach((t, i) => {
      entries.push({ agent_id: agentId, tenant_id: t.id, entry_type: 'adjustment', reference_type: null, reference_id: null,
        description: i % 2 ? 'Goodwill credit for a late repair' : null, amount: i % 2 ? 1000 : -250, shows_id: 0,
        created_at: kit.at(-60 * 24 * (10 + i)) });
    });
    insert('tenant_account_entries', entries);
    for (const t of tenants) rebuildBalances(db, t.id);

    // One deposit refunded beyond what was held, so its balance runs below zero.
    const deposit = db.prepare('SELECT * FROM tenant_deposits WHERE agent_id = ? AND amount_paid > 0 ORDER BY id DESC LIMIT 1').get(agentId);
    if (deposit) db.prepare('UPDATE tenant_deposits SET refunded_amount = amount_paid + 1500 WHERE id = ?').run(deposit.id);

    // Two approved refund requests waiting for their payout.
    const waiting = db.prepare(`SELECT d.*, le.id AS active_lease FROM tenant_deposits d JOIN leases le ON le.id = d.lease_id
      WHERE d.agent_id = ? AND le.status = 'active' AND d.amount_paid > 0 AND d.refunded_amount = 0
        AND d.tenant_id IS NOT ? ORDER BY d.id LIMIT 2`).all(agentId, grace ? grace.id : null);
    insert('deposit_refund_requests', waiting.map((d) => ({
      agent_id: agentId, tenant_id: d.tenant_id, lease_id: d.active_lease, deposit_id: d.id,
      requested_amount: d.amount_paid, approved_amount: Math.round(d.amount_paid * 0.8), status: 'approved',
      created_at: kit.at(-60 * 24 * 3),
    })));
  },
});
