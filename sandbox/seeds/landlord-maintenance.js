'use strict';

const { defineSeed } = require('../lib/seed');
const { gradientPng, tinyPdf } = require('../lib/png');

// The landlord portal's maintenance desk. Requests the landlord raises carry
// a vendor typed by name and phone (no directory entry), and a landlord's
// deletion hides a request instead of removing its history.
//
// Demo rows for Kamau Holdings Ltd (LL-0001): 40 more requests on its
// properties, so with those the agency logged the landlord's list runs over
// nine pages of five: every status the landlord offers (archived included)
// and every priority, estimates and actual costs from KES 1,500 to 180,000,
// vendor firms with 2547... phones, requests from the tenant portal (Grace
// Achieng's Westlands Court C7 among them), the landlord portal and the
// agency, and a few with a photo and a PDF quote stored. One in progress with
// a vendor cannot be deleted.

const SCHEMA = `
ALTER TABLE maintenance_requests ADD COLUMN vendor_name TEXT;
ALTER TABLE maintenance_requests ADD COLUMN vendor_phone TEXT;
ALTER TABLE maintenance_requests ADD COLUMN deleted_at TEXT;
`;

const STATUSES = ['pending', 'in_progress', 'completed', 'cancelled', 'archived'];
const PRIORITIES = ['low', 'medium', 'high', 'urgent'];
const SLA_HOURS = { low: 168, medium: 72, high: 24, urgent: 4 };
const SOURCES = ['landlord_portal', 'tenant_portal', 'agent_portal'];
const JOBS = [
  ['Leaking shower mixer', 'Water drips from the shower mixer all night.'],
  ['Blocked kitchen drain', 'The kitchen sink drains very slowly and smells.'],
  ['Gate motor not closing', 'The main gate stops half way and has to be pushed.'],
  ['Repaint stairwell', 'The stairwell walls are marked and peeling on floors 2 to 4.'],
  ['Replace corridor LED lights', 'Three corridor lights on the second floor are out.'],
  ['Borehole pump servicing', 'Annual servicing of the borehole pump and pressure tank.'],
  ['Roof leak over unit', 'Rain water comes through the ceiling near the window.'],
  ['Broken window latch', 'The bedroom window latch is broken and the window will not lock.'],
  ['Fumigation of block', 'Cockroaches reported in several kitchens of the block.'],
  ['Water tank cleaning', 'Quarterly cleaning of the rooftop water tanks.'],
  ['Electric fence repair', 'The electric fence alarm trips every evening.'],
  ['Parking lot resurfacing', 'Potholes at the parking entrance after the rains.'],
];
const FIRMS = [
  ['Westlands Plumbing Works', '254722410036'],
  ['Kilimani Electricals Ltd', '254711582940'],
  ['Nairobi Roofing & Gutters', '254733908112'],
  ['Mwangi Painters & Decor', '254790221457'],
  ['Safi Pest Control', '254748336019'],
];

module.exports = defineSeed({
  name: 'landlord-maintenance',
  after: ['maintenance', 'tenants'],
  schema: SCHEMA,
  run({ db, insert, kit }) {
    const landlord = db.prepare("SELECT * FROM landlords WHERE landlord_code = 'LL-0001'").get();
    if (!landlord) return;
    const properties = db.prepare('SELECT * FROM properties WHERE landlord_id = ? ORDER BY id').all(landlord.id);
    if (!properties.length) return;
    const unitsOf = new Map(properties.map((p) => [p.id,
      db.prepare('SELECT id, unit_label FROM units WHERE property_id = ? ORDER BY id').all(p.id)]));
    const landlordUser = landlord.user_id;
    const grace = db.prepare(`SELECT t.id AS tenant_id, le.property_id, le.unit_id FROM tenants t JOIN users us ON us.id = t.user_id
      JOIN leases le ON le.tenant_id = t.id JOIN properties p ON p.id = le.property_id
      WHERE us.email = 'grace.achieng@makaohomes.co.ke' AND le.status = 'active' AND p.landlord_id = ? ORDER BY le.id LIMIT 1`)
      .get(landlord.id);
    const directory = db.prepare("SELECT id, name FROM maintenance_vendors WHERE name = 'Westlands Plumbing Works'").get();
    const amounts = [1500, 180000, 4500, 12500, 2500, 65000, 8000, 27500, 3500, 98000, 15000, 42000, 6000, 150000, 22000];
    const hour = 60;
    for (let i = 0; i < 40; i += 1) {
      const property = properties[i % properties.length];
      const units = unitsOf.get(property.id);
      const status = STATUSES[i % STATUSES.length];
      const priority = PRIORITIES[(i + Math.floor(i / 5)) % PRIORITIES.length];
      const source = SOURCES[i % SOURCES.length];
      const fromGrace = source === 'tenant_portal' && grace && i % 2 === 1;
      const unit = fromGrace ? { id: grace.unit_id } : units.length && i % 4 !== 3 ? units[(i * 7) % units.length] : null;
      const [title, description] = JOBS[i % JOBS.length];
      const estimate = i % 6 === 5 ? null : amounts[i % amounts.length];
      const done = status === 'completed';
      const actual = done ? amounts[(i + 3) % amounts.length] : null;
      const firm = i % 3 === 2 ? null : FIRMS[i % FIRMS.length];
      const typedVendor = firm && !(directory && i % 10 === 1);
      const requestedMin = -(i * 4 + 2) * 24 * hour - kit.int(0, 600);
      const at = kit.at(requestedMin);
      const place = fromGrace ? db.prepare('SELECT * FROM properties WHERE id = ?').get(grace.property_id) : property;
      const [id] = insert('maintenance_requests', [{
        agent_id: place.agent_id,
        property_id: place.id,
        unit_id: unit ? unit.id : null,
        tenant_id: fromGrace ? grace.tenant_id : null,
        landlord_id: landlord.id,
        requested_by: source === 'tenant_portal' ? 'tenant' : source === 'landlord_portal' ? 'landlord' : 'agent',
        request_source: source,
        title: i === 0 ? 'Leaking roof over the top-floor corridor' : `${title}${i >= JOBS.length ? ` (${place.name})` : ''}`,
        description: i % 7 === 6 ? null : description,
        priority,
        status,
        requested_at: at,
        scheduled_at: status === 'pending' ? null : kit.at(requestedMin + 24 * hour),
        completed_at: done ? kit.at(requestedMin + 72 * hour) : null,
        cost_estimate: estimate,
        actual_cost: actual,
        assigned_vendor_id: firm && !typedVendor ? directory.id : null,
        vendor_assignment_status: firm ? (done ? 'completed' : status === 'in_progress' ? 'in_progress' : 'assigned') : null,
        vendor_name: typedVendor ? firm[0] : null,
        vendor_phone: typedVendor ? firm[1] : null,
        sla_hours: SLA_HOURS[priority],
        sla_due_at: kit.at(requestedMin + SLA_HOURS[priority] * hour),
        sla_status: done ? 'met' : 'on_track',
        requires_approval: estimate !== null && estimate > 100000 ? 1 : 0,
        notes: i % 5 === 1 ? 'Caretaker has the keys; call before coming.' : null,
        created_at: at,
        updated_at: kit.at(Math.min(requestedMin + 72 * hour, -30)),
      }]);
      insert('maintenance_updates', [{
        request_id: id, update_type: 'created', message: 'Maintenance request created',
        created_by: source === 'landlord_portal' ? landlordUser : null, created_by_name: source === 'landlord_portal' ? 'Peter Kamau' : null,
        created_at: at,
      }]);
      if (i % 8 === 0) {
        const docs = [
          ['roof-photo.png', 'image/png', gradientPng(96, 64, [70, 110, 160], [200, 220, 240]), 'Photo of the damage'],
          ['vendor-quote.pdf', 'application/pdf', tinyPdf(`Quotation for request ${id}`), 'Vendor quotation'],
        ];
        for (const [name, type, bytes, note] of docs) {
          const key = `maintenance/${place.agent_id}/seed-landlord-${id}/${name}`;
          db.prepare('INSERT INTO objects (key, content_type, bytes, created_at) VALUES (?, ?, ?, ?)').run(key, type, bytes, at);
          insert('maintenance_documents', [{
            request_id: id, object_key: key, file_name: name, file_type: type, file_size: bytes.length, visibility: 'landlord',
            description: note, uploaded_by: landlordUser, created_at: at,
          }]);
        }
      }
    }
  },
});
