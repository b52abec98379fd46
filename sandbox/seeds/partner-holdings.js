'use strict';

const { defineSeed } = require('../lib/seed');
const { KNOWN_PROPERTIES, chatPartnerRecords } = require('../lib/chat_partners');

// What the chat's contact panel shows about the landlords the staff talk to:
// every landlord in a direct conversation (the demo landlord aside, whose two
// properties stay as they are) owns two to six of the catalogue's properties,
// of several types and sizes. Their share comes out of the forty catalogue
// properties the three big owners held (eleven each); each keeps its
// dashboard property and the first of its others. Ownership moves before the
// settlements are drawn up, and the maintenance requests of a moved property
// follow its new owner. The tenants' side is partner-units.

// Properties held by each partner landlord, in id order (the demo landlord left out).
const HOLDINGS = [4, 3, 3, 2, 3, 2, 5, 2, 3, 2, 2, 2];

module.exports = defineSeed({
  name: 'partner-holdings',
  after: ['chat', 'landlords', 'maintenance', 'properties'],
  run({ db, demo }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const partners = chatPartnerRecords(db, 'landlords', agentId, demo.users.landlord);
    const known = new Set(KNOWN_PROPERTIES);
    const owned = db.prepare(`SELECT id, name, landlord_id FROM properties WHERE agent_id = ? AND archived_at IS NULL
      ORDER BY id`).all(agentId);
    // Each keeps what it holds up to its share; the rest is dealt round by round to those short
    // of theirs, so each new owner gets a mix of types and sizes.
    const pool = [];
    const wanted = partners.map((id, k) => {
      let room = HOLDINGS[k % HOLDINGS.length] - owned.filter((p) => p.landlord_id === id && known.has(p.name)).length;
      for (const p of owned.filter((o) => o.landlord_id === id && !known.has(o.name))) {
        if (room > 0) room -= 1;
        else pool.push(p.id);
      }
      return room;
    });
    pool.sort((a, b) => a - b);
    const move = db.prepare('UPDATE properties SET landlord_id = ? WHERE id = ?');
    let next = 0;
    while (next < pool.length && wanted.some((w) => w > 0)) {
      partners.forEach((landlordId, k) => {
        if (next < pool.length && wanted[k] > 0) {
          move.run(landlordId, pool[next]);
          wanted[k] -= 1;
          next += 1;
        }
      });
    }
    db.prepare(`UPDATE maintenance_requests SET landlord_id = (SELECT p.landlord_id FROM properties p
      WHERE p.id = maintenance_requests.property_id) WHERE agent_id = ?`).run(agentId);

  },
});
