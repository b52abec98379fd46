'use strict';

const { defineSeed } = require('../lib/seed');
const { restateBankLedger } = require('../lib/bank_ledger');

// The office cash box over the book's year: every payment the billing seed
// took in cash (with its receipt number), petty-cash spending, cash payouts to
// landlords, a few corrections, and each Monday the cash above the float
// banked into the collections account (whose ledger shows it too). Rows are written oldest first and each carries the
// balance after it, so the newest row holds the cash on hand.
module.exports = defineSeed({
  name: 'cash-ledger',
  after: ['billing', 'unit-occupancy', 'bank-transactions'],
  schema: `
    CREATE TABLE cash_transactions (
      id               INTEGER PRIMARY KEY,
      agent_id         INTEGER NOT NULL REFERENCES agencies(id),
      transaction_type TEXT NOT NULL CHECK (transaction_type IN ('credit', 'debit', 'adjustment')),
      amount           REAL NOT NULL,
      balance_after    REAL NOT NULL,
      description      TEXT,
      reference_type   TEXT,
      reference_id     TEXT,
      tenant_id        INTEGER REFERENCES tenants(id),
      property_id      INTEGER REFERENCES properties(id),
      unit_id          INTEGER REFERENCES units(id),
      bill_id          INTEGER REFERENCES bills(id),
      recorded_by      INTEGER REFERENCES users(id),
      created_at       TEXT NOT NULL
    );
    CREATE INDEX cash_transactions_by_agent ON cash_transactions (agent_id, created_at);
  `,
  run({ db, insert, kit, demo, now }) {
    if (!demo.agentId) return;
    const agentId = demo.agentId;
    const staff = [demo.users.admin, demo.users.staff].filter(Boolean);
    // Every payment taken in cash, the demo tenant's among them: each came through the box.
    const cash = db.prepare(`SELECT pm.*, b.bill_code, b.bill_type, b.property_id, b.unit_id FROM bill_payments pm
      LEFT JOIN bills b ON b.id = pm.bill_id WHERE pm.agent_id = ? AND pm.payment_method = 'cash' ORDER BY pm.created_at, pm.id`).all(agentId);
    const properties = db.prepare('SELECT id, name FROM properties WHERE agent_id = ? ORDER BY id LIMIT 5').all(agentId);
    const landlords = db.prepare(`SELECT COALESCE(company_name, contact_name) AS name FROM landlords WHERE agent_id = ? ORDER BY id`)
      .all(agentId).map((l) => l.name);
    const bank = db.prepare('SELECT * FROM bank_accounts WHERE agent_id = ? AND is_active = 1 ORDER BY id LIMIT 1').get(agentId);
    if (!properties.length) return;
    const DAY = 24 * 60;
    const firstPaid = cash.length ? Date.parse(cash[0].created_at) : now.getTime() - 120 * DAY * 60_000;
    const span = Math.max(120 * DAY, Math.ceil((now.getTime() - firstPaid) / 60_000) + 2 * DAY);
    const minutesOf = (iso) => Math.round((Date.parse(iso) - now.getTime()) / 60_000);
    const moves = [];

    moves.push({ minutes: -span, transaction_type: 'adjustment', amount: 20000, description: 'Opening float top-up from the main account', reference_type: 'adjustment' });
    for (const p of cash) {
      moves.push({
        minutes: minutesOf(p.created_at), transaction_type: 'credit', amount: p.amount,
        description: `Cash ${p.bill_type ? String(p.bill_type).replace(/_/g, ' ') : ''} payment received at the office - receipt ${p.payment_reference}`.replace(/\s+/g, ' '),
        reference_type: p.bill_id ? 'bill' : 'payment', reference_id: String(p.bill_id || p.id),
        tenant_id: p.tenant_id, property_id: p.property_id, unit_id: p.unit_id, bill_id: p.bill_id,
      });
    }
    const petty = ['Cleaning supplies', 'Night security allowance', 'Small repair: door lock', 'Small repair: tap washer', 'Garbage collection',
      'Cleaning services', 'Bulb replacement', 'Security guard overtime'];
    for (let i = 0; i < 27; i += 1) {
      const p = properties[i % properties.length];
      moves.push({
        minutes: -kit.int(3, 119) * DAY + kit.int(8 * 60, 18 * 60) - 24 * 60, transaction_type: 'debit', amount: kit.kes(300, 4500, 50),
        description: `${kit.pick(petty)} - ${p.name}`, reference_type: 'expense', reference_id: `EXP-${200 + i}`, property_id: p.id,
      });
    }
    for (let i = 0; i < 5; i += 1) {
      moves.push({
        minutes: -120 * DAY + (20 + i * 22) * DAY + kit.int(10 * 60, 15 * 60), transaction_type: 'debit', amount: kit.kes(40000, 90000, 1000),
        description: `Cash payout to landlord - ${landlords.length ? kit.pick(landlords) : 'landlord'}`, reference_type: 'landlord_payout',
        reference_id: `PAY-${300 + i}`,
      });
    }
    moves.push({ minutes: -40 * DAY, transaction_type: 'adjustment', amount: -350, description: 'Cash count shortfall', reference_type: 'adjustment' });
    moves.push({ minutes: -75 * DAY, transaction_type: 'adjustment', amount: 5000, description: 'Float top-up from the main account', reference_type: 'adjustment' });
    // Every Monday at noon what is above the float goes to the bank.
    const banked = [];
    if (bank) {
      const monday = new Date(now.getTime() - span * 60_000);
      monday.setUTCHours(9, 0, 0, 0);
      while (monday.getUTCDay() !== 1) monday.setUTCDate(monday.getUTCDate() + 1);
      for (let t = monday.getTime(); t < now.getTime() - 60 * 60_000; t += 7 * DAY * 60_000) {
        moves.push({ minutes: minutesOf(new Date(t).toISOString()), transaction_type: 'debit', amount: 0, banking: true,
          description: `Cash banked to ${bank.account_name}`, reference_type: 'bank_deposit' });
      }
    }

    moves.sort((a, b) => a.minutes - b.minutes);
    let balance = 0;
    const rows = [];
    moves.forEach((m, i) => {
      let amount = m.amount;
      if (m.banking) {
        amount = Math.floor(Math.max(0, balance - 30000) / 100) * 100;
        if (amount <= 0) return;
      }
      // The box never runs dry: a payout larger than the cash held waits for a smaller sum.
      const change = m.transaction_type === 'debit' ? -amount : amount;
      if (balance + change < 0) amount = Math.max(50, Math.floor(balance / 2 / 50) * 50);
      balance = Math.round((balance + (m.transaction_type === 'debit' ? -amount : amount)) * 100) / 100;
      const { minutes, banking, ...row } = m;
      const at = kit.at(minutes);
      rows.push({ ...row, amount, agent_id: agentId, balance_after: balance, recorded_by: staff[i % staff.length] || null, created_at: at });
      if (banking) banked.push({ amount, at, description: 'Cash banked from the office cash box' });
    });
    insert('cash_transactions', rows);
    if (bank && banked.length) {
      insert('bank_transactions', banked.map((b) => ({
        agent_id: agentId, bank_account_id: bank.id, transaction_type: 'credit', amount: b.amount, running_balance: 0,
        description: b.description, reference_type: 'adjustment', reference_id: null, transaction_date: b.at,
        created_by: staff[0] || null, created_at: b.at,
      })));
      db.prepare('UPDATE bank_accounts SET current_balance = ROUND(current_balance + ?, 2) WHERE id = ?')
        .run(banked.reduce((s, b) => s + b.amount, 0), bank.id);
      restateBankLedger(db, bank.id);
    }
  },
});
