'use strict';

const { defineSeed } = require('../lib/seed');
const { nairobiDay, addDays } = require('../lib/clock');

// The agency's commission ledger: a credit of the unit's commission rate on
// rent payments received, a debit at each month's end moving what was earned
// to the operations account, and a few adjustments. Amounts of credits and
// debits are positive; an adjustment carries its own sign. Each entry holds
// the balance after it, from the oldest to the newest.

const MONTHS = 8;
const CREDITS_A_MONTH = 6;
const DEFAULT_RATE = 10;

const round2 = (n) => Math.round(n * 100) / 100;
const monthStart = (day, back) => {
  const d = new Date(`${day.slice(0, 7)}-01T00:00:00Z`);
  d.setUTCMonth(d.getUTCMonth() - back);
  return d.toISOString().slice(0, 10);
};
// 09:00 Nairobi time of a day, plus some minutes, as an ISO instant.
const stampOf = (day, minutes) => new Date(Date.parse(`${day}T06:00:00Z`) + minutes * 60_000).toISOString();

module.exports = defineSeed({
  name: 'agent-commissions',
  after: ['properties', 'billing', 'bank-accounts'],
  schema: `
    CREATE TABLE agent_commission_entries (
      id             INTEGER PRIMARY KEY,
      agent_id       INTEGER NOT NULL REFERENCES agencies(id),
      entry_type     TEXT NOT NULL CHECK (entry_type IN ('credit', 'debit', 'adjustment')),
      reference_type TEXT,
      reference_id   INTEGER,
      property_id    INTEGER REFERENCES properties(id),
      unit_id        INTEGER REFERENCES units(id),
      unit_label     TEXT,
      amount         REAL NOT NULL,
      balance_after  REAL NOT NULL,
      description    TEXT,
      created_at     TEXT NOT NULL
    );
    CREATE INDEX agent_commission_entries_by_agent ON agent_commission_entries (agent_id, created_at);
  `,
  run({ db, insert, demo, now }) {
    if (!demo.agentId) return;
    const agentId = demo.agentId;
    const today = nairobiDay(now);
    const first = monthStart(today, MONTHS - 1);
    const payments = db.prepare(`SELECT p.id, p.amount, p.paid_on, p.payment_method, p.payment_reference,
        b.property_id, b.unit_id, u.unit_label, u.agent_commission_rate AS rate, pr.name AS property_name
      FROM bill_payments p JOIN bills b ON b.id = p.bill_id JOIN units u ON u.id = b.unit_id
      JOIN properties pr ON pr.id = b.property_id
      WHERE p.agent_id = ? AND b.bill_type = 'rent' AND p.payment_method <> 'adjustment' AND p.paid_on >= ? AND p.paid_on <= ?
      ORDER BY p.paid_on, p.id`).all(agentId, first, today);

    const entries = [];
    for (let m = MONTHS - 1; m >= 0; m -= 1) {
      const start = monthStart(today, m);
      const end = addDays(monthStart(today, m - 1), -1);
      const inMonth = payments.filter((p) => p.paid_on >= start && p.paid_on <= end);
      const step = Math.max(1, Math.floor(inMonth.length / CREDITS_A_MONTH));
      const chosen = inMonth.filter((_, i) => i % step === 0).slice(0, CREDITS_A_MONTH);
      chosen.forEach((p, i) => {
        const rate = p.rate === null || p.rate === undefined ? DEFAULT_RATE : p.rate;
        const via = /mpesa|paybill|mobile/.test(p.payment_method || '') ? 'M-Pesa' : 'bank';
        entries.push({
          entry_type: 'credit', reference_type: 'tenant_payment', reference_id: p.id, property_id: p.property_id,
          unit_id: p.unit_id, unit_label: p.unit_label, amount: round2((p.amount * rate) / 100),
          description: `Commission ${rate}% on rent paid for ${p.property_name} ${p.unit_label} (${via} ref ${p.payment_reference || p.id})`,
          created_at: stampOf(p.paid_on, 30 + i), _month: m, _payment: p, _rate: rate,
        });
      });
    }
    // Two entries keep the generated labels the units once had.
    const credits = entries.filter((e) => e.entry_type === 'credit');
    if (credits.length > 3) {
      credits[1].unit_label = 'property_units_unit_label_l_12_b';
      credits[3].unit_label = 'property_units_unit_label_7';
    }
    // A reversed payment and a rate correction, a few days after the credit they mend.
    const reversed = credits.find((e) => e._month === MONTHS - 3);
    if (reversed) {
      entries.push({
        entry_type: 'adjustment', reference_type: 'tenant_payment', reference_id: reversed.reference_id,
        property_id: reversed.property_id, unit_id: reversed.unit_id, unit_label: reversed.unit_label, amount: -reversed.amount,
        description: `Reversal of commission: payment ${reversed._payment.payment_reference || reversed.reference_id} was reversed`,
        created_at: stampOf(addDays(reversed._payment.paid_on, 2), 90), _month: reversed._month,
      });
    }
    const corrected = credits.filter((e) => e._month === MONTHS - 5)[2];
    if (corrected) {
      const extra = round2((corrected._payment.amount * 2) / 100);
      entries.push({
        entry_type: 'adjustment', reference_type: 'tenant_payment', reference_id: corrected.reference_id,
        property_id: corrected.property_id, unit_id: corrected.unit_id, unit_label: corrected.unit_label, amount: extra,
        description: `Rate correction: commission at ${corrected._rate + 2}% instead of ${corrected._rate}%`,
        created_at: stampOf(addDays(corrected._payment.paid_on, 3), 75), _month: corrected._month,
      });
    }
    const late = credits.filter((e) => e._month === 1)[0];
    if (late) {
      entries.push({
        entry_type: 'adjustment', reference_type: 'tenant_payment', reference_id: late.reference_id,
        property_id: late.property_id, unit_id: late.unit_id, unit_label: late.unit_label, amount: -round2(late.amount / 2),
        description: 'Rate correction: half of the commission refunded to the landlord',
        created_at: stampOf(addDays(late._payment.paid_on, 1), 120), _month: late._month,
      });
    }
    // Month-end transfers of what the month earned, for the months that have ended.
    for (let m = MONTHS - 1; m >= 1; m -= 1) {
      const earned = round2(entries.filter((e) => e._month === m)
        .reduce((sum, e) => sum + (e.entry_type === 'debit' ? -e.amount : e.amount), 0));
      if (earned <= 0) continue;
      const last = addDays(monthStart(today, m - 1), -1);
      entries.push({
        entry_type: 'debit', reference_type: 'commission_transfer', reference_id: null, property_id: null, unit_id: null,
        unit_label: null, amount: earned, description: `Transfer of ${last.slice(0, 7)} commission to Makao Homes Operations`,
        created_at: stampOf(last, 600), _month: m,
      });
    }

    entries.sort((a, b) => (a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : 0));
    let balance = 0;
    insert('agent_commission_entries', entries.map(({ _month, _payment, _rate, ...e }) => {
      balance = round2(balance + (e.entry_type === 'debit' ? -e.amount : e.amount));
      return { ...e, agent_id: agentId, balance_after: balance };
    }));
  },
});
