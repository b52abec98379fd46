'use strict';

const { defineSeed } = require('../lib/seed');
const { gradientPng, tinyPdf } = require('../lib/png');

// What the public listings show besides the catalogue: a public cover photo
// on most listed properties and on some of their units, one public floor
// plan, and the vacancy alerts of two guests (subscriber@example.com and
// 254700000123). Properties that already keep agency files get none of these,
// so their file lists stay as the property files seed made them; one listed
// property stays without any picture.
const SCHEMA = `
CREATE TABLE vacancy_subscriptions (
  id                   INTEGER PRIMARY KEY,
  agent_id             INTEGER NOT NULL REFERENCES agencies(id),
  subscriber_name      TEXT NOT NULL DEFAULT '',
  email                TEXT COLLATE NOCASE,
  phone                TEXT,
  notification_channel TEXT NOT NULL CHECK (notification_channel IN ('email', 'sms', 'both')),
  property_id          INTEGER REFERENCES properties(id),
  unit_id              INTEGER REFERENCES units(id),
  county               TEXT,
  city                 TEXT,
  unit_type            TEXT,
  min_bedrooms         INTEGER,
  status               TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'unsubscribed')),
  created_at           TEXT NOT NULL,
  unsubscribed_at      TEXT
);
CREATE INDEX vacancy_subscriptions_by_contact ON vacancy_subscriptions (email, phone, status);
CREATE TABLE vacancy_codes (
  id          INTEGER PRIMARY KEY,
  contact     TEXT NOT NULL,
  code_hash   TEXT NOT NULL,
  expires_at  INTEGER NOT NULL,
  attempts    INTEGER NOT NULL DEFAULT 0,
  verified_at TEXT,
  consumed_at TEXT,
  created_at  TEXT NOT NULL
);
`;

const PALETTE = [
  [[0, 137, 123], [224, 242, 241]], [[30, 136, 229], [227, 242, 253]], [[251, 140, 0], [255, 243, 224]],
  [[142, 36, 170], [243, 229, 245]], [[67, 160, 71], [232, 245, 233]], [[229, 57, 53], [255, 235, 238]],
];
const slug = (text) => text.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');

module.exports = defineSeed({
  name: 'guest-listings',
  after: ['properties', 'unit-occupancy', 'property-files'],
  schema: SCHEMA,
  run({ db, insert, kit, demo }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const listed = db.prepare(`SELECT p.* FROM properties p WHERE p.agent_id = ? AND p.status = 'active' AND p.archived_at IS NULL
      AND EXISTS (SELECT 1 FROM units u WHERE u.property_id = p.id AND u.status = 'vacant' AND u.archived_at IS NULL)
      AND NOT EXISTS (SELECT 1 FROM property_files f WHERE f.property_id = p.id) ORDER BY p.id`).all(agentId);
    const vacantUnits = db.prepare(`SELECT * FROM units WHERE property_id = ? AND status = 'vacant' AND archived_at IS NULL
      ORDER BY id`);
    const objects = db.prepare('INSERT INTO objects (key, content_type, bytes, created_at) VALUES (?, ?, ?, ?)');
    const files = [];
    const add = (p, unit, { name, type, category, bytes, profile = false, description }) => {
      const at = kit.at(-60 * 24 * kit.int(2, 60));
      const key = `property-files/${p.id}/${unit ? unit.id : 'property'}/listing-${files.length + 1}/${name}`;
      objects.run(key, type, bytes, at);
      files.push({
        agent_id: agentId, property_id: p.id, unit_id: unit ? unit.id : null, file_name: name, original_file_name: name,
        file_type: type, file_size: bytes.length, file_category: category, storage_key: key, description,
        is_public: 1, is_profile_photo: profile ? 1 : 0, uploaded_by: demo.users.admin || null, created_at: at, updated_at: at,
      });
    };
    // The last listed property keeps no picture at all.
    listed.slice(0, -1).forEach((p, i) => {
      const [from, to] = PALETTE[i % PALETTE.length];
      add(p, null, { name: `${slug(p.name)}-front.png`, type: 'image/png', category: 'image', profile: true,
        bytes: gradientPng(320, 240, from, to), description: `${p.name}, front view` });
      if (i % 3 === 0) {
        for (const [j, unit] of vacantUnits.all(p.id).slice(0, 2).entries()) {
          add(p, unit, { name: `${slug(p.name)}-${slug(unit.unit_label)}.png`, type: 'image/png', category: 'image',
            profile: j === 0, bytes: gradientPng(320, 240, to, from), description: `Unit ${unit.unit_label}` });
        }
      }
      if (i === 0) {
        add(p, null, { name: `floor-plan-${slug(p.name)}.pdf`, type: 'application/pdf', category: 'document',
          bytes: tinyPdf(`Floor plan, ${p.name}`), description: 'Floor plan' });
      }
    });
    if (files.length) insert('property_files', files);

    const first = listed[0] || null;
    const firstUnit = first ? vacantUnits.get(first.id) : null;
    const at = (days) => kit.at(-60 * 24 * days);
    const rows = [
      { subscriber_name: 'Wanjiku Mwangi', email: 'subscriber@example.com', phone: null, notification_channel: 'email',
        county: 'Nairobi', city: 'Kasarani', unit_type: 'apartment', min_bedrooms: 1, created_at: at(20) },
      { subscriber_name: 'Wanjiku Mwangi', email: 'subscriber@example.com', phone: null, notification_channel: 'email',
        property_id: first ? first.id : null, unit_id: firstUnit ? firstUnit.id : null,
        county: first ? first.county : null, city: first ? first.city : null, created_at: at(12) },
      { subscriber_name: 'Wanjiku Mwangi', email: 'subscriber@example.com', phone: '254711000222', notification_channel: 'both',
        county: 'Mombasa', city: 'Nyali', unit_type: 'house', min_bedrooms: 3, created_at: at(5) },
      { subscriber_name: 'Otieno Ouma', email: null, phone: '254700000123', notification_channel: 'sms',
        county: 'Kisumu', unit_type: 'shop', created_at: at(30) },
      { subscriber_name: 'Otieno Ouma', email: null, phone: '254700000123', notification_channel: 'sms',
        county: 'Nakuru', city: 'Nakuru', created_at: at(3) },
    ].map((r) => ({ agent_id: agentId, property_id: null, unit_id: null, county: null, city: null, unit_type: null,
      min_bedrooms: null, status: 'active', ...r }));
    insert('vacancy_subscriptions', rows);
  },
});
