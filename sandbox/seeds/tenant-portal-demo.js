'use strict';

const { defineSeed } = require('../lib/seed');
const { recordPayment, postCharge, round2 } = require('../lib/ledger');
const { rebuildBalances } = require('../lib/tenant_ledger');
const { restateBankLedger } = require('../lib/bank_ledger');
const { nairobiDay, addDays } = require('../lib/clock');

// The demo tenant's portal beyond the agency's book: the Kilimani Heights A4
// lease she left before moving to Westlands Court C7 (its last rent cleared
// late, so every payment stays within the book's fourteen months), the odd bills of C7 in
// every status (a meter replacement, tank cleaning, garbage collection, a cancelled
// service charge), M-Pesa and bank payments beside her cash ones, statement
// entries of every kind with their metadata (credit, refund, a second late
// fee, an adjustment), exactly three bills falling due in the next 30 days
// (the first rent of the shop she takes later makes a fourth),
// and four open maintenance requests at C7. The agent's pages of her tenant
// record read the same rows. Applied after the seeds whose figures count the
// book, so theirs stay as they were.

const MPESA_CODE = 'SGK4H7Q2LM';
const BANK_CODE = 'FT25071XK9Q2';
const A4_RENT = 62000;
const UPCOMING = 3;

const MONTH_NAMES = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];
const monthName = (day) => `${MONTH_NAMES[Number(day.slice(5, 7)) - 1]} ${day.slice(0, 4)}`;
const monthsBefore = (day, n) => {
  const d = new Date(`${day.slice(0, 7)}-01T00:00:00Z`);
  return new Date(Date.UTC(d.getUTCFullYear(), d.getUTCMonth() - n, 1)).toISOString().slice(0, 10);
};
const lastOfMonth = (first) => {
  const d = new Date(`${first}T00:00:00Z`);
  return new Date(Date.UTC(d.getUTCFullYear(), d.getUTCMonth() + 1, 0)).toISOString().slice(0, 10);
};
const stamp = (day, hour, minute = 0) => `${day}T${String(hour).padStart(2, '0')}:${String(minute).padStart(2, '0')}:00.000Z`;

module.exports = defineSeed({
  name: 'tenant-portal-demo',
  after: ['tenant-portal', 'tenant-deposits', 'reports', 'maintenance', 'cash-ledger', 'settlements', 'payment-runs',
    'agent-commissions', 'expenses', 'financial-overview', 'bank-reconciliations'],
  run({ db, insert, kit, demo, now }) {
    const agentId = demo.agentId;
    if (!agentId || !demo.users.tenant) return;
    const grace = db.prepare('SELECT * FROM tenants WHERE user_id = ? AND agent_id = ?').get(demo.users.tenant, agentId);
    if (!grace) return;
    const c7 = db.prepare("SELECT * FROM leases WHERE tenant_id = ? AND status = 'active' ORDER BY id LIMIT 1").get(grace.id);
    const a4 = db.prepare(`SELECT u.id, u.property_id, p.landlord_id FROM units u JOIN properties p ON p.id = u.property_id
      WHERE p.agent_id = ? AND p.name = 'Kilimani Heights' AND u.unit_label = 'A4'`).get(agentId);
    if (!c7 || !a4) return;
    const today = nairobiDay(now);
    const accounts = db.prepare('SELECT * FROM bank_accounts WHERE agent_id = ? AND is_active = 1 ORDER BY id').all(agentId);
    const channel = db.prepare('SELECT bank_account_id FROM payment_channels WHERE agent_id = ? AND is_active = 1 ORDER BY id LIMIT 1').get(agentId);
    const collections = accounts[0] || null;
    const paybill = (channel && accounts.find((a) => a.id === channel.bank_account_id)) || collections;
    const touched = new Set();

    // Bill codes go on from the book's highest number.
    let n = db.prepare('SELECT bill_code FROM bills WHERE agent_id = ?').all(agentId)
      .reduce((m, b) => Math.max(m, Number.parseInt(String(b.bill_code).slice(10), 10) || 0), 0);
    const addBill = (lease, unitId, propertyId, { type, description, amount, due, issue, periodStart, periodEnd, status = 'issued' }) => {
      n += 1;
      const at = stamp(issue, 5, 30);
      const bill = {
        agent_id: agentId, tenant_id: grace.id, property_id: propertyId, unit_id: unitId, lease_id: lease,
        bill_code: `BILL-${issue.slice(0, 4)}-${String(n).padStart(5, '0')}`, bill_type: type, description, amount: round2(amount),
        status, due_date: due, billing_period_start: periodStart, billing_period_end: periodEnd, issue_date: issue,
        created_at: at, updated_at: at,
      };
      const [id] = insert('bills', [bill]);
      insert('bill_items', [{ bill_id: id, description, quantity: 1, unit_price: bill.amount, amount: bill.amount }]);
      const row = { ...bill, id, total_paid: 0 };
      postCharge(db, row, at);
      return row;
    };
    const pay = (bill, { amount, day, hour, method, reference, notes = null }) => {
      const account = method === 'bank' ? collections : method === 'paybill' ? paybill : null;
      const paid = bill ? db.prepare('SELECT COALESCE(SUM(amount), 0) AS s FROM bill_payments WHERE bill_id = ?').get(bill.id).s : 0;
      const result = recordPayment(db, {
        agentId, tenantId: grace.id, bill: bill ? { ...bill, total_paid: paid } : null, amount, paidOn: day, method, reference,
        account, notes, at: stamp(day, hour, 12),
      });
      if (account) touched.add(account.id);
      return result;
    };

    // The earlier lease: Kilimani Heights A4, ended the day before its present tenant moved in.
    const nextStart = db.prepare('SELECT MIN(lease_start_date) AS d FROM leases WHERE unit_id = ? AND tenant_id <> ?').get(a4.id, grace.id).d
      || monthsBefore(c7.lease_start_date, 0);
    const a4End = addDays(nextStart.slice(0, 7) + '-01', -1);
    const a4Start = monthsBefore(a4End, 17);
    const [a4Lease] = insert('leases', [{
      agent_id: agentId, tenant_id: grace.id, property_id: a4.property_id, unit_id: a4.id, lease_code: `LSE-${a4Start.slice(0, 4)}-0118`,
      lease_start_date: a4Start, lease_end_date: a4End, rent_amount: A4_RENT, deposit_amount: A4_RENT, status: 'terminated',
      billing_frequency: 'monthly', payment_due_day: 5, rent_payment_method: 'bank', deposit_payment_method: 'bank',
      terminated_at: stamp(a4End, 9), created_at: stamp(a4Start, 7), updated_at: stamp(a4End, 9),
    }]);
    // Its last month's rent, left owing at the move and cleared by bank transfer a few months later.
    const lastA4 = monthsBefore(a4End, 0);
    const a4Rent = addBill(a4Lease, a4.id, a4.property_id, {
      type: 'rent', description: `rent for ${monthName(lastA4)}`, amount: A4_RENT, due: `${lastA4.slice(0, 7)}-05`,
      issue: lastA4, periodStart: lastA4, periodEnd: lastOfMonth(lastA4),
    });
    pay(a4Rent, { amount: A4_RENT, day: addDays(kit.monthStart(-13), 3), hour: 8, method: 'bank', reference: BANK_CODE,
      notes: 'Arrears of Kilimani Heights A4, cleared after the move' });

    // C7's odd bills, one of each status the chips know.
    const unit = c7.unit_id;
    const prop = c7.property_id;
    const thisMonth = monthsBefore(today, 0);
    const lastMonth = monthsBefore(today, 1);
    const twoBack = monthsBefore(today, 2);
    const garbage = (first, status) => ({
      type: 'garbage_collection', description: `garbage collection for ${monthName(first)}`, amount: 500, due: addDays(lastOfMonth(first), 0),
      issue: first, periodStart: first, periodEnd: lastOfMonth(first), status,
    });
    const garbagePaid = addBill(c7.id, unit, prop, garbage(twoBack));
    pay(garbagePaid, { amount: 500, day: addDays(twoBack, 9), hour: 10, method: 'paybill', reference: MPESA_CODE });
    const garbagePart = addBill(c7.id, unit, prop, garbage(lastMonth));
    pay(garbagePart, { amount: 200, day: addDays(lastMonth, 12), hour: 11, method: 'paybill', reference: `SGL${kit.int(1000000, 9999999)}` });
    // A meter replacement, priced high and left unpaid past its due day (the month's water is billed already).
    const waterHigh = addBill(c7.id, unit, prop, {
      type: 'custom', description: `water meter replacement (${monthName(lastMonth)})`, amount: 2300,
      due: addDays(today, -6), issue: addDays(today, -20), periodStart: lastMonth, periodEnd: lastOfMonth(lastMonth), status: 'overdue',
    });
    // A service charge raised twice, the copy cancelled.
    addBill(c7.id, unit, prop, {
      type: 'service_charge', description: `service charge for ${monthName(lastMonth)} (duplicate)`, amount: 3250,
      due: addDays(lastOfMonth(lastMonth), 0), issue: lastMonth, periodStart: lastMonth, periodEnd: lastOfMonth(lastMonth), status: 'cancelled',
    });
    // Bills falling due in the next 30 days, three in all with those the book holds already; the rest fall due later.
    const upcoming = () => db.prepare(`SELECT COUNT(*) AS n FROM bills WHERE tenant_id = ? AND archived_at IS NULL
      AND status NOT IN ('paid', 'cancelled') AND due_date >= ? AND due_date <= ?`).get(grace.id, today, addDays(today, 30)).n;
    const soon = [
      garbage(thisMonth, 'issued'),
      { type: 'custom', description: `water tank cleaning for ${monthName(thisMonth)}`, amount: 450, status: 'pending',
        issue: addDays(today, -1), periodStart: thisMonth, periodEnd: lastOfMonth(thisMonth) },
      { type: 'service_charge', description: `service charge for ${monthName(thisMonth)} (lift repair levy)`, amount: 1500,
        issue: addDays(today, -2), periodStart: thisMonth, periodEnd: lastOfMonth(thisMonth) },
    ];
    soon.forEach((b, i) => {
      const due = upcoming() < UPCOMING ? addDays(today, 9 + i * 7) : addDays(today, 35 + i * 7);
      addBill(c7.id, unit, prop, { ...b, due });
    });

    // An M-Pesa payment on account, part of it refunded, the rest kept as credit.
    const onAccountDay = addDays(today, -25);
    const onAccount = pay(null, { amount: 3000, day: onAccountDay, hour: 13, method: 'paybill', reference: `SGM${kit.int(1000000, 9999999)}`,
      notes: 'Paid to the wrong account number; part refunded' });
    db.prepare('UPDATE tenant_credits SET amount = ? WHERE payment_id = ?').run(1800, onAccount.id);

    // Statement entries beyond bills and payments, each with the metadata the portal shows.
    const entries = [
      { entry_type: 'refund', reference_type: 'payment', reference_id: String(onAccount.id), amount: -1200,
        description: `Refund of overpayment to M-Pesa 254722334455`, created_at: stamp(addDays(onAccountDay, 2), 12),
        metadata: { source: 'mpesa', payment_id: onAccount.id, refunded_to: '254722334455', reason: 'overpayment' } },
      { entry_type: 'credit', reference_type: 'bill', reference_id: String(waterHigh.id), amount: 450,
        description: 'Credit note: meter replacement overcharged', created_at: stamp(addDays(today, -4), 9, 40),
        metadata: { source: 'credit_note', bill_id: waterHigh.id, credit_note: 'CRN-0042-01', approved_by: 'Amina Wanjiru' } },
      { entry_type: 'late_fee', reference_type: 'bill', reference_id: String(waterHigh.id), amount: 250,
        description: `Late payment fee on ${waterHigh.bill_code}`, created_at: stamp(addDays(today, -3), 7, 15),
        metadata: { source: 'billing', bill_id: waterHigh.id, rule: 'flat_after_due_date' } },
      { entry_type: 'adjustment', reference_type: 'lease', reference_id: String(a4Lease), amount: -1500,
        description: 'Kilimani Heights A4 move-out: repainting', created_at: stamp(addDays(a4End, 6), 10),
        metadata: { source: 'move_out_inspection', lease_id: a4Lease, items: ['repainting'] } },
    ];
    insert('tenant_account_entries', entries.map((e) => ({
      agent_id: agentId, tenant_id: grace.id, shows_id: 1, ...e, metadata: JSON.stringify(e.metadata), metadata_as_text: 0,
    })));

    // Metadata for the new bills' charges and payments, and for the water readings and late fee of the reports seed.
    const bare = db.prepare(`SELECT e.id, e.entry_type, e.reference_type, e.reference_id, e.amount, bp.bill_id, bp.payment_method
      FROM tenant_account_entries e LEFT JOIN bill_payments bp ON e.reference_type = 'payment' AND bp.id = CAST(e.reference_id AS INTEGER)
      WHERE e.tenant_id = ? AND (e.metadata IS NULL OR (e.entry_type IN ('water_bill', 'late_fee') AND e.metadata = '{adjusted by hand'))
      ORDER BY e.created_at, e.id`).all(grace.id);
    const setMeta = db.prepare('UPDATE tenant_account_entries SET metadata = ? WHERE id = ?');
    for (const e of bare) {
      let meta;
      if (e.entry_type === 'payment') meta = { source: e.payment_method || e.reference_type, allocations: e.bill_id ? [{ bill_id: e.bill_id, amount: e.amount }] : [] };
      else if (e.entry_type === 'charge' || e.entry_type === 'late_fee') meta = { source: 'billing', bill_id: Number(e.reference_id) || null };
      else if (e.entry_type === 'water_bill') meta = { source: 'water_reading', reading: e.reference_id };
      else continue;
      setMeta.run(JSON.stringify(meta), e.id);
    }
    rebuildBalances(db, grace.id);
    for (const id of touched) restateBankLedger(db, id);

    // Four open requests at C7, one of them under way.
    const admin = demo.users.admin || null;
    const requests = [
      ['Kitchen sink draining slowly', 'The kitchen sink takes a long time to drain and smells in the evening.', 'medium', 'in_progress', 60 * 24 * 6],
      ['Bedroom window latch broken', 'The latch of the main bedroom window does not close.', 'low', 'pending', 60 * 24 * 3],
      ['Water heater tripping the breaker', 'The water heater trips the breaker each morning.', 'high', 'pending', 60 * 20],
      ['Balcony door lock stiff', 'The balcony door lock is hard to turn.', 'low', 'pending', 60 * 5],
    ];
    const hours = { low: 168, medium: 72, high: 24, urgent: 4 };
    const ids = insert('maintenance_requests', requests.map(([title, description, priority, status, ago]) => {
      const at = kit.at(-ago);
      return {
        agent_id: agentId, property_id: prop, unit_id: unit, tenant_id: grace.id,
        landlord_id: db.prepare('SELECT landlord_id FROM properties WHERE id = ?').get(prop).landlord_id,
        requested_by: 'tenant', request_source: 'tenant_portal', title, description, priority, status, requested_at: at,
        scheduled_at: status === 'in_progress' ? kit.at(-ago + 60 * 18) : null, sla_hours: hours[priority],
        sla_due_at: new Date(Date.parse(at) + hours[priority] * 3600_000).toISOString(),
        sla_status: Date.parse(at) + hours[priority] * 3600_000 < now.getTime() ? 'breached' : 'on_track',
        created_at: at, updated_at: at,
      };
    }));
    insert('maintenance_updates', ids.flatMap((id, i) => [
      { request_id: id, update_type: 'created', message: 'Request raised from the tenant portal', created_by: demo.users.tenant,
        created_by_name: 'Grace Achieng', created_at: kit.at(-requests[i][4]) },
      ...(requests[i][3] === 'in_progress' ? [{ request_id: id, update_type: 'status_change', message: 'Plumber booked for a visit',
        old_value: 'pending', new_value: 'in_progress', created_by: admin, created_by_name: 'Amina Wanjiru',
        created_at: kit.at(-requests[i][4] + 60 * 18) }] : []),
    ]));
  },
});
