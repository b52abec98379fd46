'use strict';

const { defineSeed } = require('../lib/seed');

// The payout batches: one run per batch payout of approved settlements, with
// one schedule item per settlement holding the landlord's payout channel as
// it stood when the run was made (later changes to the landlord's details do
// not rewrite a schedule already paid).

const RUNS_A_MONTH = 5;

module.exports = defineSeed({
  name: 'payment-runs',
  after: ['settlements'],
  schema: `
    CREATE TABLE payment_runs (
      id                INTEGER PRIMARY KEY,
      agent_id          INTEGER NOT NULL REFERENCES agencies(id),
      run_reference     TEXT NOT NULL,
      run_type          TEXT NOT NULL DEFAULT 'batch',
      status            TEXT NOT NULL,
      payment_method    TEXT NOT NULL,
      bank_account_id   INTEGER REFERENCES bank_accounts(id),
      processed_at      TEXT,
      processed_by      INTEGER REFERENCES users(id),
      notes             TEXT,
      total_amount      REAL NOT NULL,
      total_settlements INTEGER NOT NULL,
      created_at        TEXT NOT NULL,
      updated_at        TEXT NOT NULL
    );
    CREATE INDEX payment_runs_by_agent ON payment_runs (agent_id, processed_at);
    CREATE TABLE payment_run_items (
      id                              INTEGER PRIMARY KEY,
      payment_run_id                  INTEGER NOT NULL REFERENCES payment_runs(id),
      settlement_id                   INTEGER NOT NULL REFERENCES landlord_settlements(id),
      landlord_id                     INTEGER NOT NULL REFERENCES landlords(id),
      amount                          REAL NOT NULL,
      landlord_payment_method         TEXT,
      landlord_account_name           TEXT,
      landlord_account_number         TEXT,
      landlord_bank_name              TEXT,
      landlord_mobile_money_number    TEXT,
      landlord_paybill_number         TEXT,
      landlord_paybill_account_number TEXT,
      created_at                      TEXT NOT NULL
    );
    CREATE INDEX payment_run_items_by_run ON payment_run_items (payment_run_id);
  `,
  run({ db, insert, demo }) {
    if (!demo.agentId) return;
    const agentId = demo.agentId;
    const account = db.prepare(`SELECT id FROM bank_accounts WHERE agent_id = ? AND account_name = 'Makao Homes Operations'`).get(agentId);
    // A landlord the agency paid by bank has a payout channel on file: a bank account for those the landlords
    // seed left without one (or with cash only), so every payee of a run names its method, bank and account.
    const BANKS = [['KCB Bank', 'Moi Avenue'], ['Equity Bank', 'Westlands'], ['Co-operative Bank', 'Upper Hill'], ['NCBA Bank', 'Mombasa Road']];
    const unpaid = db.prepare(`SELECT l.id, COALESCE(l.company_name, l.contact_name) AS holder, l.created_at,
        (SELECT COUNT(*) FROM landlord_payment_details d WHERE d.landlord_id = l.id AND d.status = 'active') AS held FROM landlords l
      WHERE l.agent_id = ? AND EXISTS (SELECT 1 FROM landlord_settlements s WHERE s.landlord_id = l.id AND s.status = 'paid')
        AND NOT EXISTS (SELECT 1 FROM landlord_payment_details d WHERE d.landlord_id = l.id AND d.status = 'active'
          AND d.payment_method <> 'cash')
      ORDER BY l.id`).all(agentId);
    insert('landlord_payment_details', unpaid.map((l, i) => ({
      landlord_id: l.id, payment_method: 'bank_transfer', account_name: l.holder, account_number: `12${String(40000000 + l.id * 7919).slice(0, 8)}`,
      bank_name: BANKS[i % BANKS.length][0], bank_branch: BANKS[i % BANKS.length][1], status: 'active', is_primary: l.held ? 0 : 1, notes: null,
      created_at: l.created_at, updated_at: l.created_at,
    })));
    // Five runs a paid month, of 2 to 12 settlements each; the month's other
    // settlements were paid out one by one.
    const paid = db.prepare(`SELECT s.id, s.landlord_id, s.net_payable, s.paid_at, s.paid_by, s.period_start FROM landlord_settlements s
      WHERE s.agent_id = ? AND s.status = 'paid' ORDER BY s.period_start, s.paid_at, s.id`).all(agentId);
    const months = new Map();
    for (const s of paid) {
      if (!months.has(s.period_start)) months.set(s.period_start, []);
      months.get(s.period_start).push(s);
    }
    const batches = [];
    for (const rows of months.values()) {
      let next = 0;
      for (let k = 0; k < RUNS_A_MONTH && next < rows.length; k += 1) {
        const size = 2 + ((batches.length * 7) % 11);
        batches.push(rows.slice(next, next + size));
        next += size;
      }
    }
    // A bank run pays into an account: cash is the channel of payouts one by one.
    const payoutOf = db.prepare(`SELECT * FROM landlord_payment_details WHERE landlord_id = ? AND status = 'active'
      ORDER BY payment_method = 'cash', is_primary DESC, id LIMIT 1`);
    const link = db.prepare('UPDATE landlord_settlements SET payment_run_id = ? WHERE id = ?');
    const numbers = new Map();
    batches.forEach((items, n) => {
      const at = items.reduce((last, s) => (s.paid_at > last ? s.paid_at : last), items[0].paid_at);
      const year = at.slice(0, 4);
      numbers.set(year, (numbers.get(year) || 0) + 1);
      // Two runs still processing and two that failed, among the latest; one reference typed by hand.
      const fromEnd = batches.length - 1 - n;
      const status = fromEnd === 1 || fromEnd === 4 ? 'processing' : fromEnd === 2 || fromEnd === 6 ? 'failed' : 'completed';
      const reference = n === 3 ? `PR ${year}/${at.slice(5, 7)} batch` : `PR-${year}-${String(numbers.get(year)).padStart(4, '0')}`;
      const total = Math.round(items.reduce((sum, s) => sum + s.net_payable, 0) * 100) / 100;
      const [runId] = insert('payment_runs', [{
        agent_id: agentId, run_reference: reference, run_type: 'batch', status, payment_method: 'bank',
        bank_account_id: account ? account.id : null, processed_at: at, processed_by: items[0].paid_by,
        notes: status === 'failed' ? 'The bank rejected the file; the settlements were paid one by one'
          : n % 5 === 0 ? `Monthly landlord payouts for ${items[0].period_start.slice(0, 7)}` : null,
        total_amount: total, total_settlements: items.length, created_at: at, updated_at: at,
      }]);
      insert('payment_run_items', items.map((s) => {
        const d = payoutOf.get(s.landlord_id) || {};
        return {
          payment_run_id: runId, settlement_id: s.id, landlord_id: s.landlord_id, amount: s.net_payable,
          landlord_payment_method: d.payment_method, landlord_account_name: d.account_name, landlord_account_number: d.account_number,
          landlord_bank_name: d.bank_name, landlord_mobile_money_number: d.mobile_money_number, landlord_paybill_number: d.paybill_number,
          landlord_paybill_account_number: d.paybill_account_number, created_at: at,
        };
      }));
      for (const s of items) link.run(runId, s.id);
    });
  },
});
