'use strict';

const { defineSeed } = require('../lib/seed');

// What the tenant portal's statement shows beside each entry: the metadata a
// payment's allocation leaves (the bills it settled), stored as JSON text. The
// live service sends some of it as an object and some as its text, and once
// a text that is no JSON at all; `metadata_as_text` marks the entries sent as text.
const SCHEMA = `
ALTER TABLE tenant_account_entries ADD COLUMN metadata TEXT;
ALTER TABLE tenant_account_entries ADD COLUMN metadata_as_text INTEGER NOT NULL DEFAULT 0;
`;

module.exports = defineSeed({
  name: 'tenant-portal',
  after: ['tenant-pages'],
  schema: SCHEMA,
  run({ db, demo }) {
    const agentId = demo.agentId;
    if (!agentId || !demo.users.tenant) return;
    const grace = db.prepare('SELECT id FROM tenants WHERE user_id = ? AND agent_id = ?').get(demo.users.tenant, agentId);
    if (!grace) return;
    const set = db.prepare('UPDATE tenant_account_entries SET metadata = ?, metadata_as_text = ? WHERE id = ?');
    const entries = db.prepare(`SELECT e.id, e.entry_type, e.reference_id, e.amount, bp.bill_id, bp.payment_method
      FROM tenant_account_entries e LEFT JOIN bill_payments bp ON e.reference_type = 'payment' AND bp.id = CAST(e.reference_id AS INTEGER)
      WHERE e.tenant_id = ? ORDER BY e.created_at, e.id`).all(grace.id);
    let payments = 0;
    for (const e of entries) {
      if (e.entry_type === 'payment') {
        const meta = { source: e.payment_method || 'cash', allocations: e.bill_id ? [{ bill_id: e.bill_id, amount: e.amount }] : [] };
        set.run(JSON.stringify(meta), payments % 2, e.id);
        payments += 1;
      } else if (e.entry_type === 'charge') {
        set.run(JSON.stringify({ source: 'billing', bill_id: Number(e.reference_id) || null }), 0, e.id);
      } else {
        set.run('{adjusted by hand', 0, e.id);
      }
    }
  },
});
