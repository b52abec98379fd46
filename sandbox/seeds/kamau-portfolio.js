'use strict';

const { defineSeed } = require('../lib/seed');
const { gradientPng, tinyPdf } = require('../lib/png');

// Kamau Holdings Ltd's portfolio for the landlord portal: ten of the generated
// properties move to the demo landlord (the five dashboard properties stay
// with their owners), with their maintenance requests and settlements, spread
// over Kilimani, Westlands, Kileleshwa and South B in Nairobi and Nyali and
// Bamburi in Mombasa: every property type, one inactive, one archived, one
// with a town but no county, one without a code, and files on all but two.
// Westlands Court shows its tenants two public pictures.
const PLACES = [
  ['Nairobi', 'Kilimani', '00100', -1.2921, 36.7856], ['Nairobi', 'Westlands', '00800', -1.2676, 36.8108],
  ['Nairobi', 'Kileleshwa', '00100', -1.2833, 36.7833], ['Nairobi', 'South B', '00200', -1.3107, 36.8361],
  ['Mombasa', 'Nyali', '80118', -4.0435, 39.7104], ['Mombasa', 'Bamburi', '80106', -3.9986, 39.7233],
];
// Named after their streets, so a search for a town finds them by their town alone.
const NAMES = ['Argwings Terraces', 'Mpaka Mews', 'Othaya Orchards', 'Mchumbi Commons', 'Links Crescent', 'Mtambo Ridge',
  'Lenana Square', 'Rhapta Gate', 'Gitanga Point', 'Lusaka Lodge'];
const TYPES = ['residential', 'commercial', 'mixed_use', 'land', 'other'];
const DASHBOARD_PROPERTIES = ['Kilimani Heights', 'Westlands Court', 'Ruaka Gardens', 'Nyali Breeze Apartments',
  'Kisumu Lakeview'];
const MOVED = 10;

const slug = (text) => text.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');

module.exports = defineSeed({
  name: 'kamau-portfolio',
  after: ['properties', 'unit-occupancy', 'maintenance', 'property-files', 'settlements'],
  run({ db, kit, demo }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const kamau = db.prepare("SELECT id FROM landlords WHERE agent_id = ? AND landlord_code = 'LL-0001'").get(agentId);
    if (!kamau) return;
    const marks = DASHBOARD_PROPERTIES.map(() => '?').join(', ');
    // Taken from owners without a portal account first, so the landlords the staff chat with keep
    // the holdings their contact panels show.
    const moved = db.prepare(`SELECT p.* FROM properties p JOIN landlords l ON l.id = p.landlord_id
      WHERE p.agent_id = ? AND p.landlord_id != ? AND p.archived_at IS NULL AND p.name NOT IN (${marks})
      ORDER BY l.user_id IS NOT NULL, p.id LIMIT ${MOVED}`).all(agentId, kamau.id, ...DASHBOARD_PROPERTIES);
    const taken = new Set(db.prepare('SELECT name FROM properties WHERE agent_id = ?').all(agentId).map((p) => p.name));
    const update = db.prepare(`UPDATE properties SET landlord_id = @landlord, name = @name, town = @city, city = @city,
      county = @county, postal_code = @postal, gps_latitude = @lat, gps_longitude = @lng, property_type = @type,
      status = @status, property_code = @code, archived_at = @archived, description = @description WHERE id = @id`);
    const objects = db.prepare('INSERT INTO objects (key, content_type, bytes, created_at) VALUES (?, ?, ?, ?)');
    const file = db.prepare(`INSERT INTO property_files (agent_id, property_id, unit_id, file_name, original_file_name,
      file_type, file_size, file_category, storage_key, description, is_public, is_profile_photo, uploaded_by, created_at,
      updated_at) VALUES (@agent, @property, @unit, @name, @name, @type, @size, @category, @key, @description, @public, 0,
      @by, @at, @at)`);
    const addFile = (propertyId, unitId, name, type, category, bytes, description, isPublic, at) => {
      const key = `property-files/${propertyId}/${unitId || 'property'}/portfolio-${slug(name)}`;
      objects.run(key, type, bytes, at);
      file.run({ agent: agentId, property: propertyId, unit: unitId, name, type, size: bytes.length, category, key,
        description, public: isPublic ? 1 : 0, by: demo.users.admin || null, at });
    };
    const filesOf = db.prepare('SELECT COUNT(*) AS n FROM property_files WHERE property_id = ? AND deleted_at IS NULL');

    // The archived one and the two without files come from those the agency keeps no files of.
    const bare = moved.filter((p) => filesOf.get(p.id).n === 0).map((p) => p.id);
    const archivedId = bare[0];
    const withoutFiles = new Set(bare.slice(1, 3));
    moved.forEach((p, i) => {
      const [county, city, postal, lat, lng] = PLACES[i % PLACES.length];
      let name = NAMES[i];
      while (taken.has(name)) name = `${name} II`;
      taken.add(name);
      const type = TYPES[i % TYPES.length];
      update.run({
        id: p.id, landlord: kamau.id, name, city, county: i === 3 ? null : county, postal, lat, lng, type,
        status: i === 4 ? 'inactive' : 'active', code: i === 6 ? null : p.property_code,
        archived: p.id === archivedId ? kit.at(-60 * 24 * 20) : null,
        description: i === 2 ? '' : `${type.replace('_', ' ')} property in ${city}${i === 3 ? '' : `, ${county}`}.`,
      });
      db.prepare('UPDATE maintenance_requests SET landlord_id = ? WHERE property_id = ?').run(kamau.id, p.id);
      db.prepare('UPDATE landlord_settlements SET landlord_id = ? WHERE property_id = ?').run(kamau.id, p.id);
      if (withoutFiles.has(p.id) || filesOf.get(p.id).n > 0) return;
      const base = slug(name);
      addFile(p.id, null, `inspection-report-${base}.pdf`, 'application/pdf', 'document',
        tinyPdf(`Inspection report, ${name}`), 'Quarterly inspection', false, kit.at(-60 * 24 * (10 + i)));
      addFile(p.id, null, `${base}-frontage.png`, 'image/png', 'image', gradientPng(160, 120, [30, 136, 229], [227, 242, 253]),
        `${name} frontage`, true, kit.at(-60 * 24 * (30 + i)));
      const unit = db.prepare('SELECT id, unit_label FROM units WHERE property_id = ? AND archived_at IS NULL ORDER BY id LIMIT 1').get(p.id);
      if (unit) {
        addFile(p.id, unit.id, `${base}-${slug(unit.unit_label)}-inventory.pdf`, 'application/pdf', 'document',
          tinyPdf(`Inventory, ${name} unit ${unit.unit_label}`), `Unit ${unit.unit_label} inventory`, false, kit.at(-60 * 24 * (5 + i)));
      }
    });
    // A few units are not yet priced.
    if (moved[1]) {
      db.prepare(`UPDATE units SET rent_amount = NULL, deposit_amount = NULL WHERE id IN
        (SELECT id FROM units WHERE property_id = ? AND status = 'vacant' ORDER BY id LIMIT 2)`).run(moved[1].id);
    }

    // What Westlands Court's tenants see: two public pictures of the property, and C7's lease scan.
    const westlands = db.prepare('SELECT * FROM properties WHERE agent_id = ? AND name = ?').get(agentId, 'Westlands Court');
    if (westlands) {
      const pictures = db.prepare(`SELECT id FROM property_files WHERE property_id = ? AND unit_id IS NULL
        AND file_category = 'image' AND deleted_at IS NULL ORDER BY id`).all(westlands.id);
      if (pictures.length >= 2) {
        db.prepare(`UPDATE property_files SET is_public = 1 WHERE id IN (${pictures.slice(0, 2).map(() => '?').join(', ')})`)
          .run(...pictures.slice(0, 2).map((f) => f.id));
      } else {
        addFile(westlands.id, null, 'westlands-court-entrance.png', 'image/png', 'image',
          gradientPng(160, 120, [67, 160, 71], [232, 245, 233]), 'Westlands Court entrance', true, kit.at(-60 * 24 * 8));
        addFile(westlands.id, null, 'westlands-court-courtyard.png', 'image/png', 'image',
          gradientPng(160, 120, [142, 36, 170], [243, 229, 245]), 'Westlands Court courtyard', true, kit.at(-60 * 24 * 9));
      }
      const c7 = db.prepare("SELECT id FROM units WHERE property_id = ? AND unit_label = 'C7'").get(westlands.id);
      const scan = c7 && db.prepare(`SELECT id FROM property_files WHERE unit_id = ? AND file_name LIKE 'lease-scan-%'`).get(c7.id);
      if (c7 && !scan) {
        addFile(westlands.id, c7.id, 'lease-scan-westlands-court-c7.pdf', 'application/pdf', 'document',
          tinyPdf('Lease agreement, Westlands Court unit C7'), 'Signed lease for unit C7', false, kit.at(-60 * 24 * 60));
      }
    }
  },
});
