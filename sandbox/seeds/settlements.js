'use strict';

const { defineSeed } = require('../lib/seed');
const { nairobiDay, addDays } = require('../lib/clock');

// What the agency owes its landlords: one settlement per property and month
// over the last eight months, and one per unit for the landlords who are
// settled unit by unit. Collected is what the month's rent payments brought
// in, less the agency's commission (8 to 10 % by property) and the month's
// small outgoings. Older months are paid, the previous month is approved or
// pending, the current month is a draft.

// Landlords whose settlements are made per unit.
const PER_UNIT_LANDLORDS = ['Hassan Omar'];
const MONTHS = 8;

const round2 = (n) => Math.round(n * 100) / 100;

module.exports = defineSeed({
  name: 'settlements',
  after: ['landlords', 'properties', 'billing', 'bank-accounts', 'cash-ledger', 'partner-holdings'],
  schema: `
    CREATE TABLE landlord_settlements (
      id               INTEGER PRIMARY KEY,
      agent_id         INTEGER NOT NULL REFERENCES agencies(id),
      landlord_id      INTEGER NOT NULL REFERENCES landlords(id),
      property_id      INTEGER NOT NULL REFERENCES properties(id),
      unit_id          INTEGER REFERENCES units(id),
      unit_label       TEXT,
      period_start     TEXT NOT NULL,
      period_end       TEXT NOT NULL,
      total_collected  REAL NOT NULL,
      total_commission REAL NOT NULL,
      total_expenses   REAL NOT NULL DEFAULT 0,
      net_payable      REAL NOT NULL,
      currency         TEXT NOT NULL DEFAULT 'KES',
      status           TEXT NOT NULL,
      approved_at      TEXT,
      approved_by      INTEGER REFERENCES users(id),
      paid_at          TEXT,
      paid_by          INTEGER REFERENCES users(id),
      payment_method   TEXT,
      bank_account_id  INTEGER REFERENCES bank_accounts(id),
      notes            TEXT,
      payment_run_id   INTEGER,
      created_at       TEXT NOT NULL,
      updated_at       TEXT NOT NULL
    );
    CREATE INDEX landlord_settlements_by_agent ON landlord_settlements (agent_id, period_start);
  `,
  run({ db, insert, kit, demo, now }) {
    if (!demo.agentId) return;
    const agentId = demo.agentId;
    const staff = [demo.users.admin, demo.users.staff].filter(Boolean);
    const today = nairobiDay(now);
    const properties = db.prepare(`SELECT p.id, p.name, p.landlord_id, l.company_name, l.contact_name FROM properties p
      JOIN landlords l ON l.id = p.landlord_id WHERE p.agent_id = ? ORDER BY p.id`).all(agentId);
    if (!properties.length) return;
    const payouts = db.prepare(`SELECT a.id FROM bank_accounts a WHERE a.agent_id = ? AND a.is_active = 1
      ORDER BY a.account_name = 'Makao Homes Operations' DESC, a.id LIMIT 1`).get(agentId);
    // The month's rent received, by property or by unit.
    const rentOfProperty = db.prepare(`SELECT COALESCE(SUM(pm.amount), 0) AS s FROM bill_payments pm JOIN bills b ON b.id = pm.bill_id
      WHERE b.property_id = ? AND b.bill_type = 'rent' AND substr(pm.paid_on, 1, 10) BETWEEN ? AND ?`);
    const rentOfUnit = db.prepare(`SELECT COALESCE(SUM(pm.amount), 0) AS s FROM bill_payments pm JOIN bills b ON b.id = pm.bill_id
      WHERE b.unit_id = ? AND b.bill_type = 'rent' AND substr(pm.paid_on, 1, 10) BETWEEN ? AND ?`);
    const unitsLet = db.prepare(`SELECT DISTINCT u.id, u.unit_label FROM leases le JOIN units u ON u.id = le.unit_id
      WHERE le.property_id = ? AND le.lease_start_date <= ? AND (le.lease_end_date IS NULL OR le.lease_end_date >= ?)
      ORDER BY u.unit_label, u.id`);

    const rows = [];
    const stampOf = (day, hour) => `${day}T${String(hour).padStart(2, '0')}:${String(kit.int(0, 59)).padStart(2, '0')}:00.000Z`;
    for (let offset = -(MONTHS - 1); offset <= 0; offset += 1) {
      const start = kit.monthStart(offset);
      const end = addDays(kit.monthStart(offset + 1), -1);
      const upTo = end < today ? end : today;
      for (const p of properties) {
        const rate = 0.08 + (p.id % 3) / 100;
        const perUnit = PER_UNIT_LANDLORDS.includes(p.contact_name) && !p.company_name;
        const places = perUnit ? unitsLet.all(p.id, end, start).map((u) => ({ unitId: u.id, label: u.unit_label })) : [{ unitId: null, label: null }];
        for (const place of places) {
          const collected = round2((place.unitId ? rentOfUnit.get(place.unitId, start, upTo) : rentOfProperty.get(p.id, start, upTo)).s);
          // Nothing collected: no settlement, except the month under way.
          if (collected <= 0 && (place.unitId || offset < 0)) continue;
          const commission = round2(collected * rate);
          const expenses = place.unitId ? 0 : round2(collected * kit.int(0, 25) / 1000);
          let status = 'draft';
          if (offset <= -2) status = 'paid';
          else if (offset === -1) status = kit.chance(0.5) ? 'approved' : 'pending';
          rows.push({
            agent_id: agentId, landlord_id: p.landlord_id, property_id: p.id, unit_id: place.unitId, unit_label: place.label,
            period_start: start, period_end: end, total_collected: collected, total_commission: commission, total_expenses: expenses,
            net_payable: round2(collected - commission - expenses), status,
            created_at: stampOf(addDays(end, 1) < today ? addDays(end, 1) : today, 6),
          });
        }
      }
    }
    // The demo landlord's book shows every status: last month's first property approved, the second pending.
    const kamau = properties.filter((p) => p.company_name === 'Kamau Holdings Ltd').map((p) => p.id);
    const lastMonth = kit.monthStart(-1);
    rows.filter((r) => r.period_start === lastMonth && kamau.includes(r.property_id)).forEach((r, i) => {
      r.status = i === 0 ? 'approved' : 'pending';
    });
    // One held back for a reason the status list does not name.
    const held = rows.find((r) => r.period_start === lastMonth && !kamau.includes(r.property_id) && !r.unit_id);
    if (held) {
      held.status = 'on_hold';
      held.notes = 'Held back: the landlord disputes the water charges';
    }
    // Two units carry the generated label keys of the unit catalogue.
    const unitRows = rows.filter((r) => r.unit_id);
    if (unitRows.length >= 2) {
      unitRows[0].unit_label = 'property_units_unit_label_l_12_b';
      unitRows[1].unit_label = 'property_units_unit_label_7';
    }

    for (const r of rows) {
      const afterPeriod = addDays(r.period_end, 1);
      if (r.status === 'approved' || r.status === 'paid') {
        // Approved within the first days after the period (never after today).
        const day = addDays(afterPeriod, kit.int(0, 4));
        r.approved_at = stampOf(day < today ? day : today, 7);
        r.approved_by = staff.length ? kit.pick(staff) : null;
      }
      if (r.status === 'paid') {
        const day = addDays(afterPeriod, kit.int(5, 12));
        r.paid_at = stampOf(day < today ? day : today, 9);
        r.paid_by = staff.length ? kit.pick(staff) : null;
        r.payment_method = 'bank';
        r.bank_account_id = payouts ? payouts.id : null;
      }
      r.updated_at = r.paid_at || r.approved_at || r.created_at;
    }
    insert('landlord_settlements', rows);
  },
});
