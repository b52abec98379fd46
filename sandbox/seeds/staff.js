'use strict';

const { defineSeed } = require('../lib/seed');
const { hashPasswordSync } = require('../lib/secrets');

// The agency's six roles and 32 staff members besides the two demo accounts:
// every status, some sign-ins, and the awkward cases the staff pages must
// handle (a hyphen, an apostrophe, a name in lower case, a member without
// department or role, one known only by e-mail).
const ROLES = [
  ['Super Admin', 'Full access to every part of the agency account, including staff and settings.'],
  ['Manager', 'Runs day-to-day operations: properties, tenants, staff and approvals.'],
  ['Accountant', 'Handles collections, bank reconciliations, settlements and expenses.'],
  ['Property Officer', 'Looks after assigned properties, units, allocations and inspections.'],
  ['Caretaker', 'On-site upkeep: maintenance requests and unit readiness.'],
  ['Customer Care', 'Answers tenant and landlord enquiries and support tickets.'],
];

const DEPARTMENTS = {
  Management: ['Manager', 'Operations Lead'],
  Operations: ['Property Officer', 'Operations Assistant'],
  Accounts: ['Accountant', 'Accounts Clerk'],
  Maintenance: ['Caretaker', 'Maintenance Supervisor'],
  'Customer Care': ['Customer Care', 'Front Office Officer'],
  Lettings: ['Property Officer', 'Lettings Agent'],
};
const MIDDLE_NAMES = ['Wairimu', 'Akoth', 'Nduta', 'Chepkoech', 'Mueni', 'Kemunto', 'Ouma', 'Kiprop', 'Mutiso', 'Wekesa', 'Njoki', 'Auma'];
const STATUSES = ['active', 'active', 'active', 'invited', 'inactive', 'suspended'];

module.exports = defineSeed({
  name: 'staff',
  run({ db, insert, kit, demo, now }) {
    if (!demo.agentId) return;
    const roleIds = {};
    insert('roles', ROLES.map(([role_name, description]) => ({ agent_id: demo.agentId, role_name, description })))
      .forEach((id, i) => { roleIds[ROLES[i][0]] = id; });
    const link = (userId, roleName) => insert('staff_roles', [{ user_id: userId, role_id: roleIds[roleName] }]);
    if (demo.users.admin) link(demo.users.admin, 'Super Admin');
    if (demo.users.staff) link(demo.users.staff, 'Manager');
    db.prepare("UPDATE users SET email_verified = 1 WHERE id IN (?, ?)").run(demo.users.admin ?? -1, demo.users.staff ?? -1);

    // One hash for every seeded member: they are demo rows, not accounts anyone signs in with.
    const hash = hashPasswordSync('Makao#Team2025');
    const stamp = now.toISOString();
    const departments = Object.keys(DEPARTMENTS);
    const people = [];
    for (let i = 0; i < 27; i += 1) {
      const p = kit.person();
      const department = departments[i % departments.length];
      people.push({ first_name: p.first_name, middle_name: kit.chance(0.6) ? kit.pick(MIDDLE_NAMES) : null, last_name: p.last_name, department });
    }
    people.push({ first_name: 'Mary-Anne', middle_name: null, last_name: 'Wambui', department: 'Lettings' });
    people.push({ first_name: 'Joseph', middle_name: null, last_name: "Ng'ang'a", department: 'Maintenance' });
    people.push({ first_name: 'wanjiku', middle_name: null, last_name: 'mwangi', department: 'Customer Care' });
    people.push({ first_name: 'Kevin', middle_name: 'Otieno', last_name: 'Odera', department: null, noRole: true });
    people.push({ first_name: null, middle_name: null, last_name: null, department: null, email: 'info.desk@makaohomes.co.ke' });

    const taken = db.prepare('SELECT 1 FROM users WHERE email = ? COLLATE NOCASE');
    const emailOf = (p) => {
      let address = kit.email(p.first_name, p.last_name, 'makaohomes.co.ke');
      while (taken.get(address)) address = kit.email(p.first_name, p.last_name, 'makaohomes.co.ke');
      return address;
    };
    const rows = people.map((p, i) => {
      const [roleName, jobTitle] = p.department ? DEPARTMENTS[p.department] : [null, null];
      const status = STATUSES[i % STATUSES.length];
      const created = kit.at(-kit.int(30, 720) * 24 * 60);
      return {
        agent_id: demo.agentId, user_type: 'agent_staff',
        email: p.email || emailOf(p),
        phone: p.email ? null : kit.phone(), status, password_hash: hash, mfa_enabled: 0,
        first_name: p.first_name, middle_name: p.middle_name, last_name: p.last_name,
        job_title: p.noRole ? null : jobTitle, department: p.department, is_primary_contact: 0,
        role: p.noRole || !roleName ? null : roleName,
        identification_number: p.email ? null : kit.nationalId(),
        last_login_at: status === 'active' && kit.chance(0.7) ? kit.at(-kit.int(10, 20 * 24 * 60)) : null,
        invited_at: status === 'invited' ? kit.at(-kit.int(60, 5 * 24 * 60)) : null,
        invited_by: status === 'invited' ? demo.users.admin ?? null : null,
        email_verified: status === 'invited' ? 0 : 1,
        created_at: created, updated_at: stamp,
      };
    });
    const ids = insert('users', rows);
    ids.forEach((id, i) => { if (rows[i].role) link(id, rows[i].role); });
  },
});
