'use strict';

const { defineSeed } = require('../lib/seed');

// The demo agency's catalogue: the five dashboard properties get their
// catalogue details, forty more spread over the five landlords, one has no
// landlord, and every property gets its units. The five keep their names and
// unit counts (by status), so the dashboard tells the same story.
const PLACES = [
  ['Nairobi', 'Kilimani', '00100', -1.2921, 36.7856], ['Nairobi', 'Westlands', '00800', -1.2676, 36.8108],
  ['Nairobi', 'Kileleshwa', '00100', -1.2833, 36.7833], ['Nairobi', 'South B', '00200', -1.3107, 36.8361],
  ['Nairobi', 'Embakasi', '00501', -1.3167, 36.9], ['Nairobi', 'Kasarani', '00608', -1.2219, 36.8969],
  ['Kiambu', 'Ruaka', '00618', -1.2087, 36.7717], ['Kiambu', 'Thika', '01000', -1.0333, 37.0693],
  ['Mombasa', 'Nyali', '80118', -4.0435, 39.7104], ['Mombasa', 'Bamburi', '80106', -3.9986, 39.7233],
  ['Mombasa', 'Likoni', '80110', -4.0833, 39.6667], ['Kisumu', 'Kisumu', '40100', -0.0917, 34.768],
  ['Nakuru', 'Nakuru', '20100', -0.3031, 36.08], ['Kajiado', 'Kitengela', '00241', -1.4731, 36.9592],
  ['Kajiado', 'Ngong', '00208', -1.3617, 36.6564], ['Machakos', 'Syokimau', '00519', -1.3667, 36.9333],
];
const ROADS = ['Ngong Road', 'Argwings Kodhek Road', 'Waiyaki Way', 'Mombasa Road', 'Thika Road', 'Links Road',
  'Oginga Odinga Street', 'Kenyatta Avenue', 'Limuru Road', 'Kiambu Road', 'Outering Road', 'Jogoo Road'];
const NAMES = ['Heights', 'Court', 'Gardens', 'Apartments', 'Residency', 'Plaza', 'Villas', 'Park', 'Towers', 'Suites'];
const TYPES = ['residential', 'commercial', 'mixed_use', 'land', 'other'];
const UNIT_TYPES = { residential: 'apartment', commercial: 'office', mixed_use: 'shop', land: 'parking', other: 'warehouse' };

module.exports = defineSeed({
  name: 'properties',
  run({ db, insert, kit, demo }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const landlords = db.prepare('SELECT id FROM landlords WHERE agent_id = ? ORDER BY id').all(agentId).map((l) => l.id);
    const existing = db.prepare('SELECT * FROM properties WHERE agent_id = ? ORDER BY id').all(agentId);
    const stamp = kit.at(-60 * 24 * 200);
    const place = (town) => PLACES.find((p) => p[1] === town) || PLACES[0];
    let code = 0;
    const nextCode = () => kit.code('PRP', (code += 1));
    const address = () => `Plot ${kit.int(1, 240)}, ${kit.pick(ROADS)}`;

    // The five the dashboard shows.
    const knownTowns = { 'Kilimani Heights': 'Kilimani', 'Westlands Court': 'Westlands', 'Ruaka Gardens': 'Ruaka',
      'Nyali Breeze Apartments': 'Nyali', 'Kisumu Lakeview': 'Kisumu' };
    const update = db.prepare(`UPDATE properties SET property_code = @property_code, description = @description,
      property_type = 'residential', status = 'active', address_line1 = @address_line1, city = @city, county = @county,
      postal_code = @postal_code, country = 'Kenya', gps_latitude = @lat, gps_longitude = @lng,
      created_at = @stamp, updated_at = @stamp WHERE id = @id`);
    const catalogue = [];
    for (const p of existing) {
      const [county, city, postal, lat, lng] = place(knownTowns[p.name] || p.town);
      update.run({ id: p.id, property_code: nextCode(), description: `${p.name}: residential apartments in ${city}.`,
        address_line1: address(), city, county, postal_code: postal, lat, lng, stamp });
      catalogue.push({ id: p.id, type: 'residential', rent: p.rent_per_unit,
        statuses: { occupied: p.units_occupied, maintenance: p.units_maintenance, reserved: p.units_reserved,
          vacant: p.units_total - p.units_occupied - p.units_maintenance - p.units_reserved } });
    }

    // Forty more over the other four landlords (the first keeps its two), then one without a landlord.
    const rows = [];
    for (let i = 0; i < 41; i += 1) {
      const [county, city, postal, lat, lng] = kit.pick(PLACES);
      const type = i < TYPES.length ? TYPES[i] : kit.pick(TYPES);
      const total = kit.int(2, 30);
      const occupied = kit.int(0, total);
      const maintenance = Math.min(total - occupied, kit.int(0, 2));
      const reserved = Math.min(total - occupied - maintenance, kit.int(0, 1));
      const rent = kit.kes(12000, 250000, 500);
      rows.push({
        agent_id: agentId, landlord_id: i === 40 ? null : landlords[1 + (i % (landlords.length - 1))],
        name: `${city} ${NAMES[i % NAMES.length]}${i >= NAMES.length ? ` ${Math.floor(i / NAMES.length) + 1}` : ''}`,
        town: city, units_total: total, units_occupied: occupied, units_maintenance: maintenance, units_reserved: reserved,
        rent_per_unit: rent, property_code: nextCode(), description: kit.chance(0.7) ? `${type.replace('_', ' ')} property in ${city}, ${county}.` : null,
        property_type: type, status: i % 6 === 5 ? 'inactive' : 'active', address_line1: address(),
        address_line2: kit.chance(0.3) ? `Block ${kit.pick(['A', 'B', 'C'])}` : null, city, county, postal_code: postal,
        country: 'Kenya', gps_latitude: kit.chance(0.85) ? lat : null, gps_longitude: null,
        created_at: kit.at(-kit.int(60 * 24 * 10, 60 * 24 * 400)), updated_at: null,
        _stats: { occupied, maintenance, reserved, vacant: total - occupied - maintenance - reserved }, _lng: lng,
      });
    }
    for (const r of rows) {
      if (r.gps_latitude !== null) r.gps_longitude = r._lng;
      r.updated_at = r.created_at;
    }
    const taken = new Set(existing.map((p) => p.name));
    for (const r of rows) {
      while (taken.has(r.name)) r.name = `${r.name} II`;
      taken.add(r.name);
    }
    const ids = insert('properties', rows.map(({ _stats, _lng, ...r }) => r));
    rows.forEach((r, i) => catalogue.push({ id: ids[i], type: r.property_type, rent: r.rent_per_unit, statuses: r._stats }));

    const units = [];
    for (const p of catalogue) {
      let n = 0;
      for (const status of ['occupied', 'maintenance', 'reserved', 'vacant']) {
        for (let k = 0; k < p.statuses[status]; k += 1) {
          n += 1;
          const floor = Math.floor((n - 1) / 6);
          const rent = Math.max(12000, Math.min(250000, p.rent + kit.int(-4, 4) * 500));
          units.push({
            agent_id: agentId, property_id: p.id, unit_code: `U-${p.id}-${String(n).padStart(3, '0')}`,
            unit_label: `${String.fromCharCode(65 + (floor % 26))}${((n - 1) % 6) + 1}`, unit_type: UNIT_TYPES[p.type],
            status, bedrooms: p.type === 'residential' ? kit.int(1, 4) : null, bathrooms: p.type === 'residential' ? kit.int(1, 3) : null,
            floor_label: floor === 0 ? 'Ground' : `Floor ${floor}`, square_feet: kit.int(300, 2400), rent_amount: rent,
            deposit_amount: rent, agent_commission_rate: 10, availability_date: status === 'vacant' ? kit.day(kit.int(0, 30)) : null,
            created_at: stamp, updated_at: stamp,
          });
        }
      }
    }
    insert('units', units);
  },
});
