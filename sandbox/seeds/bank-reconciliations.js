'use strict';

const { defineSeed } = require('../lib/seed');

// Month-end reconciliations of the active accounts across the four statuses,
// newest statements still open.
module.exports = defineSeed({
  name: 'bank-reconciliations',
  after: ['bank-transactions'],
  schema: `
    CREATE TABLE bank_reconciliations (
      id                    INTEGER PRIMARY KEY,
      agent_id              INTEGER NOT NULL REFERENCES agencies(id),
      bank_account_id       INTEGER NOT NULL REFERENCES bank_accounts(id),
      statement_date        TEXT NOT NULL,
      statement_balance     REAL NOT NULL,
      system_balance        REAL NOT NULL,
      difference            REAL NOT NULL,
      reconciliation_status TEXT NOT NULL,
      notes                 TEXT,
      created_at            TEXT NOT NULL,
      reconciled_at         TEXT,
      reconciled_by         INTEGER REFERENCES users(id)
    );
    CREATE INDEX bank_reconciliations_by_agent ON bank_reconciliations (agent_id, statement_date);
  `,
  run({ db, insert, kit, demo }) {
    const accounts = db.prepare(`SELECT id, current_balance FROM bank_accounts WHERE agent_id = ? AND is_active = 1
      ORDER BY id LIMIT 5`).all(demo.agentId);
    const staff = [demo.users.admin, demo.users.staff].filter(Boolean);
    const monthEnd = (back) => {
      const start = kit.monthStart(-back + 1);
      const d = new Date(`${start}T00:00:00Z`);
      d.setUTCDate(0);
      return d.toISOString().slice(0, 10);
    };
    const notes = [null, 'Bank charges not yet posted', 'Two M-Pesa receipts pending', 'Cheque deposit in transit', null,
      'Interest credited by the bank', null];
    const rows = [];
    for (let back = 5; back >= 1; back -= 1) {
      accounts.slice(0, back === 1 ? 5 : 2).forEach((account, i) => {
        const system = Math.round(account.current_balance * (0.7 + 0.05 * (5 - back)) * 100) / 100;
        const offset = kit.pick([0, 0, 0, 150, -320, 1250.5, -75]);
        const open = back === 1;
        const status = open ? (i % 2 === 0 ? 'pending' : 'in_progress') : offset === 0 ? 'completed' : kit.pick(['completed', 'discrepancy']);
        const date = monthEnd(back);
        rows.push({
          agent_id: demo.agentId, bank_account_id: account.id, statement_date: date,
          statement_balance: Math.round((system + offset) * 100) / 100, system_balance: system, difference: offset,
          reconciliation_status: status, notes: kit.pick(notes), created_at: `${date}T16:00:00.000Z`,
          reconciled_at: open ? null : kit.at(-60 * 24 * (back * 30 - 3)), reconciled_by: open ? null : kit.pick(staff),
        });
      });
    }
    insert('bank_reconciliations', rows);
  },
});
