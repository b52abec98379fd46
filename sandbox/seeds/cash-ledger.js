'use strict';

const { defineSeed } = require('../lib/seed');

// Four months of the office cash box: rent taken in cash against bills (with
// receipt numbers), deposits, petty-cash spending, cash payouts to landlords
// and a few corrections. Rows are written oldest first and each carries the
// balance after it, so the newest row holds the cash on hand.
module.exports = defineSeed({
  name: 'cash-ledger',
  after: ['billing', 'unit-occupancy'],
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
  run({ db, insert, kit, demo }) {
    if (!demo.agentId) return;
    const staff = [demo.users.admin, demo.users.staff].filter(Boolean);
    const tenants = db.prepare(`SELECT t.id, l.property_id, l.unit_id FROM tenants t
      JOIN leases l ON l.tenant_id = t.id AND l.status = 'active' WHERE t.agent_id = ? ORDER BY t.id`).all(demo.agentId);
    // The bills paid in cash, the demo tenant's first: each payment came through the box.
    const bills = db.prepare(`SELECT b.id, b.tenant_id, pm.amount AS paid_amount FROM bill_payments pm
      JOIN bills b ON b.id = pm.bill_id JOIN tenants t ON t.id = b.tenant_id
      WHERE pm.agent_id = ? AND pm.payment_method = 'cash' ORDER BY (t.user_id IS ?) DESC, pm.id LIMIT 12`)
      .all(demo.agentId, demo.users.tenant || -1);
    const properties = db.prepare('SELECT id, name FROM properties WHERE agent_id = ? ORDER BY id LIMIT 5').all(demo.agentId);
    const landlords = db.prepare(`SELECT COALESCE(company_name, contact_name) AS name FROM landlords WHERE agent_id = ? ORDER BY id`)
      .all(demo.agentId).map((l) => l.name);
    if (!tenants.length || !properties.length) return;
    const DAY = 24 * 60;
    const span = 120 * DAY;
    let receipt = 4100;
    const moves = [];

    moves.push({ minutes: -span, transaction_type: 'adjustment', amount: 20000, description: 'Opening float top-up from the main account', reference_type: 'adjustment' });
    bills.forEach((b, i) => {
      const t = tenants.find((x) => x.id === b.tenant_id) || tenants[0];
      receipt += kit.int(3, 40);
      moves.push({
        minutes: -span + (i + 1) * 9 * DAY + kit.int(8 * 60, 16 * 60), transaction_type: 'credit', amount: b.paid_amount,
        description: `Cash rent received at the office - receipt RCT-${receipt}`, reference_type: 'bill', reference_id: String(b.id),
        tenant_id: t.id, property_id: t.property_id, unit_id: t.unit_id, bill_id: b.id,
      });
    });
    for (let i = 0; i < 8; i += 1) {
      const t = tenants[(i * 3 + 1) % tenants.length];
      receipt += kit.int(3, 40);
      moves.push({
        minutes: -span + kit.int(2, 118) * DAY + kit.int(9 * 60, 17 * 60), transaction_type: 'credit', amount: kit.kes(10000, 45000, 500),
        description: `Cash deposit received - receipt RCT-${receipt}`, reference_type: 'deposit', reference_id: `DEP-${receipt}`,
        tenant_id: t.id, property_id: t.property_id, unit_id: t.unit_id,
      });
    }
    const petty = ['Cleaning supplies', 'Night security allowance', 'Small repair: door lock', 'Small repair: tap washer', 'Garbage collection',
      'Cleaning services', 'Bulb replacement', 'Security guard overtime'];
    for (let i = 0; i < 27; i += 1) {
      const p = properties[i % properties.length];
      moves.push({
        minutes: -span + kit.int(3, 119) * DAY + kit.int(8 * 60, 18 * 60), transaction_type: 'debit', amount: kit.kes(300, 4500, 50),
        description: `${kit.pick(petty)} - ${p.name}`, reference_type: 'expense', reference_id: `EXP-${200 + i}`, property_id: p.id,
      });
    }
    for (let i = 0; i < 5; i += 1) {
      moves.push({
        minutes: -span + (20 + i * 22) * DAY + kit.int(10 * 60, 15 * 60), transaction_type: 'debit', amount: kit.kes(40000, 90000, 1000),
        description: `Cash payout to landlord - ${landlords.length ? kit.pick(landlords) : 'landlord'}`, reference_type: 'landlord_payout',
        reference_id: `PAY-${300 + i}`,
      });
    }
    moves.push({ minutes: -40 * DAY, transaction_type: 'adjustment', amount: -350, description: 'Cash count shortfall', reference_type: 'adjustment' });
    moves.push({ minutes: -75 * DAY, transaction_type: 'adjustment', amount: 5000, description: 'Float top-up from the main account', reference_type: 'adjustment' });

    moves.sort((a, b) => a.minutes - b.minutes);
    let balance = 0;
    const rows = [];
    moves.forEach((m, i) => {
      const change = m.transaction_type === 'debit' ? -m.amount : m.amount;
      // The box never runs dry: a payout larger than the cash held waits for a smaller sum.
      let amount = m.amount;
      if (balance + change < 0) amount = Math.max(50, Math.floor(balance / 2 / 50) * 50);
      balance = Math.round((balance + (m.transaction_type === 'debit' ? -amount : amount)) * 100) / 100;
      const { minutes, ...row } = m;
      rows.push({ ...row, amount, agent_id: demo.agentId, balance_after: balance, recorded_by: staff[i % staff.length] || null,
        created_at: kit.at(minutes) });
    });
    insert('cash_transactions', rows);
  },
});
