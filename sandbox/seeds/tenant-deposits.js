'use strict';

const { defineSeed } = require('../lib/seed');

// The demo tenant's deposits as her portal shows them: beside the security
// deposit of her lease at Westlands Court C7, the water, electricity, key and
// parking deposits the agency holds against the same lease, one partly
// refunded, one with a deduction, one not paid at all and one paid in part,
// each with its movements (M-Pesa and bank payments in instalments, a refund,
// a deduction), so both lists page. Her pending refund request of the deposits
// seed stays as it is.
const COLUMNS = [
  ['tenant_deposits', 'deposit_type', 'TEXT'],
  ['tenant_deposits', 'deposit_code', 'TEXT'],
  ['tenant_deposits', 'deducted_amount', 'REAL NOT NULL DEFAULT 0'],
];

// Each deposit: its type, what is required, the instalments paid (by M-Pesa
// or bank), what was refunded and what was kept back from the refund (held
// until the agency spends it, as on the deposits desk), and a requirement
// raised after the charge.
const PLAN = [
  { type: 'water', amount: 5000, paid: Array(10).fill(500), by: 'mpesa', days: 280 },
  { type: 'electricity', amount: 7500, paid: Array(5).fill(1500), by: 'mpesa', refunded: 2500, days: 270,
    refundNote: 'Meter changed to prepaid tokens' },
  { type: 'key', amount: 2000, paid: [1000, 1000], by: 'bank', refunded: 1500, deducted: 500, days: 260,
    refundNote: 'Key deposit refunded less KES 500 for a lost main-door key' },
  { type: 'parking', amount: 6000, paid: [], by: 'mpesa', days: 40 },
  { type: 'parking', amount: 6000, paid: Array(6).fill(500), by: 'mpesa', days: 120 },
  { type: 'key', amount: 1800, raised: 300, paid: Array(6).fill(300), by: 'bank', days: 200,
    raiseNote: 'Requirement raised by KES 300 for a second gate fob' },
];

const LETTERS = 'ABCDEFGHJKLMNPQRSTUVWXYZ';

module.exports = defineSeed({
  name: 'tenant-deposits',
  after: ['deposits', 'tenant-portal'],
  run({ db, insert, kit, demo }) {
    for (const [table, column, type] of COLUMNS) {
      const has = db.prepare(`PRAGMA table_info(${table})`).all().some((c) => c.name === column);
      if (!has) db.exec(`ALTER TABLE ${table} ADD COLUMN ${column} ${type}`);
    }
    const agentId = demo.agentId;
    db.prepare("UPDATE tenant_deposits SET deposit_type = 'security' WHERE deposit_type IS NULL").run();
    db.prepare("UPDATE tenant_deposits SET deposit_code = 'DEP-' || printf('%05d', id) WHERE deposit_code IS NULL").run();
    if (!agentId || !demo.users.tenant) return;
    const grace = db.prepare('SELECT id FROM tenants WHERE user_id = ? AND agent_id = ?').get(demo.users.tenant, agentId);
    if (!grace) return;
    const lease = db.prepare("SELECT * FROM leases WHERE tenant_id = ? AND status = 'active' ORDER BY id LIMIT 1").get(grace.id);
    if (!lease) return;

    const mpesa = () => `S${LETTERS[kit.int(0, 23)]}${Array.from({ length: 8 }, () => (kit.chance(0.5)
      ? LETTERS[kit.int(0, 23)] : String(kit.int(0, 9)))).join('')}`;
    const bank = () => `FT${kit.int(24, 25)}${String(kit.int(100, 366)).padStart(3, '0')}${kit.int(10000, 99999)}`;
    const stamp = (daysAgo, minutes = 0) => kit.at(-60 * 24 * daysAgo + minutes);

    const movements = [];
    for (const p of PLAN) {
      const paid = p.paid.reduce((a, b) => a + b, 0);
      const refunded = p.refunded || 0;
      const deducted = p.deducted || 0;
      const status = paid === 0 ? 'unpaid' : paid < p.amount ? 'partial' : refunded > 0 ? 'refunded' : 'held';
      const charged = p.amount - (p.raised || 0);
      const created = stamp(p.days);
      const firstRef = p.paid.length ? (p.by === 'bank' ? bank() : mpesa()) : null;
      const id = Number(db.prepare(`INSERT INTO tenant_deposits (agent_id, tenant_id, lease_id, unit_id, amount, amount_paid,
        payment_method, reference, status, paid_at, created_at, refunded_amount, currency, deposit_type, deducted_amount)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'KES', ?, ?)`).run(agentId, grace.id, lease.id, lease.unit_id, p.amount, paid,
        p.paid.length ? p.by : null, firstRef, status, p.paid.length ? created.slice(0, 10) : null, created, refunded, p.type,
        deducted).lastInsertRowid);
      db.prepare("UPDATE tenant_deposits SET deposit_code = 'DEP-' || printf('%05d', id) WHERE id = ?").run(id);
      const base = { agent_id: agentId, deposit_id: id, lease_id: lease.id, tenant_id: grace.id };
      movements.push({ ...base, transaction_type: 'charge', amount: charged, balance_after: 0, reference_type: 'lease',
        reference_id: String(lease.id), description: `${p.type[0].toUpperCase()}${p.type.slice(1)} deposit required`,
        created_at: created });
      if (p.raised) {
        movements.push({ ...base, transaction_type: 'adjustment', amount: p.raised, balance_after: 0, reference_type: 'manual',
          reference_id: null, description: p.raiseNote, created_at: stamp(p.days - 1) });
      }
      let balance = 0;
      p.paid.forEach((part, i) => {
        balance += part;
        movements.push({ ...base, transaction_type: 'credit', amount: part, balance_after: balance, reference_type: p.by,
          reference_id: i === 0 ? firstRef : (p.by === 'bank' ? bank() : mpesa()),
          description: `${p.type} deposit instalment ${i + 1} of ${p.paid.length} (${p.by === 'bank' ? 'bank transfer' : 'M-Pesa'})`,
          created_at: stamp(p.days - 3 - i * 4, i) });
      });
      if (refunded) {
        balance -= refunded;
        movements.push({ ...base, transaction_type: 'refund', amount: refunded, balance_after: balance, reference_type: 'manual',
          reference_id: mpesa(), description: p.refundNote, created_at: stamp(30) });
      }
    }
    insert('deposit_transactions', movements);
  },
});
