'use strict';

// Demo data of one Nairobi letting agency. Everything is invented; the
// passwords below are demo data and are listed in the README on purpose.

const { hashPasswordSync } = require('./lib/secrets');
const { CHANNELS, categoriesFor } = require('./lib/categories');
const { prng, insertRows } = require('./lib/seed');

const DEMO_ACCOUNTS = [
  {
    key: 'admin', user_type: 'agent_staff', email: 'amina.wanjiru@makaohomes.co.ke', password: 'Makao#Admin2025',
    mfa: false, first_name: 'Amina', last_name: 'Wanjiru', phone: '254712345678', job_title: 'Managing Director',
    department: 'Management', is_primary_contact: 1, role: 'Super Admin', identification_number: '27845123',
  },
  {
    key: 'staff', user_type: 'agent_staff', email: 'brian.otieno@makaohomes.co.ke', password: 'Makao#Staff2025',
    mfa: true, first_name: 'Brian', middle_name: 'Ouma', last_name: 'Otieno', phone: '254723456789',
    job_title: 'Property Manager', department: 'Operations', is_primary_contact: 0, role: 'Manager',
    identification_number: '30123987',
  },
  {
    key: 'landlord', user_type: 'landlord', email: 'peter.kamau@kamauholdings.co.ke', password: 'Landlord#2025',
    mfa: false, first_name: 'Peter', last_name: 'Kamau', phone: '254733112233', landlord_code: 'LL-0001',
    company_name: 'Kamau Holdings Ltd', contact_name: 'Peter Kamau', identification_number: '22456789',
  },
  {
    key: 'tenant', user_type: 'tenant', email: 'grace.achieng@makaohomes.co.ke', password: 'Tenant#2025',
    mfa: false, first_name: 'Grace', last_name: 'Achieng', phone: '254722334455', tenant_code: 'TNT-0042',
    identification_number: '29384756',
  },
];

const iso = (d) => d.toISOString();
const day = (d) => d.toISOString().slice(0, 10);
const minutesBefore = (now, m) => new Date(now.getTime() - m * 60_000);

function seedUsers(db, agentId, stamp) {
  const ids = {};
  for (const a of DEMO_ACCOUNTS) {
    const [id] = insertRows(db, 'users', [{
      agent_id: agentId, user_type: a.user_type, email: a.email, phone: a.phone, status: 'active',
      password_hash: hashPasswordSync(a.password), mfa_enabled: a.mfa ? 1 : 0,
      first_name: a.first_name || null, middle_name: a.middle_name || null, last_name: a.last_name || null,
      job_title: a.job_title || null, department: a.department || null, is_primary_contact: a.is_primary_contact || 0,
      role: a.role || null, landlord_code: a.landlord_code || null, company_name: a.company_name || null,
      contact_name: a.contact_name || null, tenant_code: a.tenant_code || null,
      identification_number: a.identification_number || null, created_at: stamp, updated_at: stamp,
    }]);
    ids[a.key] = id;
  }
  return ids;
}

function seedPortfolio(db, agentId, users, now) {
  const stamp = iso(now);
  const landlordRows = [
    { user_id: users.landlord, landlord_code: 'LL-0001', physical_address: 'Argwings Kodhek Rd, Kilimani, Nairobi', company_name: 'Kamau Holdings Ltd', contact_name: 'Peter Kamau', email: 'peter.kamau@kamauholdings.co.ke', phone: '254733112233', identification_number: '22456789', preferred_contact_mode: 'email', status: 'active' },
    { user_id: null, landlord_code: 'LL-0002', physical_address: 'Ruaka Town, Kiambu', company_name: 'Njeri Properties', contact_name: 'Lucy Njeri', email: 'lucy@njeriproperties.co.ke', phone: '254711998877', identification_number: '25678123', preferred_contact_mode: 'phone', status: 'active' },
    { user_id: null, landlord_code: 'LL-0003', physical_address: 'Links Rd, Nyali, Mombasa', company_name: 'Mwangi & Sons Estates', contact_name: 'Joseph Mwangi', email: 'joseph@mwangiestates.co.ke', phone: '254720556677', identification_number: '21345678', preferred_contact_mode: 'whatsapp', status: 'active' },
    { user_id: null, landlord_code: 'LL-0004', physical_address: 'Oginga Odinga St, Kisumu', company_name: null, contact_name: 'Hassan Omar', email: 'hassan.omar@pwani.co.ke', phone: '254734667788', identification_number: '28765432', preferred_contact_mode: 'sms', status: 'active' },
    { user_id: null, landlord_code: 'LL-0005', physical_address: 'Kenyatta Ave, Nakuru', company_name: 'Rift Valley Homes', contact_name: 'Ruth Chebet', email: 'ruth@riftvalleyhomes.co.ke', phone: '254745778899', identification_number: '26543219', preferred_contact_mode: 'email', status: 'inactive' },
  ].map((r) => ({ agent_id: agentId, alternate_phone: null, created_at: stamp, updated_at: stamp, ...r }));
  const landlordIds = insertRows(db, 'landlords', landlordRows);

  const propertyRows = [
    { landlord_id: landlordIds[0], name: 'Kilimani Heights', property_code: 'PR-0001', property_type: 'apartment', status: 'active', county: 'Nairobi', town: 'Nairobi', units_total: 24, units_occupied: 21, units_maintenance: 1, units_reserved: 1, rent_per_unit: 65000 },
    { landlord_id: landlordIds[0], name: 'Westlands Court', property_code: 'PR-0002', property_type: 'apartment', status: 'active', county: 'Nairobi', town: 'Nairobi', units_total: 18, units_occupied: 16, units_maintenance: 0, units_reserved: 1, rent_per_unit: 85000 },
    { landlord_id: landlordIds[1], name: 'Ruaka Gardens', property_code: 'PR-0003', property_type: 'residential', status: 'active', county: 'Kiambu', town: 'Kiambu', units_total: 30, units_occupied: 26, units_maintenance: 2, units_reserved: 0, rent_per_unit: 22000 },
    { landlord_id: landlordIds[2], name: 'Nyali Breeze Apartments', property_code: 'PR-0004', property_type: 'apartment', status: 'active', county: 'Mombasa', town: 'Mombasa', units_total: 16, units_occupied: 13, units_maintenance: 1, units_reserved: 0, rent_per_unit: 45000 },
    { landlord_id: landlordIds[3], name: 'Kisumu Lakeview', property_code: 'PR-0005', property_type: 'mixed_use', status: 'active', county: 'Kisumu', town: 'Kisumu', units_total: 12, units_occupied: 10, units_maintenance: 0, units_reserved: 1, rent_per_unit: 18000 },
  ].map((r) => ({ agent_id: agentId, ...r }));
  insertRows(db, 'properties', propertyRows);

  const rand = prng(20250101);
  const activity = [
    [5, 'payment', 'Rent payment of KSh 65,000 received from unit A4', 'Kilimani Heights'],
    [40, 'maintenance', 'New maintenance request: leaking kitchen sink in unit B2', 'Ruaka Gardens'],
    [95, 'tenant', 'Tenant Grace Achieng allocated to unit C7', 'Westlands Court'],
    [60 * 26, 'payment', 'Deposit of KSh 45,000 received for unit 3B', 'Nyali Breeze Apartments'],
    [60 * 50, 'settlement', 'Landlord settlement for Kamau Holdings Ltd approved', 'Kilimani Heights'],
    [60 * 24 * 4, 'maintenance', 'Electrical repair in unit 2A completed', 'Kisumu Lakeview'],
    [60 * 24 * 6, 'tenant', 'Tenant vacated unit D1; deposit refund requested', 'Ruaka Gardens'],
    [60 * 24 * 12, 'bill', 'Monthly bills generated for 86 units', null],
    [60 * 24 * 20, 'payment', 'Bulk bank reconciliation matched 42 payments', null],
    [60 * 24 * 27, 'property', 'New property registered: Kisumu Lakeview', 'Kisumu Lakeview'],
  ].map(([m, type, description, property_name]) => ({ agent_id: agentId, type, description, property_name, occurred_at: iso(minutesBefore(now, m)) }));
  insertRows(db, 'activities', activity);

  const months = [];
  for (let k = 11; k >= 0; k -= 1) {
    const d = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth() - k, 1));
    months.push({ month: d.toLocaleString('en-US', { month: 'short', year: 'numeric', timeZone: 'UTC' }), occupancy_rate: Math.round((82 + rand() * 10) * 10) / 10 });
  }
  db.prepare('INSERT INTO dashboard_extras (agent_id, record) VALUES (?, ?)').run(agentId, JSON.stringify({
    maintenance_metrics: {
      open_sla_breaches: 2, sla_breaches_last_7_days: 1, average_acknowledgement_hours: 3.5,
      average_completion_hours: 41.25, approvals_pending: 3,
    },
    occupancy_monthly: months,
  }));
}

function seedBanking(db, agentId, now) {
  const stamp = iso(now);
  const bankIds = insertRows(db, 'banks', [
    { name: 'Equity Bank Kenya', description: 'Main collections bank', is_active: 1 },
    { name: 'KCB Bank Kenya', description: 'Operations and payouts', is_active: 1 },
    { name: 'NCBA Bank', description: 'Deposit holding', is_active: 1 },
    { name: 'Co-operative Bank of Kenya', description: 'No accounts opened yet', is_active: 1 },
    { name: 'Family Bank', description: 'Closed relationship', is_active: 0 },
  ].map((b) => ({ agent_id: agentId, created_at: stamp, updated_at: stamp, ...b })));

  const accountIds = insertRows(db, 'bank_accounts', [
    { bank_id: bankIds[0], account_name: 'Makao Homes Collections', account_number: '0180291234567', account_type: 'current', branch_code: '068', branch_name: 'Kilimani', opening_balance: 250000, current_balance: 3845200 },
    { bank_id: bankIds[0], account_name: 'Makao Homes Deposits', account_number: '0180297654321', account_type: 'savings', branch_code: '068', branch_name: 'Kilimani', opening_balance: 100000, current_balance: 1210000 },
    { bank_id: bankIds[1], account_name: 'Makao Homes Operations', account_number: '1234567890', account_type: 'business', branch_code: '091', branch_name: 'Moi Avenue', opening_balance: 50000, current_balance: 684750.5 },
    { bank_id: bankIds[2], account_name: 'Makao Homes Escrow', account_number: '5500123456', account_type: 'current', branch_code: '012', branch_name: 'Westlands', opening_balance: 0, current_balance: 932000 },
    { bank_id: bankIds[1], account_name: 'Makao Homes Old Payroll', account_number: '1234500001', account_type: 'current', branch_code: '091', branch_name: 'Moi Avenue', opening_balance: 0, current_balance: 0, is_active: 0 },
  ].map((a) => ({ agent_id: agentId, currency: 'KES', minimum_balance: 0, can_go_overdraft: 0, is_active: 1, created_at: stamp, updated_at: stamp, ...a })));

  insertRows(db, 'payment_channels', [{
    agent_id: agentId, channel_type: 'bank', provider: 'Equity Bank Kenya', identifier: '880100',
    bank_account_id: accountIds[0], is_active: 1, created_at: stamp, updated_at: stamp,
  }]);
}

function seedSupport(db, agentId, users, now) {
  insertRows(db, 'support_contacts', [
    { agent_id: agentId, department: 'Customer Support', description: 'General questions about your account and tenancy', contact_email: 'support@makaohomes.co.ke', sort_order: 1 },
    { agent_id: agentId, department: 'Billing', description: 'Rent bills, receipts and statements', contact_email: 'billing@makaohomes.co.ke', sort_order: 2 },
    { agent_id: agentId, department: 'Technical Support', description: 'Problems with the app or signing in', contact_email: 'tech@makaohomes.co.ke', sort_order: 3 },
    { agent_id: null, department: 'Zandrell Help Desk', description: 'Platform support for every agency', contact_email: 'help@zandrell.co.ke', sort_order: 1 },
  ]);
  const tickets = [
    [users.admin, 'Payment integration activation', 'We have configured our Equity Bank channel and would like payment integration turned on.', 'Technical Support', 'high', 'in_progress', 60 * 24 * 3],
    [users.admin, 'Statement export shows wrong dates', 'The March statement export lists some payments under February.', 'Billing', 'medium', 'resolved', 60 * 24 * 15],
    [users.landlord, 'Settlement for last month', 'I have not yet received the settlement for Westlands Court for last month.', 'Billing', 'urgent', 'open', 60 * 30],
    [users.tenant, 'Cannot download receipt', 'The receipt for my last rent payment does not download on my laptop.', 'Technical Support', 'low', 'open', 60 * 5],
  ];
  const insert = db.prepare(`INSERT INTO helpdesk_tickets (agent_id, user_id, subject, description, department, priority, status, created_at, updated_at)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`);
  const number = db.prepare('UPDATE helpdesk_tickets SET ticket_number = ? WHERE id = ?');
  for (const [userId, subject, description, department, priority, status, minutes] of tickets) {
    const at = minutesBefore(now, minutes);
    const id = Number(insert.run(agentId, userId, subject, description, department, priority, status, iso(at), iso(at)).lastInsertRowid);
    number.run(ticketNumber(id, at), id);
  }
}

function ticketNumber(id, at) {
  return `HD-${at.getUTCFullYear()}-${String(id).padStart(4, '0')}`;
}

function seedNotifications(db, users, now) {
  const rows = [
    [users.admin, 'tenant_payment_received', 'Payment received', 'KSh 65,000 rent received for Kilimani Heights unit A4.', { property: 'Kilimani Heights' }, 5, false],
    [users.admin, 'maintenance_request_created', 'New maintenance request', 'Leaking kitchen sink reported in Ruaka Gardens unit B2.', { property: 'Ruaka Gardens' }, 40, false],
    [users.admin, 'settlement_approved', 'Settlement approved', 'Settlement for Kamau Holdings Ltd was approved.', {}, 60 * 50, true],
    [users.staff, 'staff_assignment', 'Ticket assigned to you', 'A tenant support ticket was assigned to you.', {}, 60 * 3, false],
    [users.landlord, 'settlement_available', 'Settlement available', 'Your settlement of KSh 1,245,000 is ready for payout.', {}, 60 * 8, false],
    [users.landlord, 'maintenance_update', 'Maintenance completed', 'Electrical repair at Kisumu Lakeview has been completed.', {}, 60 * 24 * 4, true],
    [users.tenant, 'bill_due', 'Rent due soon', 'Your rent of KSh 85,000 is due on the 5th.', {}, 60 * 2, false],
    [users.tenant, 'payment_confirmation', 'Payment received', 'We received your payment of KSh 85,000. Thank you.', {}, 60 * 24 * 30, true],
  ];
  const insert = db.prepare(`INSERT INTO notifications (dispatch_id, user_id, event_type, title, body, data, created_at, read_at)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?)`);
  rows.forEach(([userId, eventType, title, body, data, minutes, read], i) => {
    const at = iso(minutesBefore(now, minutes));
    insert.run(1000 + i, userId, eventType, title, body, JSON.stringify(data), at, read ? at : null);
  });

  const off = new Set([
    `${users.admin}:email:system_and_broadcasts`, `${users.admin}:sms:tenant_payments`,
    `${users.tenant}:sms:billing_reminders`, `${users.landlord}:sms:property_updates`,
  ]);
  const pref = db.prepare('INSERT INTO notification_preferences (user_id, channel, category, enabled) VALUES (?, ?, ?, ?)');
  for (const a of DEMO_ACCOUNTS) {
    for (const channel of CHANNELS) {
      for (const category of categoriesFor(a.user_type)) {
        const key = `${users[a.key]}:${channel}:${category}`;
        pref.run(users[a.key], channel, category, off.has(key) ? 0 : 1);
      }
    }
  }
}

function seed(db, { now = new Date() } = {}) {
  const stamp = iso(now);
  const agentId = Number(db.prepare(`INSERT INTO agencies (name, trading_name, email, phone, physical_address, payment_integration_enabled, portal_name, currency, created_at)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(
    'Makao Homes Ltd', 'Makao Homes', 'info@makaohomes.co.ke', '254700123456',
    'Kilimani Business Centre, Argwings Kodhek Road, Nairobi', 0, 'Makao Homes Portal', 'KES', stamp,
  ).lastInsertRowid);
  const users = seedUsers(db, agentId, stamp);
  seedPortfolio(db, agentId, users, now);
  seedBanking(db, agentId, now);
  seedSupport(db, agentId, users, now);
  seedNotifications(db, users, now);
  db.prepare('INSERT INTO app_version_policy (platform) VALUES (?)').run('windows');
}

module.exports = { seed, DEMO_ACCOUNTS, ticketNumber };
