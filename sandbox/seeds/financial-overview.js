'use strict';

const { defineSeed } = require('../lib/seed');

// The demo agency's pending landlord settlements per month for the last five
// years: the overview's figures until the settlement ledger sums its own
// records (expenses come from the general expenses, cash on hand from the
// cash box). The old monthly expense column stays for databases built before.
module.exports = defineSeed({
  name: 'financial-overview',
  schema: `
    CREATE TABLE financial_months (
      agent_id            INTEGER NOT NULL REFERENCES agencies(id),
      month               TEXT NOT NULL,
      expenses            REAL NOT NULL,
      pending_settlements REAL NOT NULL,
      PRIMARY KEY (agent_id, month)
    );`,
  run({ insert, kit, demo }) {
    const rows = [];
    for (let offset = -59; offset <= 0; offset += 1) {
      rows.push({
        agent_id: demo.agentId,
        month: kit.monthStart(offset).slice(0, 7),
        expenses: kit.kes(45000, 180000, 500),
        pending_settlements: kit.kes(250000, 900000, 1000),
      });
    }
    insert('financial_months', rows);
  },
});
