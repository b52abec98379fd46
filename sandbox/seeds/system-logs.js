'use strict';

const { defineSeed } = require('../lib/seed');
const { nairobiIso } = require('../lib/audit');

// About 150 audit entries over the last 120 days by the two demo staff
// accounts and the system, newest within the last hour.
module.exports = defineSeed({
  name: 'system-logs',
  run({ db, insert, kit, demo, now }) {
    const users = db.prepare('SELECT id, first_name, last_name FROM users WHERE id IN (?, ?)')
      .all(demo.users.admin ?? -1, demo.users.staff ?? -1)
      .map((u) => ({ id: u.id, name: `${u.first_name} ${u.last_name}` }));
    const system = { id: null, name: 'System' };
    const receipt = () => `${kit.pick(['QK', 'RB', 'SD', 'TE'])}${kit.int(1, 9)}${kit.pick(['A', 'H', 'M', 'X'])}${kit.int(100000, 999999)}`;
    const unit = () => `${kit.pick(['A', 'B', 'C'])}${kit.int(1, 12)}`;
    const money = (n) => `KES ${n.toLocaleString('en-US')}`;
    const kinds = [
      [0.3, () => ({ entity: 'payment', severity: 'info', action: `Recorded M-Pesa payment ${receipt()} of ${money(kit.kes(12000, 45000, 500))} for unit ${unit()} at Ruaka Gardens` })],
      [0.1, () => ({ entity: 'landlord-settlement', severity: 'success', action: `Approved landlord settlement of ${money(kit.kes(150000, 420000, 1000))} for Kamau Holdings Ltd` })],
      [0.08, () => ({ entity: 'bank-account', severity: 'info', action: 'Reconciled bank account Makao Homes Collections (Equity Bank)' })],
      [0.1, () => ({ entity: 'maintenance-request', severity: 'info', action: `Created maintenance request: leaking kitchen sink in unit ${unit()}` })],
      [0.06, () => ({ entity: 'deposit-refund', severity: 'warning', action: `Deposit refund of ${money(kit.kes(20000, 60000, 500))} held pending inspection` })],
      [0.06, () => ({ entity: 'sms-broadcast', severity: 'error', action: 'SMS broadcast to 48 tenants failed: provider timed out' })],
      [0.08, () => ({ entity: 'bill', severity: 'info', action: `Generated monthly bills for ${kit.int(20, 90)} units` })],
      [0.07, () => ({ entity: 'tenant', severity: 'notice', action: `Tenant ${kit.person().full_name} allocated to unit ${unit()}` })],
      [0.05, () => ({ entity: 'user', severity: 'warning', action: 'Failed sign-in attempt' })],
      [0.05, () => ({ entity: 'user', severity: 'info', action: 'Signed in' })],
      [0.03, () => ({ entity: 'bank-account', severity: 'critical', action: 'Bank feed for Makao Homes Escrow stopped updating' })],
      [0.02, () => ({ entity: 'property', severity: 'success', action: 'Registered property Kisumu Lakeview' })],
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
    for (let i = 0; i < 150; i += 1) {
      const k = draw();
      const minutesBack = i === 0 ? 30 : kit.int(60, 120 * 24 * 60);
      const actor = k.entity === 'bill' || k.severity === 'critical' ? system : kit.pick(users.length ? users : [system]);
      rows.push({
        agent_id: demo.agentId, entity_type: k.entity, entity_id: kit.int(1, 400), user_id: actor.id,
        user_name: actor.id === null && actor === system ? 'System' : actor.name, severity: k.severity,
        action: k.action, created_at: nairobiIso(new Date(now.getTime() - minutesBack * 60_000)),
      });
    }
    // One entry without a user name.
    rows[1].user_id = null;
    rows[1].user_name = null;
    insert('system_logs', rows);
  },
});
