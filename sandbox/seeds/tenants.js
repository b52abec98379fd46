'use strict';

const { defineSeed } = require('../lib/seed');

// The tenant register in its smallest form: who rents which unit of the five
// dashboard properties. The demo tenant account is one of them.
module.exports = defineSeed({
  name: 'tenants',
  after: ['properties'],
  schema: `
    CREATE TABLE tenants (
      id          INTEGER PRIMARY KEY,
      agent_id    INTEGER NOT NULL REFERENCES agencies(id),
      user_id     INTEGER REFERENCES users(id),
      first_name  TEXT NOT NULL,
      last_name   TEXT NOT NULL,
      phone       TEXT,
      property_id INTEGER REFERENCES properties(id),
      unit_id     INTEGER REFERENCES units(id),
      unit_label  TEXT,
      status      TEXT NOT NULL DEFAULT 'active',
      created_at  TEXT NOT NULL
    );
    CREATE INDEX tenants_by_agent ON tenants (agent_id, status);
  `,
  run({ db, insert, kit, demo }) {
    if (!demo.agentId) return;
    const five = db.prepare(`SELECT id, name FROM properties WHERE agent_id = ? ORDER BY id LIMIT 5`).all(demo.agentId);
    if (five.length === 0) return;
    const unitsOf = db.prepare(`SELECT id, unit_label FROM units WHERE property_id = ? ORDER BY id`);
    const free = new Map(five.map((p) => [p.id, unitsOf.all(p.id)]));
    const take = (propertyId) => {
      const list = free.get(propertyId) || [];
      return list.length ? list.splice(kit.int(0, list.length - 1), 1)[0] : null;
    };
    const rows = [];
    const grace = db.prepare('SELECT first_name, last_name, phone FROM users WHERE id = ?').get(demo.users.tenant || -1);
    const westlands = five.find((p) => p.name === 'Westlands Court') || five[0];
    for (let i = 0; i < 20; i += 1) {
      const property = i === 0 ? westlands : five[i % five.length];
      const unit = take(property.id);
      const person = i === 0 && grace ? grace : { ...kit.person(), phone: kit.phone() };
      rows.push({
        agent_id: demo.agentId,
        user_id: i === 0 && grace ? demo.users.tenant : null,
        first_name: person.first_name,
        last_name: person.last_name,
        phone: person.phone,
        property_id: property.id,
        unit_id: unit ? unit.id : null,
        unit_label: unit ? unit.unit_label : `${kit.pick(['A', 'B', 'C'])}${kit.int(1, 12)}`,
        status: i % 9 === 8 ? 'inactive' : 'active',
        created_at: kit.at(-60 * 24 * kit.int(150, 400)),
      });
    }
    insert('tenants', rows);
  },
});
