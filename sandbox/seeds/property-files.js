'use strict';

const { defineSeed } = require('../lib/seed');
const { gradientPng, tinyPdf } = require('../lib/png');
const { storedZip } = require('../lib/export');

// The files agency staff keep for twelve properties in Nairobi and Mombasa:
// lease scans and inspection reports, private floor plans and title-deed
// copies, zipped document bundles, one short walk-through video of Kilimani
// Heights and unit photos, uploaded by Amina Wanjiru and Brian Otieno. One
// file is from today and one from yesterday, relative to the seed time.
// Pending uploads wait in property_file_uploads until they are confirmed.
const SCHEMA = `
CREATE TABLE property_file_uploads (
  upload_id        TEXT PRIMARY KEY REFERENCES uploads(id),
  agent_id         INTEGER NOT NULL,
  property_id      INTEGER NOT NULL REFERENCES properties(id),
  unit_id          INTEGER REFERENCES units(id),
  is_public        INTEGER NOT NULL DEFAULT 0,
  is_profile_photo INTEGER NOT NULL DEFAULT 0,
  description      TEXT,
  used_at          TEXT
);
`;

// The first bytes of an ISO base-media file ("ftyp" box), padded to a few kilobytes.
function tinyMp4(seed) {
  const ftyp = Buffer.from([0, 0, 0, 0x18, 0x66, 0x74, 0x79, 0x70, 0x69, 0x73, 0x6f, 0x6d, 0, 0, 0x02, 0,
    0x69, 0x73, 0x6f, 0x6d, 0x6d, 0x70, 0x34, 0x31]);
  const body = Buffer.alloc(4096);
  body.writeUInt32BE(body.length, 0);
  body.write('mdat', 4, 'latin1');
  for (let i = 8; i < body.length; i += 1) body[i] = (i * 31 + seed) % 251;
  return Buffer.concat([ftyp, body]);
}

const slug = (text) => text.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');

module.exports = defineSeed({
  name: 'property-files',
  after: ['unit-occupancy'],
  schema: SCHEMA,
  run({ db, insert, kit, demo }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const uploaders = [demo.users.admin, demo.users.staff].filter(Boolean);
    const uploader = (i) => (uploaders.length ? uploaders[i % uploaders.length] : null);
    const properties = db.prepare(`SELECT * FROM properties WHERE agent_id = ? AND archived_at IS NULL
      AND county IN ('Nairobi', 'Mombasa') ORDER BY id LIMIT 12`).all(agentId);
    const unitsOf = (pid) => db.prepare('SELECT * FROM units WHERE property_id = ? AND archived_at IS NULL ORDER BY id').all(pid);
    const objects = db.prepare('INSERT INTO objects (key, content_type, bytes, created_at) VALUES (?, ?, ?, ?)');
    const files = [];
    let fileNo = 0;
    const add = (p, unit, { name, type, category, bytes, description = null, isPublic = false, profile = false, at }) => {
      fileNo += 1;
      const key = `property-files/${p.id}/${unit ? unit.id : 'property'}/seed-${String(fileNo).padStart(4, '0')}/${name}`;
      objects.run(key, type, bytes, at);
      files.push({
        agent_id: agentId, property_id: p.id, unit_id: unit ? unit.id : null, file_name: name, original_file_name: name,
        file_type: type, file_size: bytes.length, file_category: category, storage_key: key, description,
        is_public: isPublic ? 1 : 0, is_profile_photo: profile ? 1 : 0, uploaded_by: uploader(fileNo), created_at: at, updated_at: at,
      });
    };
    const days = (n) => kit.at(-60 * 24 * n - kit.int(0, 600));

    properties.forEach((p, i) => {
      const units = unitsOf(p.id);
      const base = slug(p.name);
      // The lease of the last unit: the first units keep the pictures and scans they had.
      const leased = units.length ? units[units.length - 1] : null;
      const label = leased ? leased.unit_label : null;
      if (leased) {
        add(p, leased, { name: `lease-scan-${base}-${slug(label)}.pdf`, type: 'application/pdf', category: 'document',
          bytes: tinyPdf(`Lease agreement, ${p.name} unit ${label}`), description: `Signed lease for unit ${label}`,
          at: days(40 + i * 7) });
      }
      add(p, null, { name: `inspection-report-${base}.pdf`, type: 'application/pdf', category: 'document',
        bytes: tinyPdf(`Inspection report, ${p.name}`), description: 'Quarterly inspection', at: days(20 + i * 3) });
      add(p, null, { name: `floor-plan-${base}.pdf`, type: 'application/pdf', category: 'document',
        bytes: tinyPdf(`Floor plan, ${p.name}`), description: 'Floor plan (private)', at: days(200 + i) });
      add(p, null, { name: `title-deed-${base}.pdf`, type: 'application/pdf', category: 'document',
        bytes: tinyPdf(`Title deed copy, ${p.name}`), description: 'Certified copy', at: days(400 + i * 5) });
      const bundle = storedZip([
        { name: 'lease.pdf', data: tinyPdf(`Lease bundle, ${p.name}`) },
        { name: 'inventory.txt', data: Buffer.from(`Inventory of ${p.name}\n`, 'utf8') },
      ], new Date(days(90 + i)));
      add(p, null, { name: `documents-${base}.zip`, type: 'application/zip', category: 'archive', bytes: bundle,
        description: 'Document bundle', at: days(90 + i) });
    });

    const named = (name) => properties.find((p) => p.name === name)
      || db.prepare('SELECT * FROM properties WHERE agent_id = ? AND name = ?').get(agentId, name);
    const unitLabelled = (p, label) => (p ? unitsOf(p.id).find((u) => u.unit_label === label) : null);
    const kilimani = named('Kilimani Heights');
    const westlands = named('Westlands Court');
    if (kilimani) {
      add(kilimani, null, { name: 'kilimani-heights-walkthrough.mp4', type: 'video/mp4', category: 'video', bytes: tinyMp4(7),
        description: 'Walk-through video', isPublic: true, at: days(12) });
      const a4 = unitLabelled(kilimani, 'A4') || unitsOf(kilimani.id)[3] || null;
      if (a4) {
        add(kilimani, a4, { name: `kilimani-${slug(a4.unit_label)}-living-room.png`, type: 'image/png', category: 'image',
          bytes: gradientPng(160, 120, [0, 137, 123], [224, 242, 241]), description: `Unit ${a4.unit_label} living room`,
          at: kit.at(-1) });
      }
    }
    const c7 = unitLabelled(westlands, 'C7');
    if (westlands && c7) {
      add(westlands, c7, { name: 'westlands-c7-kitchen.png', type: 'image/png', category: 'image',
        bytes: gradientPng(160, 120, [251, 140, 0], [255, 243, 224]), description: 'Unit C7 kitchen', at: kit.at(-60 * 24) });
    }
    insert('property_files', files);
  },
});
