'use strict';

const { defineSeed } = require('../lib/seed');
const ledger = require('../lib/ledger');
const { KNOWN_PROPERTIES, chatPartnerRecords } = require('../lib/chat_partners');

// What the chat's contact panel shows about the tenants the staff talk to:
// two of them hold a second unit besides their flat at Kilimani Heights, in a
// catalogue property of a partner landlord, let this month with its first
// rent bill issued (every running lease has this month's rent) and its
// deposit paid and held. Applied after the other modules, so the rows they number keep their ids.

// The tenants (by their place among the direct partners) who take a second unit.
const SECOND_UNIT = [3, 11];
// Landlords settled unit by unit let none of these (their settlements stay as drawn).
const PER_UNIT = ['Hassan Omar'];

module.exports = defineSeed({
  name: 'partner-units',
  after: ['partner-holdings', 'chat', 'unit-occupancy', 'tenants', 'billing', 'deposits', 'tenant-pages', 'tenant-portal',
    'tenant-deposits', 'reports', 'settlements', 'payment-runs', 'property-files', 'support-tickets', 'system-logs'],
  run({ db, kit, demo }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const peter = demo.users.landlord ?? -1;
    // The second units: a vacant flat of a partner landlord's catalogue property, let this month.
    const tenants = chatPartnerRecords(db, 'tenants', agentId, demo.users.tenant);
    const vacant = db.prepare(`SELECT u.* FROM units u JOIN properties p ON p.id = u.property_id
      JOIN landlords l ON l.id = p.landlord_id WHERE u.agent_id = ? AND u.status = 'vacant' AND u.archived_at IS NULL
      AND p.status = 'active' AND p.property_type = 'residential' AND l.user_id IS NOT NULL AND l.user_id <> ?
      AND p.name NOT IN (${KNOWN_PROPERTIES.map(() => '?').join(', ')}) AND COALESCE(l.contact_name, '') NOT IN (${PER_UNIT.map(() => '?').join(', ')})
      ORDER BY p.id, u.id`).all(agentId, peter, ...KNOWN_PROPERTIES, ...PER_UNIT);
    const takenProperty = new Set();
    const let_ = db.prepare("UPDATE units SET status = 'occupied' WHERE id = ?");
    const counts = db.prepare('UPDATE properties SET units_occupied = units_occupied + 1 WHERE id = ?');
    const lease = db.prepare(`INSERT INTO leases (agent_id, tenant_id, property_id, unit_id, lease_code, lease_start_date,
      lease_end_date, rent_amount, deposit_amount, status, payment_due_day, rent_payment_method, deposit_payment_method,
      created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?, 'active', 1, 'paybill', 'paybill', ?, ?)`);
    const deposit = db.prepare(`INSERT INTO tenant_deposits (agent_id, tenant_id, lease_id, unit_id, amount, amount_paid,
      payment_method, reference, status, paid_at, created_at, refunded_amount, currency)
      VALUES (?, ?, ?, ?, ?, ?, 'mpesa', ?, 'held', ?, ?, 0, 'KES')`);
    const movement = db.prepare(`INSERT INTO deposit_transactions (agent_id, deposit_id, lease_id, tenant_id, transaction_type,
      amount, balance_after, reference_type, reference_id, description, created_at, imported) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)`);
    const bill = db.prepare(`INSERT INTO bills (agent_id, tenant_id, property_id, unit_id, lease_id, bill_code, bill_type,
      description, amount, status, due_date, billing_period_start, billing_period_end, issue_date, created_at, updated_at)
      VALUES (?, ?, ?, ?, ?, ?, 'rent', ?, ?, 'issued', ?, ?, ?, ?, ?, ?)`);
    const started = kit.day(-6);
    const stamp = kit.at(-60 * 24 * 6);
    const [y, m] = started.split('-').map(Number);
    const monthEnd = new Date(Date.UTC(y, m, 0)).toISOString().slice(0, 10);
    const monthName = new Date(Date.UTC(y, m - 1, 1)).toLocaleString('en-GB', { month: 'long', year: 'numeric', timeZone: 'UTC' });
    SECOND_UNIT.forEach((place, k) => {
      const tenantId = tenants[place];
      const unit = vacant.find((u) => !takenProperty.has(u.property_id));
      if (!tenantId || !unit) return;
      takenProperty.add(unit.property_id);
      let_.run(unit.id);
      counts.run(unit.property_id);
      const leaseId = Number(lease.run(agentId, tenantId, unit.property_id, unit.id,
        `LSE-${started.slice(0, 4)}-${String(901 + k).padStart(4, '0')}`, started, unit.rent_amount, unit.deposit_amount, stamp, stamp)
        .lastInsertRowid);
      const n = db.prepare('SELECT COUNT(*) AS n FROM bills WHERE agent_id = ?').get(agentId).n + 1;
      const billId = Number(bill.run(agentId, tenantId, unit.property_id, unit.id, leaseId, `BILL-${y}-${String(n).padStart(5, '0')}`,
        `rent for ${monthName}`, unit.rent_amount, kit.day(1), started, monthEnd, started, stamp, stamp).lastInsertRowid);
      ledger.postCharge(db, db.prepare('SELECT * FROM bills WHERE id = ?').get(billId), stamp);
      // The deposit, paid by M-Pesa when the keys were handed over.
      const code = `SK${kit.int(1000000, 9999999)}Q`;
      const depositId = Number(deposit.run(agentId, tenantId, leaseId, unit.id, unit.deposit_amount, unit.deposit_amount, code,
        started, stamp).lastInsertRowid);
      db.prepare("UPDATE tenant_deposits SET deposit_type = 'security', deposit_code = 'DEP-' || printf('%05d', id) WHERE id = ?")
        .run(depositId);
      const paidAt = `${started}T09:00:00.000Z`;
      movement.run(agentId, depositId, leaseId, tenantId, 'charge', unit.deposit_amount, 0, 'lease', String(leaseId),
        'Security deposit required', paidAt);
      movement.run(agentId, depositId, leaseId, tenantId, 'credit', unit.deposit_amount, unit.deposit_amount, 'payment', code,
        'Deposit paid (mpesa)', paidAt);
    });
  },
});
