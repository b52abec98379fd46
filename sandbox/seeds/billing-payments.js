'use strict';

const { defineSeed } = require('../lib/seed');

// More payments against the partly paid bills, one in each way agencies are
// paid (the payments list colours them), so the bills hold up to four
// payments and the payments list pages at 5, 10 and 20 rows; and one of the
// demo tenant's bills fell due more than two years ago.
const METHODS = ['mpesa_manual', 'paybill', 'bank_transfer', 'mobile_money', 'cheque', 'adjustment', 'card', 'crypto_voucher'];
const LETTERS = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';

function reference(kit, method, day) {
  let tail = '';
  for (let i = 0; i < 8; i += 1) tail += LETTERS[kit.int(0, LETTERS.length - 1)];
  if (method === 'bank_transfer' || method === 'cheque') return `FT${day.slice(2, 4)}${day.slice(5, 7)}${tail.slice(0, 6)}`;
  if (method === 'adjustment') return `ADJ-${tail.slice(0, 5)}`;
  return `S${tail}K`; // M-Pesa style codes
}

module.exports = defineSeed({
  name: 'billing-payments',
  after: ['billing'],
  run({ db, insert, kit, demo, now }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const partial = db.prepare(`SELECT * FROM bills WHERE agent_id = ? AND status = 'partially_paid' ORDER BY id`).all(agentId);
    const payments = [];
    let m = 0;
    for (const b of partial) {
      for (let k = 1; k <= 3; k += 1) {
        const method = METHODS[m % METHODS.length];
        m += 1;
        const paidOn = new Date(Date.parse(`${b.due_date}T00:00:00Z`) + k * 86400000).toISOString().slice(0, 10);
        const ref = reference(kit, method, paidOn);
        payments.push({
          agent_id: agentId, bill_id: b.id, tenant_id: b.tenant_id, amount: Math.round(b.amount * 0.05 * 100) / 100,
          paid_on: paidOn > now.toISOString().slice(0, 10) ? b.due_date : paidOn, payment_method: method,
          payment_reference: ref, payment_code: ref, created_at: `${paidOn}T09:00:00.000Z`,
        });
      }
    }
    insert('bill_payments', payments);

    const grace = demo.users.tenant
      ? db.prepare('SELECT id FROM tenants WHERE user_id = ? AND agent_id = ?').get(demo.users.tenant, agentId) : null;
    const lease = grace ? db.prepare(`SELECT * FROM leases WHERE agent_id = ? AND tenant_id = ? AND status = 'active'
      ORDER BY id LIMIT 1`).get(agentId, grace.id) : null;
    if (!lease) return;
    const due = new Date(Date.UTC(now.getUTCFullYear() - 3, now.getUTCMonth(), 5));
    const day = due.toISOString().slice(0, 10);
    const stamp = `${day}T08:00:00.000Z`;
    const [id] = insert('bills', [{
      agent_id: agentId, tenant_id: lease.tenant_id, property_id: lease.property_id, unit_id: lease.unit_id,
      lease_id: lease.id, bill_code: `BILL-${due.getUTCFullYear()}-09001`, bill_type: 'service_charge',
      description: 'Service charge arrears carried over', amount: 4200, status: 'overdue', due_date: day,
      billing_period_start: day, billing_period_end: day, issue_date: day, created_at: stamp, updated_at: stamp,
    }]);
    insert('bill_items', [
      { bill_id: id, description: 'Service charge', quantity: 2, unit_price: 1800, amount: 3600 },
      { bill_id: id, description: 'Late fee', quantity: 1, unit_price: 600, amount: 600 },
    ]);
  },
});
