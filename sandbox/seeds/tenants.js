'use strict';

const { defineSeed } = require('../lib/seed');

// The tenant register's own columns and rows on top of the occupancy seed:
// contact and identity details, the lease terms the allocation form sets,
// deposits paid by M-Pesa or bank transfer, and tenants in the other states
// (prospects waiting for a unit, inactive and archived ones).
const SCHEMA = `
ALTER TABLE tenants ADD COLUMN alternate_phone TEXT;
ALTER TABLE tenants ADD COLUMN date_of_birth TEXT;
ALTER TABLE tenants ADD COLUMN occupation TEXT;
ALTER TABLE tenants ADD COLUMN employer TEXT;
ALTER TABLE tenants ADD COLUMN notes TEXT;
ALTER TABLE leases ADD COLUMN billing_frequency TEXT NOT NULL DEFAULT 'monthly';
ALTER TABLE leases ADD COLUMN payment_due_day INTEGER NOT NULL DEFAULT 1;
ALTER TABLE leases ADD COLUMN rent_payment_method TEXT;
ALTER TABLE leases ADD COLUMN deposit_payment_method TEXT;
ALTER TABLE leases ADD COLUMN rent_bank_account_id INTEGER;
ALTER TABLE leases ADD COLUMN deposit_bank_account_id INTEGER;
CREATE TABLE tenant_deposits (
  id             INTEGER PRIMARY KEY,
  agent_id       INTEGER NOT NULL REFERENCES agencies(id),
  tenant_id      INTEGER NOT NULL REFERENCES tenants(id),
  lease_id       INTEGER REFERENCES leases(id),
  unit_id        INTEGER REFERENCES units(id),
  amount         REAL NOT NULL,
  amount_paid    REAL NOT NULL DEFAULT 0,
  payment_method TEXT,
  reference      TEXT,
  status         TEXT NOT NULL,
  paid_at        TEXT,
  created_at     TEXT NOT NULL
);
CREATE INDEX tenant_deposits_by_tenant ON tenant_deposits (tenant_id);
`;

const OCCUPATIONS = [
  ['Nurse', 'Kenyatta National Hospital'], ['Teacher', 'Moi Girls School'], ['Software Developer', 'Safaricom PLC'],
  ['Accountant', 'KCB Group'], ['Civil Engineer', 'Kenya Urban Roads Authority'], ['Sales Manager', 'East African Breweries'],
  ['Pharmacist', 'Goodlife Pharmacy'], ['Lecturer', 'University of Nairobi'], ['Architect', 'Gibb Africa'],
  ['Business Owner', null], ['Marketing Officer', 'Nation Media Group'], ['Lawyer', 'Kaplan & Stratton'],
];
const LETTERS = 'ABCDEFGHJKLMNPQRSTUVWXYZ';

module.exports = defineSeed({
  name: 'tenants',
  after: ['unit-occupancy'],
  schema: SCHEMA,
  run({ db, insert, kit, demo }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const stamp = kit.at(-60 * 24 * 30);
    const mpesaCode = () => `S${LETTERS[kit.int(0, 23)]}${Array.from({ length: 8 }, () => (kit.chance(0.5)
      ? LETTERS[kit.int(0, 23)] : String(kit.int(0, 9)))).join('')}`;
    const bankReference = () => `FT${kit.int(24, 25)}${String(kit.int(100, 366)).padStart(3, '0')}${kit.int(10000, 99999)}`;

    const details = db.prepare(`UPDATE tenants SET alternate_phone = ?, date_of_birth = ?, occupation = ?, employer = ?, notes = ?
      WHERE id = ?`);
    const tenants = db.prepare('SELECT * FROM tenants WHERE agent_id = ? ORDER BY id').all(agentId);
    for (const t of tenants) {
      const [occupation, employer] = kit.pick(OCCUPATIONS);
      details.run(kit.chance(0.4) ? kit.phone() : null, kit.day(-kit.int(22 * 365, 55 * 365)), occupation, employer,
        kit.chance(0.2) ? kit.pick(['Prefers e-mail for notices.', 'Pays through M-Pesa on the 1st.', 'Has a small dog.']) : null,
        t.id);
    }

    // Lease terms and the deposit of every lease.
    const leases = db.prepare('SELECT * FROM leases WHERE agent_id = ? ORDER BY id').all(agentId);
    const terms = db.prepare('UPDATE leases SET payment_due_day = ?, rent_payment_method = ?, deposit_payment_method = ? WHERE id = ?');
    const deposits = [];
    for (const l of leases) {
      const byBank = kit.chance(0.35);
      terms.run(kit.pick([1, 1, 1, 5, 10]), byBank ? 'bank' : 'paybill', byBank ? 'bank' : 'paybill', l.id);
      const amount = l.deposit_amount || 0;
      if (amount <= 0) continue;
      const paid = l.status === 'active' && kit.chance(0.15) ? Math.round(amount / 2) : amount;
      deposits.push({
        agent_id: agentId, tenant_id: l.tenant_id, lease_id: l.id, unit_id: l.unit_id, amount, amount_paid: paid,
        payment_method: byBank ? 'bank' : 'mpesa', reference: byBank ? bankReference() : mpesaCode(),
        status: l.status === 'active' ? (paid < amount ? 'partial' : 'held') : 'refunded', paid_at: l.lease_start_date,
        created_at: stamp,
      });
    }
    insert('tenant_deposits', deposits);
    // Some leases bill by the quarter; the demo tenant's stays monthly.
    const demoTenant = demo.users.tenant ? db.prepare('SELECT id FROM tenants WHERE user_id = ?').get(demo.users.tenant) : null;
    db.prepare(`UPDATE leases SET billing_frequency = 'quarterly' WHERE agent_id = ? AND id % 6 = 4 AND tenant_id IS NOT ?`)
      .run(agentId, demoTenant ? demoTenant.id : null);

    // Tenants without a unit: prospects to allocate, and inactive and archived records.
    const top = db.prepare("SELECT tenant_code FROM tenants WHERE agent_id = ? AND tenant_code LIKE 'TNT-%'").all(agentId)
      .reduce((m, row) => Math.max(m, Number.parseInt(row.tenant_code.slice(4), 10) || 0), 0);
    const extra = [];
    // The occupancy seed drew its addresses from another stream: skip the ones it gave out.
    const taken = new Set(db.prepare('SELECT lower(email) AS email FROM tenants WHERE email IS NOT NULL').all().map((row) => row.email));
    const freshEmail = (first, last) => {
      let email = kit.email(first, last);
      while (taken.has(email.toLowerCase())) email = kit.email(first, last);
      taken.add(email.toLowerCase());
      return email;
    };
    // Records as they were typed in: a first name in lower case, and one with no names at all, only an e-mail.
    // Made before the others, so the register (newest first) does not open on them.
    insert('tenants', [
      { first_name: 'zawadi', last_name: 'Mohamed', email: freshEmail('zawadi', 'Mohamed'), status: 'prospect' },
      { first_name: '', last_name: null, email: freshEmail('', ''), status: 'inactive' },
    ].map((t, i) => ({
      agent_id: agentId, tenant_code: kit.code('TNT', top + 1 + i), middle_name: null, phone: kit.phone(),
      identification_number: null, occupation: null, employer: null, created_at: stamp, updated_at: stamp, ...t,
    })));
    const states = [...Array(8).fill('prospect'), ...Array(3).fill('inactive'), ...Array(2).fill('archived')];
    states.forEach((status, i) => {
      const who = kit.person();
      const [occupation, employer] = kit.pick(OCCUPATIONS);
      extra.push({
        agent_id: agentId, tenant_code: kit.code('TNT', top + 3 + i), first_name: who.first_name, last_name: who.last_name,
        email: freshEmail(who.first_name, who.last_name), phone: kit.phone(), identification_number: kit.nationalId(),
        date_of_birth: kit.day(-kit.int(22 * 365, 50 * 365)), occupation, employer, status,
        archived_at: status === 'archived' ? kit.at(-60 * 24 * kit.int(10, 200)) : null, created_at: stamp, updated_at: stamp,
      });
    });
    insert('tenants', extra);
  },
});
