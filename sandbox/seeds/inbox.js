'use strict';

const { defineSeed } = require('../lib/seed');

// Enough inbox rows to page through: the primary administrator ends with 48
// (30 unread, every kind the staff preferences name, three replies on her own
// help-desk tickets) and every other demo account with 12. The core seed's
// rows stay the newest.
const STAFF_KINDS = [
  ['tenant_created', 'New tenant registered', 'Tenant Mercy Wambui was added to Westlands Court.'],
  ['unit_allocated', 'Unit allocated', 'Unit B4 at Kilimani Heights was allocated to Kevin Otieno.'],
  ['tenant_relocated', 'Tenant relocated', 'Juma Hassan moved from Ruaka Gardens C2 to C7.'],
  ['landlord_created', 'New landlord onboarded', 'Ziwa Properties was added as a landlord.'],
  ['settlement_approved', 'Settlement approved', 'The settlement for Njeri Properties was approved.'],
  ['settlement_ready', 'Payout ready', 'Settlements for 6 landlords are ready for payout.'],
  ['property_created', 'Property registered', 'Nyali Breeze Apartments was registered with 24 units.'],
  ['unit_created', 'Units added', '4 units were added to Kisumu Lakeview.'],
  ['maintenance_request_created', 'New maintenance request', 'A blocked drain was reported at Westlands Court unit A3.'],
  ['maintenance_status_changed', 'Maintenance in progress', 'The lift repair at Kilimani Heights is in progress.'],
  ['vendor_alert', 'Vendor alert', 'Maji Plumbers has not confirmed today\'s visit.'],
  ['sla_breach', 'SLA breached', 'The water heater request at Ruaka Gardens passed its 48-hour limit.'],
  ['tenant_payment_received', 'Payment received', 'KSh 42,000 rent received for Westlands Court unit B1.'],
  ['payment_fully_paid', 'Bill fully paid', 'The March bill of Grace Achieng is fully paid.'],
  ['reconciliation_alert', 'Payment to reconcile', 'An M-Pesa payment of KSh 18,500 matches no bill.'],
  ['billing_run_completed', 'Billing run finished', 'Monthly bills were generated for 214 units.'],
  ['arrears_summary', 'Arrears summary', '17 tenants are in arrears this month.'],
  ['penalty_applied', 'Late penalties applied', 'Late payment penalties were added to 9 bills.'],
  ['invoice_issue', 'Invoice problem', 'Two invoices for Likoni Plaza could not be sent.'],
  ['support_ticket_created', 'New support ticket', 'A tenant opened a ticket about a broken door lock.'],
  ['staff_assignment', 'Ticket assigned', 'A tenant support ticket was assigned to Brian Otieno.'],
  ['support_ticket_resolved', 'Ticket resolved', 'The ticket about noisy neighbours was resolved.'],
  ['system_broadcast', 'Broadcast sent', 'Your broadcast reached 16 tenants of Westlands Court.'],
  ['staff_update', 'Staff update', 'Faith Njeri joined the Operations team.'],
  ['chat_message', 'New chat message', 'Peter Kamau sent you a message.'],
  ['operational_alert', 'Operational alert', 'The bank feed for Makao Homes Collections is delayed.'],
];
const OTHER_KINDS = {
  landlord: [
    ['settlement_available', 'Settlement available', 'Your settlement for last month is ready for payout.'],
    ['maintenance_update', 'Maintenance update', 'The roof repair at your property is complete.'],
    ['property_update', 'Property update', 'Occupancy at your property rose to 92 %.'],
    ['support_message', 'Support reply', 'The agency replied to your settlement question.'],
  ],
  tenant: [
    ['bill_due', 'Rent due soon', 'Your rent is due on the 5th.'],
    ['payment_confirmation', 'Payment received', 'We received your payment. Thank you.'],
    ['maintenance_update', 'Maintenance update', 'Your maintenance request was scheduled for Thursday.'],
    ['deposit_update', 'Deposit update', 'Your deposit statement was updated.'],
  ],
};
const HOUR = 60 * 60 * 1000;

module.exports = defineSeed({
  name: 'inbox',
  run({ db, now, demo }) {
    const insert = db.prepare(`INSERT INTO notifications (dispatch_id, user_id, event_type, title, body, data, created_at, read_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?)`);
    let dispatch = db.prepare('SELECT COALESCE(MAX(dispatch_id), 1000) AS n FROM notifications').get().n;
    const add = (userId, rows, unread) => {
      rows.forEach(([kind, title, body, data], i) => {
        const at = new Date(now.getTime() - (3 + i * 13) * HOUR).toISOString();
        dispatch += 1;
        insert.run(dispatch, userId, kind, title, body, JSON.stringify(data || {}), at, i < unread ? null : at);
      });
    };
    const countOf = (userId) => db.prepare('SELECT COUNT(*) AS n FROM notifications WHERE user_id = ?').get(userId).n;
    const unreadOf = (userId) => db.prepare('SELECT COUNT(*) AS n FROM notifications WHERE user_id = ? AND read_at IS NULL').get(userId).n;

    const admin = demo.users.admin;
    if (admin) {
      const tickets = db.prepare('SELECT id, subject FROM helpdesk_tickets WHERE user_id = ? ORDER BY id').all(admin);
      const rows = [];
      for (let i = 0; rows.length < 48 - countOf(admin) - 3; i += 1) rows.push(STAFF_KINDS[i % STAFF_KINDS.length]);
      // The replies sit among the newer rows, on her own tickets.
      [0, 1, 0].forEach((t, i) => {
        const ticket = tickets[t % Math.max(1, tickets.length)];
        const id = ticket ? ticket.id : i + 1;
        rows.splice(2 + i * 5, 0, ['support_ticket_reply', `New reply on ticket #${id}`,
          `Zandrell Help Desk replied: ${i === 1 ? 'we are checking the export dates.' : 'the integration is being switched on.'}`,
          { ticketId: id }]);
      });
      add(admin, rows, 30 - unreadOf(admin));
    }
    for (const key of ['staff', 'landlord', 'tenant']) {
      const userId = demo.users[key];
      if (!userId) continue;
      const kinds = OTHER_KINDS[key] || STAFF_KINDS.slice(0, 6);
      const rows = [];
      for (let i = 0; rows.length < 12 - countOf(userId); i += 1) rows.push(kinds[i % kinds.length]);
      add(userId, rows, 4);
    }
  },
});
