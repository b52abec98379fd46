'use strict';

const { defineSeed } = require('../lib/seed');
const { gradientPng, tinyPdf } = require('../lib/png');

// The demo tenant's settled maintenance history, so with her four open
// requests at C7 and the seven the landlord seed logs from her portal her list
// holds 23 and pages five times at five: on Westlands Court C7 and on
// Kilimani Heights A4 while she leased it, in every priority, some with a
// vendor, SLA clocks, a cost approval and a bill, a few with photos and a
// vendor's invoice. The agency's desk and the landlord's list show those at
// Westlands Court too.

const HOUR = 60;
const SLA_HOURS = { low: 168, medium: 72, high: 24, urgent: 4 };
// title, place, priority, status, days ago (A4 ones count from the end of that lease)
const REQUESTS = [
  ['Shower mixer leaking', 'c7', 'medium', 'completed', 12],
  ['Kitchen extractor fan noisy', 'c7', 'low', 'closed', 20],
  ['No hot water in the bathroom', 'c7', 'urgent', 'completed', 28],
  ['Cracked tile in the hallway', 'c7', 'low', 'cancelled', 35],
  ['Front door lock jammed', 'c7', 'high', 'completed', 44],
  ['Socket sparking in the living room', 'c7', 'urgent', 'closed', 52],
  ['Damp patch on the bedroom ceiling', 'c7', 'medium', 'completed', 9],
  ['Burst pipe under the sink', 'a4', 'urgent', 'completed', 40],
  ['Blocked bathroom drain', 'a4', 'high', 'closed', 70],
  ['Repaint before moving out', 'a4', 'medium', 'completed', 5],
  ['Gate remote not working', 'a4', 'low', 'cancelled', 120],
  ['Water tank overflowing', 'a4', 'high', 'completed', 150],
];

module.exports = defineSeed({
  name: 'tenant-maintenance',
  after: ['tenant-portal-demo', 'maintenance', 'landlord-maintenance'],
  run({ db, insert, kit, demo, now }) {
    const agentId = demo.agentId;
    if (!agentId || !demo.users.tenant) return;
    const grace = db.prepare('SELECT * FROM tenants WHERE user_id = ? AND agent_id = ?').get(demo.users.tenant, agentId);
    if (!grace) return;
    const leases = db.prepare(`SELECT le.*, p.landlord_id FROM leases le JOIN properties p ON p.id = le.property_id
      WHERE le.tenant_id = ? ORDER BY le.status = 'active' DESC, le.id`).all(grace.id);
    const c7 = leases.find((l) => l.status === 'active');
    const a4 = leases.find((l) => l.status === 'terminated');
    if (!c7 || !a4) return;
    const vendors = db.prepare("SELECT id, name, contact_phone FROM maintenance_vendors WHERE agent_id = ? AND status = 'active' AND archived_at IS NULL ORDER BY id LIMIT 6").all(agentId);
    const bill = db.prepare("SELECT id FROM bills WHERE tenant_id = ? AND lease_id = ? AND bill_type = 'water' ORDER BY due_date DESC LIMIT 1").get(grace.id, c7.id);
    const admin = demo.users.admin || null;
    const a4End = Date.parse(`${a4.lease_end_date}T12:00:00Z`);
    const minutesAgo = (place, days) => (place === 'a4' ? Math.round((a4End - now.getTime()) / 60000) : 0) - days * 24 * HOUR;

    REQUESTS.forEach(([title, place, priority, status, days], i) => {
      const lease = place === 'a4' ? a4 : c7;
      const at = minutesAgo(place, days);
      const done = status === 'completed' || status === 'closed';
      const open = status === 'pending' || status === 'in_progress';
      const vendor = (done || status === 'in_progress') && i % 2 === 0 ? vendors[i % vendors.length] : null;
      const estimate = vendor ? 2500 + i * 1250 : null;
      const approval = estimate && estimate > 12000;
      const sla = SLA_HOURS[priority];
      const due = at + sla * HOUR;
      const request = {
        agent_id: agentId, property_id: lease.property_id, unit_id: lease.unit_id, tenant_id: grace.id, landlord_id: lease.landlord_id,
        requested_by: 'tenant', request_source: i % 5 === 4 ? 'agent_portal' : 'tenant_portal', title,
        description: `${title}. Reported by Grace Achieng${place === 'a4' ? ' at Kilimani Heights A4' : ''}.`,
        priority, status, requested_at: kit.at(at),
        scheduled_at: status !== 'pending' && status !== 'cancelled' ? kit.at(at + 10 * HOUR) : null,
        completed_at: done ? kit.at(at + 30 * HOUR) : null,
        cost_estimate: estimate, actual_cost: done && estimate ? estimate + 500 : null,
        materials_cost: done && estimate ? Math.round(estimate * 0.4) : null,
        labour_cost: done && estimate ? Math.round(estimate * 0.6) + 500 : null,
        assigned_vendor_id: vendor ? vendor.id : null,
        vendor_assignment_status: vendor ? (done ? 'completed' : 'in_progress') : null,
        vendor_assignment_notes: vendor ? 'Call the tenant on arrival' : null,
        vendor_acknowledged_at: vendor ? kit.at(at + 2 * HOUR) : null,
        vendor_completed_at: vendor && done ? kit.at(at + 30 * HOUR) : null,
        vendor_quote_amount: estimate, vendor_final_amount: vendor && done ? estimate + 500 : null,
        sla_hours: sla, sla_due_at: kit.at(due),
        sla_breached_at: open && due < 0 ? kit.at(due) : null,
        sla_status: open ? (due < 0 ? 'breached' : 'on_track') : status === 'cancelled' ? 'cancelled' : 'met',
        requires_approval: approval ? 1 : 0, approved_by: approval && done ? admin : null,
        approved_at: approval && done ? kit.at(at + 5 * HOUR) : null,
        approval_notes: approval && done ? 'Approved by the landlord' : null,
        // The shower mixer was charged to her with a water bill.
        tenant_bill_id: i === 0 && bill ? bill.id : null,
        closed_at: status === 'closed' ? kit.at(at + 48 * HOUR) : null,
        cost_catered_by: estimate ? (i % 3 === 0 ? 'tenant' : 'landlord') : null,
        notes: i % 4 === 1 ? 'Tenant at work on weekdays; call first' : null,
        created_at: kit.at(at), updated_at: kit.at(at + (done ? 48 : 1) * HOUR),
      };
      const [id] = insert('maintenance_requests', [request]);
      insert('maintenance_updates', [{ request_id: id, update_type: 'created', message: 'Request raised', created_by: demo.users.tenant,
        created_by_name: 'Grace Achieng', created_at: request.requested_at }]);
      if (status !== 'pending') {
        insert('maintenance_updates', [{ request_id: id, update_type: 'status', message: `Status changed to ${status}`,
          old_value: 'pending', new_value: status, created_by: admin, created_by_name: 'Amina Wanjiru',
          created_at: request.scheduled_at || request.updated_at }]);
      }
      if (vendor) {
        insert('maintenance_assignments', [{ request_id: id, vendor_id: vendor.id, status: request.vendor_assignment_status,
          quote_amount: estimate, final_amount: request.vendor_final_amount, notes: request.vendor_assignment_notes,
          created_at: request.requested_at, updated_at: request.updated_at }]);
      }
      insert('maintenance_sla_events', [{ request_id: id, event_type: 'started', sla_hours: sla, due_at: request.sla_due_at,
        notes: `SLA of ${sla} hours for ${priority} priority`, created_at: request.requested_at }]);
      if (i % 5 === 0 && admin) {
        insert('maintenance_watchers', [{ request_id: id, user_id: admin, name: 'Amina Wanjiru',
          email: 'amina.wanjiru@makaohomes.co.ke', role: 'admin', created_at: request.requested_at }]);
      }
      // Photos on a few (the tenant's), and the vendor's invoice on one of them.
      if (i % 4 === 0) {
        const files = [[`photo-${i + 1}.png`, 'image/png', gradientPng(160, 120, [30, 136, 229], [227, 242, 253]), 'tenant']];
        if (i === 0) files.push(['invoice.pdf', 'application/pdf', tinyPdf(`Invoice: ${title}`), 'tenant']);
        for (const [name, type, bytes, visibility] of files) {
          const key = `maintenance/${agentId}/seed-${id}/${name}`;
          db.prepare('INSERT INTO objects (key, content_type, bytes, created_at) VALUES (?, ?, ?, ?)').run(key, type, bytes, request.requested_at);
          insert('maintenance_documents', [{ request_id: id, object_key: key, file_name: name, file_type: type, file_size: bytes.length,
            visibility, description: type === 'application/pdf' ? 'Vendor invoice' : 'Photo from the tenant',
            uploaded_by: demo.users.tenant, created_at: request.requested_at }]);
        }
      }
    });
  },
});
