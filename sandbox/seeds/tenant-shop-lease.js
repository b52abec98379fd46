'use strict';

const { defineSeed } = require('../lib/seed');
const { postCharge } = require('../lib/ledger');

// The demo tenant's second place: a shop she took this month in Ruaka
// Apartments 4, a partner landlord's mixed-use property, beside her flat at
// Westlands Court C7, so her portal names two properties wherever it lets her
// choose one. Its first rent is issued and falls due a week after the keys were
// handed over; the deposit was paid by M-Pesa then and is held. Applied after
// every seed that picks vacant units (the listings' photos, the partners'
// second flats), so none of them takes this shop, and after the seeds of her
// portal, so the rows they number keep their ids.

const PROPERTY = 'Ruaka Apartments 4';

module.exports = defineSeed({
  name: 'tenant-shop-lease',
  after: ['tenant-portal-demo', 'tenant-maintenance', 'tenant-deposits', 'partner-units', 'guest-listings', 'kamau-portfolio',
    'property-files', 'settlements', 'payment-runs'],
  run({ db, insert, kit, demo }) {
    const agentId = demo.agentId;
    if (!agentId || !demo.users.tenant) return;
    const grace = db.prepare('SELECT * FROM tenants WHERE user_id = ? AND agent_id = ?').get(demo.users.tenant, agentId);
    const shop = db.prepare(`SELECT u.* FROM units u JOIN properties p ON p.id = u.property_id
      WHERE p.agent_id = ? AND p.name = ? AND u.unit_type = 'shop' AND u.status = 'vacant' AND u.archived_at IS NULL
      ORDER BY u.id LIMIT 1`).get(agentId, PROPERTY);
    if (!grace || !shop || shop.rent_amount === null) return;

    // Taken a few days ago, this month; the first rent falls due a week later.
    const started = [kit.day(-4), kit.monthStart(0)].sort()[1];
    const due = new Date(Date.parse(`${started}T00:00:00Z`) + 7 * 86400000).toISOString().slice(0, 10);
    const stamp = `${started}T07:30:00.000Z`;
    const [y, m] = started.split('-').map(Number);
    const monthEnd = new Date(Date.UTC(y, m, 0)).toISOString().slice(0, 10);
    const monthName = new Date(Date.UTC(y, m - 1, 1)).toLocaleString('en-GB', { month: 'long', year: 'numeric', timeZone: 'UTC' });

    db.prepare("UPDATE units SET status = 'occupied', updated_at = ? WHERE id = ?").run(stamp, shop.id);
    db.prepare('UPDATE properties SET units_occupied = units_occupied + 1 WHERE id = ?').run(shop.property_id);
    // Lease codes go on from the year's highest number.
    const top = db.prepare('SELECT lease_code FROM leases WHERE lease_code LIKE ?').all(`LSE-${y}-%`)
      .reduce((n, l) => Math.max(n, Number.parseInt(l.lease_code.slice(9), 10) || 0), 0);
    const [leaseId] = insert('leases', [{
      agent_id: agentId, tenant_id: grace.id, property_id: shop.property_id, unit_id: shop.id,
      lease_code: `LSE-${y}-${String(top + 1).padStart(4, '0')}`, lease_start_date: started, lease_end_date: null,
      rent_amount: shop.rent_amount, deposit_amount: shop.deposit_amount, status: 'active', billing_frequency: 'monthly',
      payment_due_day: 5, rent_payment_method: 'paybill', deposit_payment_method: 'paybill', created_at: stamp, updated_at: stamp,
    }]);

    // This month's rent, its code after the book's highest.
    const n = db.prepare('SELECT bill_code FROM bills WHERE agent_id = ?').all(agentId)
      .reduce((max, b) => Math.max(max, Number.parseInt(String(b.bill_code).slice(10), 10) || 0), 0) + 1;
    const description = `rent for ${monthName}`;
    const bill = {
      agent_id: agentId, tenant_id: grace.id, property_id: shop.property_id, unit_id: shop.id, lease_id: leaseId,
      bill_code: `BILL-${y}-${String(n).padStart(5, '0')}`, bill_type: 'rent', description, amount: shop.rent_amount,
      status: 'issued', due_date: due, billing_period_start: started, billing_period_end: monthEnd, issue_date: started,
      created_at: stamp, updated_at: stamp,
    };
    const [billId] = insert('bills', [bill]);
    insert('bill_items', [{ bill_id: billId, description, quantity: 1, unit_price: bill.amount, amount: bill.amount }]);
    const entry = postCharge(db, { ...bill, id: billId }, stamp);
    if (entry) {
      db.prepare('UPDATE tenant_account_entries SET metadata = ? WHERE id = ?')
        .run(JSON.stringify({ source: 'billing', bill_id: billId }), entry);
    }

    // The security deposit, paid by M-Pesa when the keys were handed over.
    const code = `SK${kit.int(1000000, 9999999)}R`;
    const [depositId] = insert('tenant_deposits', [{
      agent_id: agentId, tenant_id: grace.id, lease_id: leaseId, unit_id: shop.id, amount: shop.deposit_amount,
      amount_paid: shop.deposit_amount, payment_method: 'mpesa', reference: code, status: 'held', paid_at: started,
      created_at: stamp, refunded_amount: 0, currency: 'KES', deposit_type: 'security',
    }]);
    db.prepare("UPDATE tenant_deposits SET deposit_code = 'DEP-' || printf('%05d', id) WHERE id = ?").run(depositId);
    const paidAt = `${started}T09:00:00.000Z`;
    insert('deposit_transactions', [
      { agent_id: agentId, deposit_id: depositId, lease_id: leaseId, tenant_id: grace.id, transaction_type: 'charge',
        amount: shop.deposit_amount, balance_after: 0, reference_type: 'lease', reference_id: String(leaseId),
        description: 'Security deposit required', created_at: paidAt, imported: 0 },
      { agent_id: agentId, deposit_id: depositId, lease_id: leaseId, tenant_id: grace.id, transaction_type: 'credit',
        amount: shop.deposit_amount, balance_after: shop.deposit_amount, reference_type: 'payment', reference_id: code,
        description: 'Deposit paid (mpesa)', created_at: paidAt, imported: 0 },
    ]);
  },
});
