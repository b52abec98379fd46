'use strict';

const { defineSeed } = require('../lib/seed');

// The payout batches: one run per batch payout of approved settlements, with
// one schedule item per settlement holding the landlord's payout channel as
// it stood when the run was made (later changes to the landlord's details do
// not rewrite a schedule already paid).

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
});
