'use strict';

const { defineSeed } = require('../lib/seed');

// The deposits desk: the movements of every held deposit (the requirement
// charged, the money paid in, corrections, refunds) and the tenants' refund requests in all
// four states, with their reasons and the agency's decisions. The deposits of
// the tenants seed stay as they are; a few carry a currency other than KES or
// none at all (the ledger shows KES for those).
const SCHEMA = `
CREATE TABLE deposit_transactions (
  id               INTEGER PRIMARY KEY,
  agent_id         INTEGER NOT NULL REFERENCES agencies(id),
  deposit_id       INTEGER REFERENCES tenant_deposits(id),
  lease_id         INTEGER REFERENCES leases(id),
  tenant_id        INTEGER NOT NULL REFERENCES tenants(id),
  transaction_type TEXT NOT NULL CHECK (transaction_type IN ('charge', 'credit', 'refund', 'adjustment')),
  amount           REAL NOT NULL,
  balance_after    REAL NOT NULL,
  reference_type   TEXT,
  reference_id     TEXT,
  description      TEXT,
  created_at       TEXT,
  imported         INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX deposit_transactions_by_deposit ON deposit_transactions (deposit_id, id);
ALTER TABLE deposit_refund_requests ADD COLUMN reason TEXT;
ALTER TABLE deposit_refund_requests ADD COLUMN decision_notes TEXT;
ALTER TABLE deposit_refund_requests ADD COLUMN reviewed_at TEXT;
ALTER TABLE deposit_refund_requests ADD COLUMN reviewed_by INTEGER REFERENCES users(id);
ALTER TABLE tenant_deposits ADD COLUMN currency TEXT;
`;

const REASONS = [
  'Relocating to Mombasa for work', 'Moving back home to Kisumu', 'Bought a house in Syokimau', 'Job transfer to Eldoret',
  'Moving to a bigger unit closer to school', 'Lease ended, moving out at the end of the month', 'Going abroad for studies',
  'Family relocating to Nakuru',
];
const REJECTED_NOTES = [
  'Rent arrears exceed the deposit held', 'The one-month notice was not served', 'Damage to the kitchen cabinets exceeds the deposit',
];

const round2 = (n) => Math.round(n * 100) / 100;

module.exports = defineSeed({
  name: 'deposits',
  after: ['tenant-pages'],
  schema: SCHEMA,
  run({ db, insert, kit, demo }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const reviewer = demo.users.admin || null;
    const deposits = db.prepare(`SELECT d.*, le.status AS lease_status, le.lease_end_date FROM tenant_deposits d
      JOIN leases le ON le.id = d.lease_id WHERE d.agent_id = ? ORDER BY d.id`).all(agentId);

    // KES on all but a few: two in US dollars, two without a currency.
    const currency = db.prepare('UPDATE tenant_deposits SET currency = ? WHERE id = ?');
    deposits.forEach((d, i) => currency.run(i % 97 === 13 ? 'USD' : i % 89 === 40 ? null : 'KES', d.id));

    // Ended leases were refunded less a deduction, and their requests are paid.
    const ended = deposits.filter((d) => d.lease_status !== 'active' && d.amount_paid > 0 && d.refunded_amount === 0).slice(0, 10);
    const requests = [];
    const stamp = (daysAgo, minutes = 0) => kit.at(-60 * 24 * daysAgo + minutes);
    ended.forEach((d, i) => {
      const deducted = i % 3 === 0 ? 5000 : 0;
      const refunded = Math.max(0, d.amount_paid - deducted);
      db.prepare('UPDATE tenant_deposits SET refunded_amount = ? WHERE id = ?').run(refunded, d.id);
      d.refunded_amount = refunded;
      const asked = 60 + i * 9;
      requests.push({
        agent_id: agentId, tenant_id: d.tenant_id, lease_id: d.lease_id, deposit_id: d.id, requested_amount: d.amount_paid,
        approved_amount: refunded, status: 'paid', payment_method: i % 2 ? 'bank' : 'cash', reason: REASONS[i % REASONS.length],
        decision_notes: deducted ? 'KES 5,000 deducted for repainting' : 'Unit inspected on move-out, no damage',
        reviewed_at: stamp(asked - 2), reviewed_by: reviewer, paid_at: stamp(asked - 4), created_at: stamp(asked),
      });
    });

    // Requests on active leases: pending, approved (some below what was asked) and rejected.
    const grace = db.prepare(`SELECT d.id FROM tenant_deposits d JOIN tenants t ON t.id = d.tenant_id JOIN units u ON u.id = d.unit_id
      JOIN properties p ON p.id = u.property_id
      WHERE d.agent_id = ? AND t.first_name = 'Grace' AND t.last_name = 'Achieng' AND p.name = 'Westlands Court' AND u.unit_label = 'C7'`)
      .get(agentId);
    const taken = new Set(db.prepare('SELECT deposit_id FROM deposit_refund_requests WHERE deposit_id IS NOT NULL').all()
      .map((r) => r.deposit_id));
    const open = deposits.filter((d) => d.lease_status === 'active' && d.amount_paid > 0 && d.refunded_amount === 0
      && !taken.has(d.id) && (!grace || d.id !== grace.id));
    const pick = kit.shuffle(open).slice(0, 32).sort((a, b) => a.id - b.id);
    const plan = [...Array(16).fill('pending'), ...Array(6).fill('approved'), ...Array(10).fill('rejected')];
    if (grace) {
      const g = deposits.find((d) => d.id === grace.id);
      pick.unshift(g);
      plan.unshift('pending');
    }
    pick.forEach((d, i) => {
      const status = plan[i];
      const asked = 2 + (i * 37) % 50;
      const requested = d.amount_paid;
      const row = {
        agent_id: agentId, tenant_id: d.tenant_id, lease_id: d.lease_id, deposit_id: d.id, requested_amount: requested,
        approved_amount: null, status, reason: REASONS[(i + 3) % REASONS.length], decision_notes: null,
        reviewed_at: null, reviewed_by: null, created_at: stamp(asked, i),
      };
      if (status === 'approved') {
        const repaint = i % 2 === 0;
        row.approved_amount = repaint ? round2(Math.max(1, requested - 3500)) : requested;
        row.decision_notes = repaint ? 'KES 3,500 deducted for repainting' : 'Approved in full after the inspection';
      } else if (status === 'rejected') {
        row.decision_notes = REJECTED_NOTES[i % REJECTED_NOTES.length];
      }
      if (status !== 'pending') {
        row.reviewed_at = stamp(asked - 1, i);
        row.reviewed_by = reviewer;
      }
      requests.push(row);
    });
    insert('deposit_refund_requests', requests);
    // The tenant pages seed's two approved requests carry reasons and notes too.
    db.prepare(`UPDATE deposit_refund_requests SET reason = ?, decision_notes = ?, reviewed_at = created_at, reviewed_by = ?
      WHERE agent_id = ? AND reason IS NULL AND status = 'approved'`)
      .run('Relocating to Mombasa for work', 'KES deducted for repainting and a broken window', reviewer, agentId);

    // Every deposit's movements, agreeing with its figures: the requirement
    // charged, the money paid in, and what was refunded.
    const rows = [];
    const refundOf = new Map(db.prepare("SELECT deposit_id, id, paid_at FROM deposit_refund_requests WHERE status = 'paid'")
      .all().map((r) => [r.deposit_id, r]));
    for (const d of db.prepare('SELECT * FROM tenant_deposits WHERE agent_id = ? ORDER BY id').all(agentId)) {
      const base = { agent_id: agentId, deposit_id: d.id, lease_id: d.lease_id, tenant_id: d.tenant_id };
      const paidAt = d.paid_at ? `${d.paid_at.slice(0, 10)}T09:00:00.000Z` : d.created_at;
      rows.push({ ...base, transaction_type: 'charge', amount: d.amount, balance_after: 0, reference_type: 'lease',
        reference_id: String(d.lease_id), description: 'Security deposit required', created_at: paidAt });
      // Some receipts were keyed 500 short and corrected by an adjustment the same day.
      const shortKeyed = d.amount_paid > 1000 && d.id % 9 === 4;
      if (d.amount_paid > 0) {
        const credited = shortKeyed ? d.amount_paid - 500 : d.amount_paid;
        rows.push({ ...base, transaction_type: 'credit', amount: credited, balance_after: credited,
          reference_type: 'payment', reference_id: d.reference, description: `Deposit paid (${d.payment_method || 'cash'})`,
          created_at: paidAt });
      }
      if (shortKeyed) {
        rows.push({ ...base, transaction_type: 'adjustment', amount: 500, balance_after: d.amount_paid, reference_type: 'correction',
          reference_id: d.reference, description: 'Receipt keyed short, corrected', created_at: paidAt.replace('T09:', 'T15:') });
      }
      if (d.refunded_amount > 0) {
        const request = refundOf.get(d.id);
        // A refund booked by hand before the desk kept times has none.
        rows.push({ ...base, transaction_type: 'refund', amount: d.refunded_amount, balance_after: round2(d.amount_paid - d.refunded_amount),
          reference_type: request ? 'deposit_refund' : 'manual', reference_id: request ? String(request.id) : null,
          description: request ? `Deposit refund - refund request #${request.id}` : 'Deposit refund', created_at: request ? request.paid_at : null });
      }
    }
    // Movements carried over from the old desk answer their amounts as text.
    rows.forEach((row, i) => { row.imported = i % 23 === 5 ? 1 : 0; });
    insert('deposit_transactions', rows);
  },
});
