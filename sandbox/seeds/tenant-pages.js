'use strict';

const { defineSeed } = require('../lib/seed');
const { rebuildBalances } = require('../lib/tenant_ledger');
const { isLive } = require('../lib/ledger');

// What the tenant page reads beyond the register: the account statement
// (charges from the bills, payments, adjustments and refunds, some entries
// without an id of their own), refund requests, lease terminations and the
// deposit refunds that lower a held deposit. The demo tenant has the book's
// year of bills, so every tab pages at five rows.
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
  run({ db, insert, kit, demo }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const grace = demo.users.tenant
      ? db.prepare('SELECT id FROM tenants WHERE user_id = ? AND agent_id = ?').get(demo.users.tenant, agentId) : null;

    // The statement: each bill a charge, each payment a payment, a few adjustments without an id.
    const entries = [];
    for (const b of db.prepare('SELECT * FROM bills WHERE agent_id = ? ORDER BY id').all(agentId)) {
      if (!isLive(b)) continue;
      entries.push({ agent_id: agentId, tenant_id: b.tenant_id, entry_type: 'charge', reference_type: 'bill', reference_id: String(b.id),
        description: b.description, amount: b.amount, shows_id: 1, created_at: b.created_at });
    }
    for (const p of db.prepare('SELECT * FROM bill_payments WHERE agent_id = ? ORDER BY id').all(agentId)) {
      entries.push({ agent_id: agentId, tenant_id: p.tenant_id, entry_type: 'payment', reference_type: 'payment', reference_id: String(p.id),
        description: `Payment ${p.payment_code || `#${p.id}`}`, amount: p.amount, shows_id: 1, created_at: p.created_at });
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
