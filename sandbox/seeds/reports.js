'use strict';

const { defineSeed } = require('../lib/seed');
const { recordPayment, postCharge, settledStatus } = require('../lib/ledger');
const { rebuildBalances } = require('../lib/tenant_ledger');
const { restateBankLedger } = require('../lib/bank_ledger');
const { nairobiDay, addDays } = require('../lib/clock');

// What the reports read beyond the other pages: bank payments on today and earlier
// in the current month, so the month-to-date overview is never empty; a year
// of the demo tenant's water bills paid by M-Pesa and a late fee; a tenant without an e-mail address.
module.exports = defineSeed({
  name: 'reports',
  after: ['tenant-pages', 'maintenance', 'cash-ledger'],
  run({ db, kit, demo, now }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const today = nairobiDay(now);
    const monthStart = `${today.slice(0, 8)}01`;
    const grace = demo.users.tenant
      ? db.prepare('SELECT * FROM tenants WHERE user_id = ? AND agent_id = ?').get(demo.users.tenant, agentId) : null;

    // Bank payments against open bills into the collections account, today and (past the 1st) earlier this month.
    const open = db.prepare(`SELECT b.*, COALESCE((SELECT SUM(amount) FROM bill_payments WHERE bill_id = b.id), 0) AS total_paid
      FROM bills b WHERE b.agent_id = ? AND b.archived_at IS NULL AND b.status IN ('issued', 'overdue', 'partially_paid')
        AND b.tenant_id IS NOT ? ORDER BY b.due_date DESC, b.id LIMIT 4`).all(agentId, grace ? grace.id : null);
    const days = [today, today, monthStart < today ? addDays(today, -1) : today, monthStart];
    open.forEach((bill, i) => {
      const owed = Math.max(0, Math.round((bill.amount - bill.total_paid) * 100) / 100);
      if (owed <= 0) return;
      const amount = i % 2 ? owed : Math.round(owed / 2);
      // Dated by the seed's clock: today's a few minutes before now, earlier days in their morning.
      const at = days[i] === today ? new Date(now.getTime() - (i + 1) * 60000).toISOString() : `${days[i]}T06:00:00.000Z`;
      const account = db.prepare('SELECT * FROM bank_accounts WHERE agent_id = ? AND is_active = 1 ORDER BY id LIMIT 1').get(agentId);
      recordPayment(db, {
        agentId, tenantId: bill.tenant_id, bill, amount, paidOn: days[i], method: account ? 'bank' : 'paybill', at, account,
        reference: `FT${kit.int(10, 99)}${kit.int(100000, 999999)}`,
      });
      if (account) restateBankLedger(db, account.id);
    });

    if (grace) {
      const entries = [];
      const at = (day, hour) => `${day}T${String(hour).padStart(2, '0')}:15:00.000Z`;
      // Six months of water readings, each a water bill paid by M-Pesa a few days later; a month the book
      // already bills water for is not billed again.
      const lease = db.prepare("SELECT * FROM leases WHERE tenant_id = ? AND status = 'active' ORDER BY id LIMIT 1").get(grace.id);
      const channel = db.prepare('SELECT bank_account_id FROM payment_channels WHERE agent_id = ? AND is_active = 1 ORDER BY id LIMIT 1').get(agentId);
      const paybill = channel ? db.prepare('SELECT * FROM bank_accounts WHERE id = ?').get(channel.bank_account_id) : null;
      let n = db.prepare('SELECT bill_code FROM bills WHERE agent_id = ?').all(agentId)
        .reduce((m, b) => Math.max(m, Number.parseInt(String(b.bill_code).slice(10), 10) || 0), 0);
      const billedWater = db.prepare(`SELECT 1 FROM bills WHERE tenant_id = ? AND bill_type = 'water'
        AND status NOT IN ('voided', 'cancelled') AND substr(COALESCE(billing_period_start, due_date), 1, 7) = ?`);
      for (let m = 1; m <= 6 && lease; m += 1) {
        const first = kit.monthStart(-m);
        const day = first.replace(/-01$/, '-20');
        const litres = kit.int(6, 14) * 1000;
        const charge = Math.round((litres / 1000) * 150);
        const code = `Q${String.fromCharCode(65 + kit.int(0, 25))}${kit.int(10, 99)}${kit.int(100000, 999999)}`;
        if (billedWater.get(grace.id, first.slice(0, 7))) continue;
        n += 1;
        const stamp = at(day, 6);
        const bill = {
          agent_id: agentId, tenant_id: grace.id, property_id: lease.property_id, unit_id: lease.unit_id, lease_id: lease.id,
          bill_code: `BILL-${day.slice(0, 4)}-${String(n).padStart(5, '0')}`, bill_type: 'water',
          description: `Water: ${litres} litres at KES 150 per 1,000`, amount: charge, status: 'issued',
          due_date: addDays(day, 10), billing_period_start: first, billing_period_end: addDays(kit.monthStart(-m + 1), -1),
          issue_date: day, created_at: stamp, updated_at: stamp,
        };
        const id = Number(db.prepare(`INSERT INTO bills (agent_id, tenant_id, property_id, unit_id, lease_id, bill_code, bill_type,
          description, amount, status, due_date, billing_period_start, billing_period_end, issue_date, created_at, updated_at)
          VALUES (@agent_id, @tenant_id, @property_id, @unit_id, @lease_id, @bill_code, @bill_type, @description, @amount, @status,
          @due_date, @billing_period_start, @billing_period_end, @issue_date, @created_at, @updated_at)`).run(bill).lastInsertRowid);
        db.prepare('INSERT INTO bill_items (bill_id, description, quantity, unit_price, amount) VALUES (?, ?, 1, ?, ?)')
          .run(id, bill.description, charge, charge);
        const row = { ...bill, id, total_paid: 0 };
        postCharge(db, row, stamp);
        if (m > 1) {
          recordPayment(db, { agentId, tenantId: grace.id, bill: row, amount: charge, paidOn: addDays(day, 3), method: 'paybill',
            reference: code, account: paybill, at: at(addDays(day, 3), 9) });
          if (paybill) restateBankLedger(db, paybill.id);
        } else {
          db.prepare('UPDATE bills SET status = ? WHERE id = ?').run(settledStatus(row, 0, today), id);
        }
      }
      // A late fee on the oldest rent paid after its due day.
      const late = db.prepare(`SELECT * FROM bills WHERE tenant_id = ? AND bill_type = 'rent' ORDER BY due_date LIMIT 1`).get(grace.id);
      if (late && late.due_date) {
        entries.push({ agent_id: agentId, tenant_id: grace.id, entry_type: 'late_fee', reference_type: 'bill',
          reference_id: String(late.id), description: `Late payment fee on ${late.bill_code}`, amount: 500, shows_id: 1,
          created_at: at(addDays(late.due_date, 5), 7) });
      }
      const insert = db.prepare(`INSERT INTO tenant_account_entries (agent_id, tenant_id, entry_type, reference_type, reference_id,
        description, amount, shows_id, created_at) VALUES (@agent_id, @tenant_id, @entry_type, @reference_type, @reference_id,
        @description, @amount, @shows_id, @created_at)`);
      for (const e of entries) insert.run(e);
      rebuildBalances(db, grace.id);
    }

    // One tenant with no e-mail address: a prospect without an account of their own, the oldest (not where the
    // register, newest first, opens).
    const quiet = db.prepare(`SELECT id FROM tenants WHERE agent_id = ? AND user_id IS NULL AND status = 'prospect'
      ORDER BY id LIMIT 1`).get(agentId);
    if (quiet) db.prepare('UPDATE tenants SET email = NULL WHERE id = ?').run(quiet.id);
  },
});
