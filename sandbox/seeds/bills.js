'use strict';

const { defineSeed } = require('../lib/seed');

// Bills in their smallest form: the ones the cash ledger links to.
module.exports = defineSeed({
  name: 'bills',
  after: ['tenants'],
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
    const tenants = db.prepare('SELECT id FROM tenants WHERE agent_id = ? ORDER BY id').all(demo.agentId);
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
