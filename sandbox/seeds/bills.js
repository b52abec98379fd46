'use strict';

const { defineSeed } = require('../lib/seed');

// Bills in their smallest form: the ones the cash ledger links to.
module.exports = defineSeed({
  name: 'bills',
  after: ['unit-occupancy'],
  schema: `
    CREATE TABLE bills (
      id          INTEGER PRIMARY KEY,
      agent_id    INTEGER NOT NULL REFERENCES agencies(id),
      tenant_id   INTEGER REFERENCES tenants(id),
      bill_code   TEXT NOT NULL,
      bill_type   TEXT NOT NULL,
      amount      REAL NOT NULL,
      paid_amount REAL NOT NULL DEFAULT 0,
      status      TEXT NOT NULL,
      created_at  TEXT NOT NULL
    );
  `,
  run({ db, insert, kit, demo }) {
    if (!demo.agentId) return;
    // The demo tenant first, then the others with an active lease.
    const tenants = db.prepare(`SELECT t.id FROM tenants t WHERE t.agent_id = ?
      AND EXISTS (SELECT 1 FROM leases l WHERE l.tenant_id = t.id AND l.status = 'active')
      ORDER BY (t.user_id IS ?) DESC, t.id LIMIT 20`).all(demo.agentId, demo.users.tenant || -1);
    if (tenants.length === 0) return;
    const rows = [];
    for (let i = 0; i < 12; i += 1) {
      const type = i % 4 === 3 ? 'water' : 'rent';
      const amount = type === 'rent' ? kit.kes(18000, 65000, 500) : kit.kes(450, 2300, 10);
      const status = i % 3 === 2 ? 'partially_paid' : 'paid';
      rows.push({
        agent_id: demo.agentId,
        tenant_id: i % 4 === 0 || tenants.length === 1 ? tenants[0].id : tenants[1 + (i % (tenants.length - 1))].id,
        bill_code: kit.code('BILL', 1001 + i),
        bill_type: type,
        amount,
        paid_amount: status === 'paid' ? amount : Math.round(amount / 2),
        status,
        created_at: kit.at(-60 * 24 * (120 - i * 9)),
      });
    }
    insert('bills', rows);
  },
});
