'use strict';

const { defineSeed } = require('../lib/seed');

// The demo agency's older rent payments, six to thirteen months back, by every
// way a tenant pays other than cash (the cash ones come with the billing
// seed and its cash box): bank deposits with the receiving account, transfers,
// paybill and M-Pesa codes, cheques, cards and adjustments, each settling a
// rent bill of its own. Several are the demo tenant's.
const METHODS = ['bank', 'paybill', 'mpesa_manual', 'bank_transfer', 'mobile_money', 'cheque', 'card', 'adjustment'];
const LETTERS = 'ABCDEFGHJKLMNPQRSTUVWXYZ0123456789';
const PER_MONTH = 3;
const FIRST_MONTH = -13;
const LAST_MONTH = -6;

function tenantPaymentCode(kit, prefix, length) {
  let s = prefix;
  for (let i = 0; i < length; i += 1) s += LETTERS[kit.int(0, LETTERS.length - 1)];
  return s;
}

function tenantPaymentReference(kit, method, day) {
  const ymd = day.replace(/-/g, '');
  if (method === 'bank' || method === 'bank_transfer') return tenantPaymentCode(kit, `FT${ymd.slice(2)}`, 5);
  if (method === 'cheque') return `CHQ${kit.int(100000, 999999)}`;
  if (method === 'card') return `CRD${ymd}${kit.int(1000, 9999)}`;
  if (method === 'adjustment') return `ADJ-${ymd}-${kit.int(10, 99)}`;
  return tenantPaymentCode(kit, 'S', 9); // M-Pesa transaction codes
}

module.exports = defineSeed({
  name: 'tenant-payments',
  after: ['billing'],
  run({ db, insert, kit, demo, now }) {
    const agentId = demo.agentId;
    if (!agentId || !db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'bill_payments'").get()) return;
    const leases = db.prepare(`SELECT l.* FROM leases l WHERE l.agent_id = ? AND l.status = 'active' ORDER BY l.id`).all(agentId);
    if (leases.length === 0) return;
    const demoTenant = demo.users.tenant
      ? db.prepare('SELECT id FROM tenants WHERE user_id = ? AND agent_id = ?').get(demo.users.tenant, agentId) : null;
    const graceLease = demoTenant ? leases.find((l) => l.tenant_id === demoTenant.id) : null;
    const account = db.prepare('SELECT id FROM bank_accounts WHERE agent_id = ? AND is_active = 1 ORDER BY id LIMIT 1').get(agentId);
    const day = (d) => d.toISOString().slice(0, 10);
    // Bill codes follow the billing seed's numbering, so a bill created later still gets a new code.
    let n = db.prepare('SELECT COUNT(*) AS n FROM bills WHERE agent_id = ?').get(agentId).n;

    const bills = [];
    const planned = [];
    let k = 0;
    for (let m = FIRST_MONTH; m <= LAST_MONTH; m += 1) {
      const start = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth() + m, 1));
      const end = new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth() + 1, 0));
      const due = day(new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth(), 5)));
      for (let i = 0; i < PER_MONTH; i += 1, k += 1) {
        const lease = i === 0 && graceLease ? graceLease : leases[(k * 5 + 3) % leases.length];
        const method = METHODS[k % METHODS.length];
        const amount = kit.int(18, 85) * 1000;
        n += 1;
        const stamp = `${day(start)}T08:00:00.000Z`;
        const month = start.toLocaleString('en-US', { month: 'long', year: 'numeric', timeZone: 'UTC' });
        bills.push({
          agent_id: agentId, tenant_id: lease.tenant_id, property_id: lease.property_id, unit_id: lease.unit_id,
          lease_id: lease.id, bill_code: `BILL-${start.getUTCFullYear()}-${String(n).padStart(5, '0')}`, bill_type: 'rent',
          description: `rent for ${month}`, amount, status: 'paid', due_date: due, billing_period_start: day(start),
          billing_period_end: day(end), issue_date: day(start), created_at: stamp, updated_at: stamp,
        });
        const paidOn = day(new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth(), 2 + ((k * 3) % 6))));
        const reference = tenantPaymentReference(kit, method, paidOn);
        planned.push({
          agent_id: agentId, tenant_id: lease.tenant_id, amount, paid_on: paidOn, payment_method: method,
          payment_reference: reference, payment_code: reference,
          bank_account_id: (method === 'bank' || method === 'bank_transfer') && account ? account.id : null,
          notes: method === 'adjustment' ? 'Rent offset against repairs the tenant paid for' : null,
          created_at: `${paidOn}T${String(9 + (k % 8)).padStart(2, '0')}:${String((k * 7) % 60).padStart(2, '0')}:00.000Z`,
        });
      }
    }
    const ids = insert('bills', bills);
    insert('bill_items', ids.map((id, i) => ({
      bill_id: id, description: bills[i].description, quantity: 1, unit_price: bills[i].amount, amount: bills[i].amount,
    })));
    insert('bill_payments', planned.map((p, i) => ({ ...p, bill_id: ids[i] })));
  },
});
