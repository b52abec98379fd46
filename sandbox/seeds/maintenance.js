'use strict';

const { defineSeed } = require('../lib/seed');

// The demo agency's maintenance desk: 50 vendors over the nine trades (active,
// inactive, blacklisted and archived; one with many jobs; a few edge cases) and 80 requests over the
// catalogue's properties in Nairobi, Kiambu, Mombasa and Kisumu, in every
// status and priority, with SLA clocks on both sides of now, cost approvals,
// vendor assignments and ratings, updates, watchers, SLA events and a few
// stored documents (a PNG and a PDF, so thumbnails and previews load).

const TRADES = ['Plumbing', 'Electrical', 'Carpentry', 'Painting', 'Masonry', 'Cleaning', 'Fumigation', 'Gardening', 'General Repairs'];
const STATUSES = ['pending', 'in_progress', 'completed', 'closed', 'cancelled'];
const PRIORITIES = ['low', 'medium', 'high', 'urgent'];
const SLA_HOURS = { low: 168, medium: 72, high: 24, urgent: 4 };
const BUSINESS = ['Fundi', 'Works', 'Services', 'Solutions', 'Contractors', 'Experts', 'Care', 'Masters'];
const JOBS = {
  Plumbing: ['Leaking kitchen sink', 'Burst pipe in bathroom', 'Blocked drainage', 'No water pressure on upper floor'],
  Electrical: ['Faulty socket in bedroom', 'Tripping main breaker', 'Corridor lights not working', 'Replace water heater element'],
  Carpentry: ['Broken wardrobe door', 'Kitchen cabinet hinges loose', 'Front door lock jammed'],
  Painting: ['Repaint living room walls', 'Damp patches on ceiling', 'Exterior wall repaint'],
  Masonry: ['Cracked perimeter wall', 'Broken floor tiles', 'Loose staircase rail'],
  Cleaning: ['Deep clean before move-in', 'Water tank cleaning'],
  Fumigation: ['Cockroach infestation', 'Bedbugs in unit', 'Termites near the gate'],
  Gardening: ['Overgrown hedge at entrance', 'Lawn and compound upkeep'],
  'General Repairs': ['Window pane cracked', 'Gate motor stuck', 'Roof gutter blocked'],
};

// A 2x2 PNG and a one-page PDF: real bytes, so the client can show and preview them.
const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c633811a001440c100a00258e0501a93371c80000000049454e44ae426082', 'hex');
const PDF = Buffer.from('%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n'
  + '3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n', 'latin1');

const SCHEMA = `
CREATE TABLE maintenance_vendors (
  id INTEGER PRIMARY KEY, agent_id INTEGER NOT NULL REFERENCES agencies(id), name TEXT,
  status TEXT NOT NULL DEFAULT 'active' CHECK (lower(status) IN ('active', 'inactive', 'archived', 'blacklisted')),
  contact_name TEXT, contact_email TEXT, contact_phone TEXT, rating REAL, services TEXT NOT NULL DEFAULT '[]',
  supports_emergency_jobs INTEGER NOT NULL DEFAULT 0, notes TEXT, archived_at TEXT,
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL
);
CREATE TABLE maintenance_requests (
  id INTEGER PRIMARY KEY, agent_id INTEGER NOT NULL REFERENCES agencies(id),
  property_id INTEGER NOT NULL REFERENCES properties(id), unit_id INTEGER REFERENCES units(id),
  tenant_id INTEGER, landlord_id INTEGER REFERENCES landlords(id), requested_by TEXT NOT NULL DEFAULT 'agent',
  request_source TEXT NOT NULL DEFAULT 'agent_portal', title TEXT NOT NULL, description TEXT,
  priority TEXT NOT NULL, status TEXT NOT NULL, requested_at TEXT NOT NULL, scheduled_at TEXT, completed_at TEXT,
  cost_estimate REAL, actual_cost REAL, materials_cost REAL, labour_cost REAL,
  assigned_vendor_id INTEGER REFERENCES maintenance_vendors(id), preferred_vendor_id INTEGER REFERENCES maintenance_vendors(id),
  job_rating REAL, vendor_assignment_status TEXT, vendor_assignment_notes TEXT, vendor_acknowledged_at TEXT,
  vendor_completed_at TEXT, vendor_quote_amount REAL, vendor_final_amount REAL,
  sla_hours INTEGER, sla_due_at TEXT, sla_breached_at TEXT, sla_status TEXT,
  requires_approval INTEGER NOT NULL DEFAULT 0, approved_by INTEGER, approved_at TEXT, approval_notes TEXT,
  escalation_level TEXT, last_escalated_at TEXT, tenant_bill_id INTEGER, landlord_ledger_entry_id INTEGER,
  agent_revenue_entry_id INTEGER, follow_up_at TEXT, follow_up_notes TEXT, closed_at TEXT, cost_catered_by TEXT,
  notes TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL
);
CREATE TABLE maintenance_updates (
  id INTEGER PRIMARY KEY, request_id INTEGER NOT NULL REFERENCES maintenance_requests(id), update_type TEXT NOT NULL,
  message TEXT NOT NULL, old_value TEXT, new_value TEXT, created_by INTEGER, created_by_name TEXT, created_at TEXT NOT NULL
);
CREATE TABLE maintenance_assignments (
  id INTEGER PRIMARY KEY, request_id INTEGER NOT NULL REFERENCES maintenance_requests(id),
  vendor_id INTEGER NOT NULL REFERENCES maintenance_vendors(id), status TEXT NOT NULL, quote_amount REAL,
  final_amount REAL, rating REAL, notes TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL
);
CREATE TABLE maintenance_documents (
  id INTEGER PRIMARY KEY, request_id INTEGER NOT NULL REFERENCES maintenance_requests(id), upload_id TEXT,
  object_key TEXT NOT NULL, file_name TEXT NOT NULL, file_type TEXT NOT NULL, file_size INTEGER NOT NULL,
  visibility TEXT NOT NULL, description TEXT, uploaded_by INTEGER, created_at TEXT NOT NULL
);
CREATE TABLE maintenance_watchers (
  id INTEGER PRIMARY KEY, request_id INTEGER NOT NULL REFERENCES maintenance_requests(id), user_id INTEGER,
  name TEXT, email TEXT, role TEXT, created_at TEXT NOT NULL
);
CREATE TABLE maintenance_sla_events (
  id INTEGER PRIMARY KEY, request_id INTEGER NOT NULL REFERENCES maintenance_requests(id), event_type TEXT NOT NULL,
  sla_hours INTEGER, due_at TEXT, notes TEXT, created_at TEXT NOT NULL
);
CREATE TABLE maintenance_uploads (
  upload_id TEXT PRIMARY KEY REFERENCES uploads(id), agent_id INTEGER NOT NULL, visibility TEXT NOT NULL,
  property_id INTEGER, unit_id INTEGER, used_at TEXT
);
`;

module.exports = defineSeed({
  name: 'maintenance',
  after: ['properties'],
  schema: SCHEMA,
  run({ db, insert, kit, demo }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const hour = 60;
    const stamp = kit.at(-60 * 24 * 300);

    // Vendors: each trade four or five times; two inactive, two blacklisted.
    const vendors = [];
    for (let i = 0; i < 42; i += 1) {
      const trade = TRADES[i % TRADES.length];
      const second = kit.chance(0.4) ? TRADES[(i + 3) % TRADES.length] : null;
      const owner = kit.person();
      const status = i === 17 || i === 33 ? 'inactive' : i === 25 || i === 38 ? 'blacklisted' : 'active';
      vendors.push({
        agent_id: agentId,
        name: `${owner.last_name} ${trade === 'General Repairs' ? 'Handyman' : trade} ${kit.pick(BUSINESS)}`,
        status,
        contact_name: owner.full_name,
        contact_email: kit.email(owner.first_name, owner.last_name, 'fundi.co.ke'),
        contact_phone: `2547${kit.int(10, 99)}${kit.int(100000, 999999)}`,
        rating: Math.round((3 + kit.int(0, 19) / 10) * 10) / 10,
        services: JSON.stringify(second ? [trade, second] : [trade]),
        supports_emergency_jobs: i % 3 === 0 ? 1 : 0,
        notes: i % 5 === 0 ? 'Available on weekends' : null,
        created_at: stamp,
        updated_at: stamp,
      });
    }
    // Three the directory's edge cases need: a name that starts with a digit, no contact name, no rating.
    for (const [name, contact, rating, services, emergency] of [
      ['24/7 Emergency Repairs', 'Baraka Otieno', 4.6, ['General Repairs', 'Electrical'], 1],
      ['Nyali Pest Control', null, 4.1, ['Fumigation'], 0],
      ['Westlands Plumbing Works', 'Wanjiku Kamau', null, ['Plumbing'], 0],
    ]) {
      vendors.push({
        agent_id: agentId, name, status: 'active', contact_name: contact,
        contact_email: contact ? `${contact.split(' ')[0].toLowerCase()}@fundi.co.ke` : null,
        contact_phone: `25472${String(vendors.length).padStart(7, '0')}`, rating, services: JSON.stringify(services),
        supports_emergency_jobs: emergency, notes: null, created_at: stamp, updated_at: stamp,
      });
    }
    // The vendor page's cases: a status written in capitals (older imports), a
    // vendor without a name, an archived one, and a spare the end-to-end runs may archive.
    for (const [name, status, services, archived] of [
      ['Kisumu Lakeside Fundi', 'ACTIVE', ['Masonry', 'Painting'], false],
      [null, 'active', ['Cleaning'], false],
      ['Old Town Builders', 'archived', ['Masonry'], true],
      ['Ruaka Spare Hands', 'active', ['General Repairs'], false],
    ]) {
      vendors.push({
        agent_id: agentId, name, status, contact_name: name ? 'Otieno Odhiambo' : null, contact_email: null,
        contact_phone: `25471${String(vendors.length).padStart(7, '0')}`, rating: null, services: JSON.stringify(services),
        supports_emergency_jobs: 0, notes: null, archived_at: archived ? stamp : null, created_at: stamp, updated_at: stamp,
      });
    }
    const vendorIds = insert('maintenance_vendors', vendors);
    const activeVendors = vendorIds.filter((_, i) => i < 45 && vendors[i].status === 'active');
    const busyVendor = activeVendors[0];

    const places = db.prepare(`SELECT p.id, p.landlord_id, p.county FROM properties p
      WHERE p.agent_id = ? AND p.archived_at IS NULL AND p.county IN ('Nairobi', 'Kiambu', 'Mombasa', 'Kisumu') ORDER BY p.id`).all(agentId);
    if (places.length === 0) return;
    const unitsOf = db.prepare('SELECT id FROM units WHERE property_id = ? AND archived_at IS NULL ORDER BY id');
    const amina = demo.users.admin || null;

    for (let i = 0; i < 80; i += 1) {
      const place = places[(i * 7) % places.length];
      const units = unitsOf.all(place.id).map((u) => u.id);
      const trade = TRADES[i % TRADES.length];
      // One finished request carries its status capitalised, as an older import wrote it.
      const status = i === 12 ? 'Completed' : STATUSES[i % STATUSES.length];
      const priority = PRIORITIES[(i * 3 + 1) % PRIORITIES.length];
      const requestedMin = -hour * (6 + i * 19);
      const slaHours = SLA_HOURS[priority];
      const dueMin = requestedMin + slaHours * hour;
      const open = status === 'pending' || status === 'in_progress';
      const drawn = 3500 + kit.int(0, 246) * 1000;
      const done = ['completed', 'closed'].includes(status.toLowerCase());
      // A pending request without a vendor whose estimate waits for approval: the actions' walk-through starts here.
      const walkThrough = i === 50;
      const estimate = walkThrough ? 125000 : drawn;
      const picked = i < 9 ? busyVendor : (i % 2 === 0 ? kit.pick(activeVendors) : null);
      const vendor = walkThrough ? null : picked;
      // The busy vendor keeps some finished jobs unrated, so a rating can be given.
      const rated = vendor && done && !(i < 9 && i % 2 === 1);
      const request = {
        agent_id: agentId,
        property_id: place.id,
        unit_id: units.length ? units[i % units.length] : null,
        landlord_id: place.landlord_id,
        requested_by: ['agent', 'tenant', 'landlord'][i % 3],
        request_source: i % 3 === 1 ? 'tenant_portal' : 'agent_portal',
        title: walkThrough ? 'Water heater not heating' : kit.pick(JOBS[trade]),
        description: `${trade} work reported ${i % 2 ? 'by the caretaker' : 'during the monthly inspection'}.`,
        priority,
        status,
        requested_at: kit.at(requestedMin),
        scheduled_at: status !== 'pending' ? kit.at(requestedMin + 12 * hour) : null,
        completed_at: done ? kit.at(requestedMin + 40 * hour) : null,
        cost_estimate: estimate,
        actual_cost: done ? estimate + kit.int(-2, 4) * 500 : null,
        materials_cost: done ? Math.round(estimate * 0.4) : null,
        labour_cost: done ? Math.round(estimate * 0.6) : null,
        assigned_vendor_id: vendor,
        preferred_vendor_id: null,
        job_rating: rated ? Math.round((3 + kit.int(0, 20) / 10) * 10) / 10 : null,
        vendor_assignment_status: vendor ? (done ? 'completed' : status === 'in_progress' ? 'in_progress' : 'assigned') : null,
        vendor_assignment_notes: vendor ? 'Please call the caretaker before arrival' : null,
        vendor_acknowledged_at: vendor && status !== 'pending' ? kit.at(requestedMin + 2 * hour) : null,
        vendor_completed_at: vendor && done ? kit.at(requestedMin + 40 * hour) : null,
        vendor_quote_amount: vendor ? estimate : null,
        vendor_final_amount: vendor && done ? estimate + 500 : null,
        sla_hours: slaHours,
        sla_due_at: kit.at(dueMin),
        sla_breached_at: open && dueMin < 0 ? kit.at(dueMin) : null,
        sla_status: open ? (dueMin < 0 ? 'breached' : 'on_track') : 'met',
        requires_approval: estimate > 100000 ? 1 : 0,
        approved_by: estimate > 100000 && done ? amina : null,
        approved_at: estimate > 100000 && done ? kit.at(requestedMin + 6 * hour) : null,
        approval_notes: estimate > 100000 && done ? 'Approved by the landlord over the phone' : null,
        escalation_level: priority === 'urgent' && open ? 'level_1' : null,
        last_escalated_at: priority === 'urgent' && open ? kit.at(requestedMin + hour) : null,
        follow_up_at: open ? kit.at(24 * hour) : null,
        follow_up_notes: open ? 'Confirm the fix with the tenant' : null,
        closed_at: status === 'closed' ? kit.at(requestedMin + 60 * hour) : null,
        cost_catered_by: ['landlord', 'tenant', 'agent'][i % 3],
        notes: i % 4 === 0 ? 'Tenant available after 5 pm' : null,
        created_at: kit.at(requestedMin),
        updated_at: kit.at(Math.min(requestedMin + 40 * hour, -30)),
      };
      const [requestId] = insert('maintenance_requests', [request]);
      insert('maintenance_updates', [{
        request_id: requestId, update_type: 'created', message: 'Maintenance request created', created_by: amina,
        created_by_name: 'Amina Wanjiru', created_at: request.requested_at,
      }]);
      if (status !== 'pending') {
        insert('maintenance_updates', [{
          request_id: requestId, update_type: 'status', message: `Status changed to ${status}`, old_value: 'pending',
          new_value: status, created_by: amina, created_by_name: 'Amina Wanjiru', created_at: request.scheduled_at,
        }]);
      }
      if (vendor) {
        insert('maintenance_assignments', [{
          request_id: requestId, vendor_id: vendor, status: request.vendor_assignment_status, quote_amount: estimate,
          final_amount: request.vendor_final_amount, rating: request.job_rating, notes: request.vendor_assignment_notes,
          created_at: request.requested_at, updated_at: request.updated_at,
        }]);
      }
      insert('maintenance_sla_events', [{
        request_id: requestId, event_type: 'started', sla_hours: slaHours, due_at: request.sla_due_at,
        notes: `SLA of ${slaHours} hours for ${priority} priority`, created_at: request.requested_at,
      }]);
      if (request.sla_breached_at) {
        insert('maintenance_sla_events', [{
          request_id: requestId, event_type: 'breached', sla_hours: slaHours, due_at: request.sla_due_at,
          notes: 'Response time exceeded', created_at: request.sla_breached_at,
        }]);
      }
      if (i % 6 === 0 && amina) {
        insert('maintenance_watchers', [{
          request_id: requestId, user_id: amina, name: 'Amina Wanjiru', email: 'amina.wanjiru@makaohomes.co.ke', role: 'admin',
          created_at: request.requested_at,
        }]);
      }
      if (i % 8 === 0) {
        const docs = [['leak-photo.png', 'image/png', PNG], ['quotation.pdf', 'application/pdf', PDF]];
        for (const [name, type, bytes] of docs) {
          const key = `maintenance/${agentId}/seed-${requestId}/${name}`;
          db.prepare('INSERT INTO objects (key, content_type, bytes, created_at) VALUES (?, ?, ?, ?)').run(key, type, bytes, request.requested_at);
          insert('maintenance_documents', [{
            request_id: requestId, object_key: key, file_name: name, file_type: type, file_size: bytes.length,
            visibility: 'agent', description: name.endsWith('.pdf') ? 'Vendor quotation' : 'Photo from the tenant',
            uploaded_by: amina, created_at: request.requested_at,
          }]);
        }
      }
    }
  },
});
