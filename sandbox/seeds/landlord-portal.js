'use strict';

const { defineSeed } = require('../lib/seed');
const { addDays } = require('../lib/clock');

// What the landlord portal shows Kamau Holdings Ltd (LL-0001): twenty months of
// settlements for each of its properties and the settlement ledger built from
// them. The agency's own settlement seed covers the recent months; this module
// adds the older ones, gives every settlement of the landlord its code and
// payment reference, and writes the ledger in date order: a credit of the net
// payable when a settlement is approved, a debit when it is paid, and a few
// adjustments, each entry's balance running on from the one before.

const SCHEMA = `
ALTER TABLE landlord_settlements ADD COLUMN settlement_code TEXT;
ALTER TABLE landlord_settlements ADD COLUMN reference_number TEXT;
CREATE TABLE landlord_ledger_entries (
  id             INTEGER PRIMARY KEY,
  landlord_id    INTEGER NOT NULL REFERENCES landlords(id),
  created_at     TEXT NOT NULL,
  entry_type     TEXT NOT NULL CHECK (entry_type IN ('credit', 'debit', 'adjustment')),
  amount         REAL NOT NULL,
  balance_after  REAL NOT NULL,
  reference_type TEXT,
  reference_id   INTEGER,
  description    TEXT
);
CREATE INDEX landlord_ledger_by_landlord ON landlord_ledger_entries (landlord_id, created_at);
`;

const MONTHS = 20;
const round2 = (n) => Math.round(n * 100) / 100;
const ALNUM = 'ABCDEFGHJKLMNPQRSTUVWXYZ0123456789';

module.exports = defineSeed({
  name: 'landlord-portal',
  // After the payment runs, so the older months added here stay out of the agency's runs.
  after: ['landlords', 'properties', 'settlements', 'payment-runs'],
  schema: SCHEMA,
  run({ db, insert, kit, demo, now }) {
    const landlord = db.prepare("SELECT id, agent_id FROM landlords WHERE landlord_code = 'LL-0001'").get();
    if (!landlord) return;
    const agentId = demo.agentId || landlord.agent_id;
    const properties = db.prepare('SELECT id, name FROM properties WHERE landlord_id = ? ORDER BY id').all(landlord.id);
    if (!properties.length || !agentId) return;
    const today = now.toISOString().slice(0, 10);
    const code = (n) => Array.from({ length: n }, () => kit.pick(ALNUM.split(''))).join('');
    const stampOf = (day, hour) => `${day}T${String(hour).padStart(2, '0')}:${String(kit.int(0, 59)).padStart(2, '0')}:00.000Z`;
    const capped = (day) => (day < today ? day : today);

    // 1. The older months the agency's seed does not hold, all paid.
    const held = new Set(db.prepare('SELECT property_id, period_start FROM landlord_settlements WHERE landlord_id = ?')
      .all(landlord.id).map((r) => `${r.property_id}/${r.period_start}`));
    const older = [];
    for (let offset = -(MONTHS - 1); offset <= 0; offset += 1) {
      const start = kit.monthStart(offset);
      const end = addDays(kit.monthStart(offset + 1), -1);
      properties.forEach((p, i) => {
        if (held.has(`${p.id}/${start}`)) return;
        const collected = round2(i === 0 ? kit.int(980, 1530) * 1000 + kit.int(0, 99) * 10 : kit.int(85, 420) * 1000 + kit.int(0, 99) * 10);
        const commission = round2(collected * (0.08 + kit.int(0, 2) / 100));
        const expenses = round2(kit.int(0, 4) ? collected * kit.int(5, 30) / 1000 : 0);
        const afterPeriod = addDays(end, 1);
        const approved = stampOf(capped(addDays(afterPeriod, kit.int(0, 4))), 7);
        const paid = stampOf(capped(addDays(afterPeriod, kit.int(5, 12))), 9);
        older.push({
          agent_id: agentId, landlord_id: landlord.id, property_id: p.id, period_start: start, period_end: end,
          total_collected: collected, total_commission: commission, total_expenses: expenses,
          net_payable: round2(collected - commission - expenses), status: 'paid', approved_at: approved, paid_at: paid,
          created_at: stampOf(capped(afterPeriod), 6), updated_at: paid,
        });
      });
    }
    // One cancelled and one held back, both among the older months.
    if (older.length > 6) {
      Object.assign(older[3], { status: 'cancelled', paid_at: null, approved_at: null, updated_at: older[3].created_at,
        notes: 'Cancelled: raised twice for the same month' });
      Object.assign(older[6], { status: 'on_hold', paid_at: null, updated_at: older[6].approved_at,
        notes: 'On hold until the water bill dispute is settled' });
    }
    if (older.length) insert('landlord_settlements', older);

    // 2. Codes, payment details and the landlord's notes on every settlement of LL-0001.
    const rows = db.prepare(`SELECT s.*, p.name AS property_name FROM landlord_settlements s JOIN properties p ON p.id = s.property_id
      WHERE s.landlord_id = ? ORDER BY s.period_start, s.property_id`).all(landlord.id);
    const update = db.prepare(`UPDATE landlord_settlements SET settlement_code = ?, reference_number = ?, payment_method = ?,
      notes = COALESCE(notes, ?) WHERE id = ?`);
    const extraNotes = new Map([[2, 'Includes the March water arrears'], [9, 'Repairs to the borehole pump deducted'],
      [15, 'Paid early at the landlord\'s request']]);
    rows.forEach((r, i) => {
      // Two of them were raised before settlement codes existed.
      const settlementCode = i === 1 || i === 12 ? null : `STL-${r.period_start.slice(0, 7).replace('-', '')}-${String(r.id).padStart(4, '0')}`;
      let reference = null;
      let method = r.payment_method;
      if (r.status === 'paid') {
        // The agency's own payouts keep their method; the older months went by bank or M-Pesa.
        if (!method) method = i % 3 === 2 ? 'mpesa' : 'bank_transfer';
        reference = method === 'mpesa' ? `S${code(9)}` : `FT${r.period_start.slice(2, 4)}${String(kit.int(1, 365)).padStart(3, '0')}${code(5)}`;
      }
      update.run(settlementCode, reference, method, extraNotes.get(i) || null, r.id);
    });

    // 3. The ledger, in date order.
    const settled = db.prepare(`SELECT s.id, s.property_id, s.period_start, s.net_payable, s.approved_at, s.paid_at, s.settlement_code,
        p.name AS property_name FROM landlord_settlements s JOIN properties p ON p.id = s.property_id
      WHERE s.landlord_id = ? ORDER BY s.period_start, s.property_id`).all(landlord.id);
    const events = [];
    const monthName = (day) => new Date(`${day}T00:00:00Z`).toLocaleString('en-US', { month: 'long', year: 'numeric', timeZone: 'UTC' });
    for (const s of settled) {
      const label = `${s.property_name} ${monthName(s.period_start)}`;
      if (s.approved_at) {
        events.push({ at: s.approved_at, entry_type: 'credit', amount: s.net_payable, reference_type: 'settlement', reference_id: s.id,
          description: `Settlement ${s.settlement_code || `#${s.id}`} approved: ${label}` });
      }
      if (s.paid_at) {
        events.push({ at: s.paid_at, entry_type: 'debit', amount: s.net_payable, reference_type: 'payout', reference_id: s.id,
          description: `Payout of settlement ${s.settlement_code || `#${s.id}`}: ${label}` });
      }
    }
    const kilimani = settled.find((s) => /Kilimani/.test(s.property_name) && s.approved_at && s.paid_at);
    if (kilimani) {
      events.push({ at: addStamp(kilimani.approved_at, 1), entry_type: 'adjustment', amount: -8500, reference_type: 'maintenance',
        reference_id: null, description: 'Plumbing repair deduction - Kilimani Heights, block B riser' });
    }
    const corrected = settled.filter((s) => s.approved_at && s.paid_at)[8];
    if (corrected) {
      events.push({ at: addStamp(corrected.approved_at, 2), entry_type: 'adjustment', amount: 3200, reference_type: 'settlement',
        reference_id: corrected.id, description: 'Commission correction: rate applied at 10% instead of 9%' });
    }
    events.sort((a, b) => (a.at < b.at ? -1 : a.at > b.at ? 1 : 0));
    let balance = 0;
    const entries = events.map((e) => {
      balance = round2(balance + (e.entry_type === 'debit' ? -e.amount : e.amount));
      return { landlord_id: landlord.id, created_at: e.at, entry_type: e.entry_type, amount: round2(e.amount),
        balance_after: balance, reference_type: e.reference_type, reference_id: e.reference_id, description: e.description };
    });
    // One entry came without a description, one with an empty one.
    if (entries.length > 12) {
      entries[5].description = null;
      entries[11].description = '';
    }
    insert('landlord_ledger_entries', entries);
  },
});

// A stamp some hours after another.
function addStamp(iso, hours) {
  return new Date(Date.parse(iso) + hours * 3600_000).toISOString();
}
