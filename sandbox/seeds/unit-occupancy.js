'use strict';

const { defineSeed } = require('../lib/seed');
const { gradientPng, tinyPdf } = require('../lib/png');

// Who lives in the units and what happened to them: a tenant record and an
// active lease for every occupied unit (one tenant holds two), past leases
// with their costs, and the pictures and lease scans of the file lists.
// The tenant register extends these tables; maintenance requests come from the maintenance desk's seed.
const SCHEMA = `
CREATE TABLE tenants (
  id                    INTEGER PRIMARY KEY,
  agent_id              INTEGER NOT NULL REFERENCES agencies(id),
  user_id               INTEGER REFERENCES users(id),
  tenant_code           TEXT,
  first_name            TEXT NOT NULL,
  middle_name           TEXT,
  last_name             TEXT,
  email                 TEXT,
  phone                 TEXT,
  identification_number TEXT,
  status                TEXT NOT NULL DEFAULT 'active',
  archived_at           TEXT,
  created_at            TEXT NOT NULL,
  updated_at            TEXT NOT NULL
);
CREATE TABLE leases (
  id               INTEGER PRIMARY KEY,
  agent_id         INTEGER NOT NULL REFERENCES agencies(id),
  tenant_id        INTEGER NOT NULL REFERENCES tenants(id),
  property_id      INTEGER NOT NULL REFERENCES properties(id),
  unit_id          INTEGER NOT NULL REFERENCES units(id),
  lease_code       TEXT NOT NULL,
  lease_start_date TEXT NOT NULL,
  lease_end_date   TEXT,
  rent_amount      REAL,
  deposit_amount   REAL,
  status           TEXT NOT NULL CHECK (status IN ('active', 'terminated', 'expired')),
  created_at       TEXT NOT NULL,
  updated_at       TEXT NOT NULL
);
CREATE TABLE property_files (
  id                 INTEGER PRIMARY KEY,
  agent_id           INTEGER NOT NULL REFERENCES agencies(id),
  property_id        INTEGER NOT NULL REFERENCES properties(id),
  unit_id            INTEGER REFERENCES units(id),
  file_name          TEXT NOT NULL,
  original_file_name TEXT,
  file_type          TEXT NOT NULL,
  file_size          INTEGER NOT NULL,
  file_category      TEXT NOT NULL,
  storage_key        TEXT NOT NULL,
  description        TEXT,
  is_public          INTEGER NOT NULL DEFAULT 0,
  is_profile_photo   INTEGER NOT NULL DEFAULT 0,
  uploaded_by        INTEGER REFERENCES users(id),
  created_at         TEXT NOT NULL,
  updated_at         TEXT NOT NULL,
  deleted_at         TEXT
);
`;

const PALETTE = [[30, 136, 229], [67, 160, 71], [251, 140, 0], [142, 36, 170], [0, 137, 123], [229, 57, 53], [57, 73, 171]];
const ROOMS = ['Front view', 'Living room', 'Kitchen', 'Master bedroom', 'Swimming pool', 'Parking', 'Gym'];

module.exports = defineSeed({
  name: 'unit-occupancy',
  after: ['properties'],
  schema: SCHEMA,
  run({ db, insert, kit, demo }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const stamp = kit.at(-60 * 24 * 30);
    const admin = demo.users.admin || null;
    db.prepare('UPDATE units SET created_by = ? WHERE agent_id = ? AND created_by IS NULL').run(admin, agentId);
    const propertyNamed = (name) => db.prepare('SELECT * FROM properties WHERE agent_id = ? AND name = ?').get(agentId, name);
    const unitsOf = (pid) => db.prepare('SELECT * FROM units WHERE property_id = ? AND archived_at IS NULL ORDER BY id').all(pid);

    // Grace Achieng holds C7 of Westlands Court, as the activity feed tells.
    const westlands = propertyNamed('Westlands Court');
    let graceUnit = null;
    if (westlands) {
      const occupied = unitsOf(westlands.id).filter((u) => u.status === 'occupied');
      graceUnit = occupied[Math.min(12, occupied.length - 1)] || null;
      if (graceUnit) db.prepare("UPDATE units SET unit_label = 'C7' WHERE id = ?").run(graceUnit.id);
    }

    const occupied = db.prepare(`SELECT u.*, p.name AS property_name FROM units u JOIN properties p ON p.id = u.property_id
      WHERE u.agent_id = ? AND u.status = 'occupied' AND u.archived_at IS NULL ORDER BY u.id`).all(agentId);
    const grace = db.prepare('SELECT * FROM users WHERE id = ?').get(demo.users.tenant || -1);
    let tenantNo = 0;
    let leaseNo = 0;
    const newTenant = (person) => {
      tenantNo += 1;
      return insert('tenants', [{
        agent_id: agentId, user_id: person.user_id ?? null, tenant_code: person.tenant_code || kit.code('TNT', 100 + tenantNo),
        first_name: person.first_name, last_name: person.last_name, email: person.email, phone: person.phone,
        identification_number: person.identification_number || kit.nationalId(), status: person.status || 'active',
        created_at: stamp, updated_at: stamp,
      }])[0];
    };
    const leases = [];
    // The last occupied unit goes to the tenant of the one before it, who then holds two active leases.
    const sharedUnit = occupied.length > 1 ? occupied[occupied.length - 1] : null;
    let previousTenant = null;
    for (const u of occupied) {
      const isGrace = graceUnit && u.id === graceUnit.id && grace;
      const p = isGrace ? grace : (() => {
        const who = kit.person();
        return { ...who, email: kit.email(who.first_name, who.last_name), phone: kit.phone() };
      })();
      let tenantId;
      if (sharedUnit && u.id === sharedUnit.id && !isGrace && previousTenant) {
        kit.nationalId(); // the draw a new tenant would take, so the rows after stay as they were
        tenantId = previousTenant;
      } else {
        tenantId = newTenant(isGrace ? { ...grace, user_id: grace.id } : p);
      }
      previousTenant = isGrace ? null : tenantId; // the demo tenant keeps her one lease
      leaseNo += 1;
      leases.push({
        agent_id: agentId, tenant_id: tenantId, property_id: u.property_id, unit_id: u.id,
        lease_code: `LSE-${2024 + (leaseNo % 2)}-${String(200 + leaseNo).padStart(4, '0')}`,
        lease_start_date: kit.day(-kit.int(60, 700)), lease_end_date: null, rent_amount: u.rent_amount,
        deposit_amount: u.deposit_amount, status: 'active', created_at: stamp, updated_at: stamp,
      });
    }

    // Past tenancies: the first units of the five well-known properties had tenants before.
    const known = ['Kilimani Heights', 'Westlands Court', 'Ruaka Gardens', 'Nyali Breeze Apartments', 'Kisumu Lakeview']
      .map(propertyNamed).filter(Boolean);
    let pastNo = 0;
    for (const p of known) {
      for (const u of unitsOf(p.id).slice(0, 3)) {
        const who = kit.person();
        const tenantId = newTenant({ ...who, email: kit.email(who.first_name, who.last_name), phone: kit.phone(), status: 'vacated' });
        pastNo += 1;
        const start = -kit.int(900, 1400);
        leases.push({
          agent_id: agentId, tenant_id: tenantId, property_id: p.id, unit_id: u.id,
          lease_code: pastNo === 1 ? 'LSE-2023-0117' : `LSE-2023-${String(117 + pastNo).padStart(4, '0')}`,
          lease_start_date: kit.day(start), lease_end_date: kit.day(start + 365), rent_amount: u.rent_amount,
          deposit_amount: u.deposit_amount, status: pastNo % 2 ? 'terminated' : 'expired', created_at: stamp, updated_at: stamp,
        });
      }
    }
    insert('leases', leases);


    // Pictures and scans, stored as objects the storage route serves through signed addresses.
    const files = [];
    const objects = db.prepare('INSERT INTO objects (key, content_type, bytes, created_at) VALUES (?, ?, ?, ?)');
    let fileNo = 0;
    const addFile = (p, unitId, { name, type, bytes, category, description, profile = false }) => {
      fileNo += 1;
      const ext = type === 'application/pdf' ? 'pdf' : 'png';
      const key = `property-files/${p.id}/${unitId || 'property'}/${String(fileNo).padStart(4, '0')}.${ext}`;
      objects.run(key, type, bytes, stamp);
      files.push({
        agent_id: agentId, property_id: p.id, unit_id: unitId, file_name: name, original_file_name: name, file_type: type,
        file_size: bytes.length, file_category: category, storage_key: key, description, is_public: 0,
        is_profile_photo: profile ? 1 : 0, uploaded_by: admin, created_at: stamp, updated_at: stamp,
      });
    };
    const picture = (i) => gradientPng(160, 120, PALETTE[i % PALETTE.length], [245, 245, 245]);
    const kilimani = propertyNamed('Kilimani Heights');
    if (kilimani) {
      ROOMS.forEach((room, i) => addFile(kilimani, null, {
        name: `kilimani-${room.toLowerCase().replace(/\s+/g, '-')}.png`, type: 'image/png', bytes: picture(i),
        category: 'image', description: room, profile: i === 0,
      }));
    }
    if (westlands) {
      ['Entrance', 'Courtyard'].forEach((room, i) => addFile(westlands, null, {
        name: `westlands-${room.toLowerCase()}.png`, type: 'image/png', bytes: picture(i + 3), category: 'image', description: room,
      }));
    }
    const unitsWithFiles = [...(kilimani ? unitsOf(kilimani.id).slice(0, 2) : []), ...(graceUnit ? [graceUnit] : [])];
    for (const u of unitsWithFiles) {
      const p = db.prepare('SELECT * FROM properties WHERE id = ?').get(u.property_id);
      const label = db.prepare('SELECT unit_label FROM units WHERE id = ?').get(u.id).unit_label;
      addFile(p, u.id, { name: `unit-${label}-photo.png`, type: 'image/png', bytes: picture(u.id), category: 'image',
        description: `Unit ${label}`, profile: true });
      addFile(p, u.id, { name: `lease-scan-${label}.pdf`, type: 'application/pdf', bytes: tinyPdf(`Lease for unit ${label}`),
        category: 'document', description: '' });
    }
    insert('property_files', files);
  },
});
