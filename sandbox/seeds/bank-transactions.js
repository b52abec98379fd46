'use strict';

const { defineSeed } = require('../lib/seed');

// Four months of the accounts' own movements (expenses, settlements,
// corrections); tenant payments come from the billing seed's book. Running balances are
// worked back from the account's current balance, so the newest row ends on it.
module.exports = defineSeed({
  name: 'bank-transactions',
  schema: `
    CREATE TABLE bank_transactions (
      id               INTEGER PRIMARY KEY,
      agent_id         INTEGER NOT NULL REFERENCES agencies(id),
      bank_account_id  INTEGER NOT NULL REFERENCES bank_accounts(id),
      transaction_type TEXT NOT NULL CHECK (transaction_type IN ('credit', 'debit')),
      amount           REAL NOT NULL,
      running_balance  REAL NOT NULL,
      description      TEXT,
      reference_type   TEXT NOT NULL,
      reference_id     INTEGER,
      transaction_date TEXT NOT NULL,
      created_by       INTEGER REFERENCES users(id),
      created_at       TEXT NOT NULL
    );
    CREATE INDEX bank_transactions_by_account ON bank_transactions (agent_id, bank_account_id, transaction_date);
  `,
  run({ db, insert, kit, demo }) {
    const accounts = db.prepare(`SELECT a.id, a.current_balance, a.account_name FROM bank_accounts a
      WHERE a.agent_id = ? AND a.is_active = 1 ORDER BY a.id`).all(demo.agentId);
    const properties = db.prepare('SELECT name FROM properties WHERE agent_id = ? ORDER BY id').all(demo.agentId).map((p) => p.name);
    const landlords = db.prepare('SELECT COALESCE(company_name, contact_name) AS name FROM landlords WHERE agent_id = ? ORDER BY id')
      .all(demo.agentId).map((l) => l.name);
    const staff = [demo.users.admin, demo.users.staff].filter(Boolean);
    const kinds = [
      [0.45, () => ({ type: 'debit', ref: 'expense', amount: kit.kes(1500, 48000, 50), text: `${kit.pick(['Plumbing repair', 'Electrical repair', 'Security services', 'Cleaning services', 'Water bill', 'Garbage collection'])} - ${kit.pick(properties)}` })],
      [0.25, () => ({ type: 'debit', ref: 'expense', amount: kit.kes(80000, 450000, 1000), text: `Landlord settlement - ${kit.pick(landlords)}` })],
      [0.18, () => ({ type: kit.chance(0.5) ? 'credit' : 'debit', ref: 'adjustment', amount: kit.kes(100, 5000, 10), text: kit.pick(['Bank charges correction', 'Opening balance correction', 'Interest earned', 'Bank charges']) })],
      [0.12, () => ({ type: kit.chance(0.5) ? 'credit' : 'debit', ref: 'reconciliation', amount: kit.kes(50, 2500, 10), text: 'Reconciliation adjustment' })],
    ];
    const draw = () => {
      let r = kit.rand();
      for (const [weight, make] of kinds) {
        if (r < weight) return make();
        r -= weight;
      }
      return kinds[0][1]();
    };

    const rows = [];
    for (const account of accounts) {
      const count = kit.int(22, 34);
      const moves = Array.from({ length: count }, () => ({ ...draw(), minutes: -kit.int(30, 120 * 24 * 60) }))
        .sort((a, b) => a.minutes - b.minutes);
      let balance = account.current_balance;
      const balances = [];
      for (let i = moves.length - 1; i >= 0; i -= 1) {
        balances[i] = balance;
        balance -= moves[i].type === 'credit' ? moves[i].amount : -moves[i].amount;
      }
      moves.forEach((m, i) => {
        const at = kit.at(m.minutes);
        rows.push({
          agent_id: demo.agentId, bank_account_id: account.id, transaction_type: m.type, amount: m.amount,
          running_balance: Math.round(balances[i] * 100) / 100, description: m.text, reference_type: m.ref,
          reference_id: m.ref === 'expense' ? kit.int(1000, 9999) : null,
          transaction_date: at, created_by: kit.pick(staff), created_at: at,
        });
      });
    }
    rows.sort((a, b) => (a.transaction_date < b.transaction_date ? -1 : 1));
    insert('bank_transactions', rows);
  },
});
