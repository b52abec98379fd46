'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, created, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { emailTaken, refuseTakenPhone, createUserAccount } = require('../lib/accounts');
const { requireAuth, allowPickList, guardedRouter } = require('../lib/session');
const { readPaging, sqlPage, nested, Where, choiceParam } = require('../lib/paging');
const { currentBalance } = require('../lib/tenant_ledger');
const { owedOnBills } = require('../lib/ledger');

// The agency's tenant register: the paged list and its pick-list form, one
// tenant with leases and deposits, create (with the tenant's sign-in account),
// update, archive, allocating a vacant unit, relocating to another unit, and
// the properties and units a tenant holds. Ids arrive as numbers or as texts
// holding one (the allocation form sends them as text).

const STATUSES = ['prospect', 'active', 'inactive', 'vacated', 'archived'];
const FREQUENCIES = ['monthly', 'quarterly', 'semi_annual', 'annual'];
const METHODS = ['none', 'bank', 'paybill', 'cash'];
const DAY = /^\d{4}-\d{2}-\d{2}$/;
const nowIso = () => new Date().toISOString();

const PROPERTIES_COUNT = `(SELECT COUNT(DISTINCT le.property_id) FROM leases le WHERE le.tenant_id = t.id AND le.status = 'active')`;
const LIST_COLUMNS = `t.id, t.tenant_code, t.first_name, t.middle_name, t.last_name, t.email, t.phone, t.alternate_phone,
  t.identification_number, t.status, t.occupation, t.employer, ${PROPERTIES_COUNT} AS properties_count, t.created_at, t.updated_at`;
const SEARCHED = ["(t.first_name || ' ' || COALESCE(t.last_name, ''))", 't.first_name', 't.last_name', 't.email', 't.phone',
  't.tenant_code', 't.identification_number'];

const kes = (n) => `KES ${Number(n).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
const fullName = (t) => [t.first_name, t.middle_name, t.last_name].filter((p) => p && p.trim() !== '').join(' ');

// A trimmed optional text; blank is null.
function optional(body, key, label, max) {
  const value = v.optionalText(body, key, label, { max: max + 64 });
  if (value === null) return null;
  const t = value.trim();
  if (t.length > max) throw new HttpError(422, `${label} must not exceed ${max} characters`);
  return t === '' ? null : t;
}

function dateOfBirth(body) {
  const value = optional(body, 'date_of_birth', 'Date of birth', 32);
  if (value === null) return null;
  const day = value.slice(0, 10);
  if (!DAY.test(day) || Number.isNaN(Date.parse(`${day}T00:00:00Z`))) throw new HttpError(422, 'Date of birth must be a date (yyyy-MM-dd)');
  return day;
}

// The fields the create and edit forms share.
function tenantFields(body) {
  const email = v.email(v.requiredText(body, 'email', 'Email', { max: 150 }));
  const status = body.status === undefined || body.status === null ? 'active' : body.status;
  return {
    first_name: v.requiredText(body, 'first_name', 'First name', { max: 100 }),
    middle_name: optional(body, 'middle_name', 'Middle name', 100),
    last_name: v.requiredText(body, 'last_name', 'Last name', { max: 100 }),
    email,
    // Kept as sent: the page and the edit form send the phone as typed.
    phone: v.requiredText(body, 'phone', 'Phone', { max: 50 }),
    alternate_phone: optional(body, 'alternate_phone', 'Alternate phone', 50),
    identification_number: optional(body, 'identification_number', 'Identification number', 50),
    date_of_birth: dateOfBirth(body),
    occupation: optional(body, 'occupation', 'Occupation', 150),
    employer: optional(body, 'employer', 'Employer', 190),
    notes: optional(body, 'notes', 'Notes', 2000),
    status: v.oneOf(status, STATUSES, 'status'),
  };
}

const amount = (body, key, label, { required = false } = {}) => v.amount(body, key, label, {
  required, min: 'zero', max: 999999999999.99, invalid: `${label} must be an amount from 0`,
});

function leaseDay(body, key, label, required) {
  const value = body[key];
  if (value === undefined || value === null || value === '') {
    if (required) throw new HttpError(400, `${label} is required`);
    return null;
  }
  if (typeof value !== 'string' || !DAY.test(value) || Number.isNaN(Date.parse(`${value}T00:00:00Z`))) {
    throw new HttpError(422, `${label} must be a date (yyyy-MM-dd)`);
  }
  return value;
}

function method(body, key, label) {
  const value = body[key];
  if (value === undefined || value === null) return null;
  return v.oneOf(value, METHODS, label);
}

function tenantsRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), allowPickList('dropdown'));
  const { db } = ctx;

  const ownTenant = (req, id = req.params.id) => {
    const tenantId = v.pathId(id, 'Tenant ID');
    const row = db.prepare('SELECT * FROM tenants WHERE id = ? AND agent_id = ?').get(tenantId, req.user.agent_id);
    if (!row) throw new HttpError(404, 'Tenant not found');
    return row;
  };
  const nextLeaseCode = () => {
    const year = new Date().getUTCFullYear();
    const rows = db.prepare('SELECT lease_code FROM leases WHERE lease_code LIKE ?').all(`LSE-${year}-%`);
    const top = rows.reduce((m, row) => Math.max(m, Number.parseInt(row.lease_code.slice(9), 10) || 0), 0);
    return `LSE-${year}-${String(top + 1).padStart(4, '0')}`;
  };

  const leasesOf = (tenantId) => db.prepare(`SELECT le.id AS lease_id, le.lease_code, le.status AS lease_status, le.unit_id,
      u.unit_label, u.unit_code, le.property_id, p.name AS property_name, le.lease_start_date, le.lease_end_date,
      le.rent_amount, le.deposit_amount, le.billing_frequency, le.payment_due_day, le.created_at, le.terminated_at
    FROM leases le JOIN units u ON u.id = le.unit_id JOIN properties p ON p.id = le.property_id
    WHERE le.tenant_id = ? ORDER BY CASE le.status WHEN 'active' THEN 0 ELSE 1 END, le.lease_start_date DESC, le.id DESC`).all(tenantId);
  const depositsOf = (tenantId) => db.prepare(`SELECT d.id, d.lease_id, d.unit_id, u.unit_label, d.amount, d.amount_paid,
      d.payment_method, d.reference, d.status, d.paid_at, d.created_at, p.name AS property_name, le.lease_code,
      d.amount_paid - d.refunded_amount AS balance, 'KES' AS currency
    FROM tenant_deposits d LEFT JOIN units u ON u.id = d.unit_id LEFT JOIN leases le ON le.id = d.lease_id
      LEFT JOIN properties p ON p.id = u.property_id WHERE d.tenant_id = ? ORDER BY d.id`).all(tenantId);

  const fullTenant = (t) => {
    const leases = leasesOf(t.id);
    const active = leases.filter((l) => l.lease_status === 'active');
    const current = active[0] || null;
    const deposits = depositsOf(t.id);
    // What her bills still ask, as her bills list and the agency's outstanding balance count it.
    const owed = owedOnBills(db, { agentId: t.agent_id, tenantId: t.id });
    return {
      id: t.id, agent_id: t.agent_id, tenant_code: t.tenant_code, first_name: t.first_name, middle_name: t.middle_name,
      last_name: t.last_name, email: t.email, phone: t.phone, alternate_phone: t.alternate_phone,
      identification_number: t.identification_number, date_of_birth: t.date_of_birth, status: t.status,
      occupation: t.occupation, employer: t.employer, notes: t.notes, is_fully_paid: owed === 0,
      created_at: t.created_at, updated_at: t.updated_at, archived_at: t.archived_at,
      current_property: current ? current.property_name : null, current_unit: current ? current.unit_label : null,
      lease_status: current ? current.lease_status : (leases[0] ? leases[0].lease_status : null),
      outstanding_balance: owed, properties_count: new Set(active.map((l) => l.property_id)).size, units_count: active.length,
      leases, bills: [], payments: [], deposits, ledger: [],
    };
  };

  r.get('/', route(async (req, res) => {
    const agentId = req.user.agent_id;
    const status = choiceParam(req.query, 'status', STATUSES);
    const s = req.query.search;
    if (s !== undefined && typeof s !== 'string') throw new HttpError(422, 'search must be text');
    if (typeof s === 'string' && s.length > 200) throw new HttpError(422, 'search must not exceed 200 characters');
    const where = new Where().eq('t.agent_id', agentId);
    // Archived tenants show only when asked for.
    if (status) where.eq('t.status', status);
    else where.raw("t.status <> 'archived'");
    where.search(SEARCHED, s || null);
    if (v.queryFlag(req.query.dropdown)) {
      // A tenant's picker offers no tenants; a landlord's the tenants of their own properties.
      if (req.user.user_type === 'tenant') return ok(res, { data: [] }, 'Tenants loaded');
      if (req.user.user_type === 'landlord') {
        where.raw(`EXISTS (SELECT 1 FROM leases le JOIN properties p ON p.id = le.property_id JOIN landlords l ON l.id = p.landlord_id
          WHERE le.tenant_id = t.id AND le.status = 'active' AND l.user_id = ?)`, req.user.id);
      }
      const result = sqlPage(db, {
        select: `t.id, t.user_id, t.first_name, t.middle_name, t.last_name, t.email, t.phone, t.tenant_code, t.status`,
        from: 'tenants t', where, orderBy: 't.first_name COLLATE NOCASE, t.last_name COLLATE NOCASE, t.id',
      }, 'all');
      const rows = result.rows.map((t) => ({
        id: t.id, user_id: t.user_id, name: fullName(t), first_name: t.first_name, last_name: t.last_name, email: t.email,
        ...(req.user.user_type === 'agent_staff' ? { phone: t.phone, tenant_code: t.tenant_code, status: t.status } : {}),
      }));
      return ok(res, { data: rows }, 'Tenants loaded');
    }
    const paging = readPaging(req.query, { defaultLimit: 5 });
    const result = sqlPage(db, { select: LIST_COLUMNS, from: 'tenants t', where, orderBy: 't.id DESC' }, paging);
    return ok(res, nested(result), 'Tenants loaded');
  }));

  r.get('/:id', route(async (req, res) => ok(res, fullTenant(ownTenant(req)), 'Tenant loaded')));

  r.get('/:id/properties-units', route(async (req, res) => {
    const t = ownTenant(req);
    const rows = db.prepare(`SELECT le.id AS lease_id, le.property_id, p.name AS property_name, u.id AS unit_id, u.unit_label,
        u.unit_code FROM leases le JOIN units u ON u.id = le.unit_id JOIN properties p ON p.id = le.property_id
      WHERE le.tenant_id = ? AND le.status = 'active' ORDER BY p.name COLLATE NOCASE, u.unit_code`).all(t.id);
    const byProperty = new Map();
    for (const row of rows) {
      if (!byProperty.has(row.property_id)) byProperty.set(row.property_id, { id: row.property_id, property_name: row.property_name, units: [] });
      byProperty.get(row.property_id).units.push({ id: row.unit_id, unit_label: row.unit_label, unit_code: row.unit_code, lease_id: row.lease_id });
    }
    return ok(res, [...byProperty.values()], 'Tenant properties loaded');
  }));

  r.post('/', route(async (req, res) => {
    const body = v.body(req);
    const fields = tenantFields(body);
    const agentId = req.user.agent_id;
    const id = await createUserAccount(db, {
      agentId, userType: 'tenant', email: fields.email, phone: fields.phone, password: v.initialPassword(body), records: 'tenants',
      code: { table: 'tenants', column: 'tenant_code', prefix: 'TNT' },
      user: (code) => ({ first_name: fields.first_name, middle_name: fields.middle_name, last_name: fields.last_name, tenant_code: code,
        identification_number: fields.identification_number }),
      record: (userId, code, stamp) => Number(db.prepare(`INSERT INTO tenants (agent_id, user_id, tenant_code, first_name, middle_name,
        last_name, email, phone, alternate_phone, identification_number, date_of_birth, occupation, employer, notes, status, created_at,
        updated_at) VALUES (@agent_id, @user_id, @code, @first_name, @middle_name, @last_name, @email, @phone, @alternate_phone,
        @identification_number, @date_of_birth, @occupation, @employer, @notes, @status, @stamp, @stamp)`)
        .run({ ...fields, agent_id: agentId, user_id: userId, code, stamp }).lastInsertRowid),
    });
    return created(res, fullTenant(db.prepare('SELECT * FROM tenants WHERE id = ?').get(id)), 'Tenant created successfully');
  }));

  r.put('/:id', route(async (req, res) => {
    const t = ownTenant(req);
    const fields = tenantFields(v.body(req));
    const sameEmail = t.email && t.email.toLowerCase() === fields.email.toLowerCase();
    if (!sameEmail && emailTaken(db, fields.email, { records: 'tenants', exceptUser: t.user_id, exceptRecord: t.id })) throw new HttpError(409, 'A user with this email already exists');
    if (t.user_id) refuseTakenPhone(db, fields.phone, { exceptUser: t.user_id });
    const stamp = nowIso();
    db.transaction(() => {
      db.prepare(`UPDATE tenants SET first_name = @first_name, middle_name = @middle_name, last_name = @last_name, email = @email,
        phone = @phone, alternate_phone = @alternate_phone, identification_number = @identification_number,
        date_of_birth = @date_of_birth, occupation = @occupation, employer = @employer, notes = @notes, status = @status,
        updated_at = @stamp WHERE id = @id`).run({ ...fields, id: t.id, stamp });
      if (t.user_id) {
        db.prepare(`UPDATE users SET email = ?, phone = ?, first_name = ?, middle_name = ?, last_name = ?, identification_number = ?,
          updated_at = ? WHERE id = ?`).run(fields.email, fields.phone, fields.first_name, fields.middle_name, fields.last_name,
          fields.identification_number, stamp, t.user_id);
      }
    })();
    return ok(res, fullTenant(db.prepare('SELECT * FROM tenants WHERE id = ?').get(t.id)), 'Tenant updated successfully');
  }));

  r.delete('/:id', route(async (req, res) => {
    const t = ownTenant(req);
    if (db.prepare("SELECT 1 FROM leases WHERE tenant_id = ? AND status = 'active'").get(t.id)) {
      throw new HttpError(422, 'This tenant has active leases. Please terminate all leases before archiving.');
    }
    const stamp = nowIso();
    db.prepare("UPDATE tenants SET status = 'archived', archived_at = ?, updated_at = ? WHERE id = ?").run(stamp, stamp, t.id);
    return ok(res, null, 'Tenant archived successfully');
  }));

  // The allocation body (sixteen keys; ids may be texts).
  const allocationFields = (req) => {
    const b = v.body(req);
    const agentId = req.user.agent_id;
    const propertyId = v.requiredInt(b, 'property_id', 'Property');
    const unitId = v.requiredInt(b, 'unit_id', 'Unit');
    const unit = db.prepare(`SELECT u.* FROM units u JOIN properties p ON p.id = u.property_id
      WHERE u.id = ? AND u.property_id = ? AND u.agent_id = ? AND u.archived_at IS NULL AND p.archived_at IS NULL`)
      .get(unitId, propertyId, agentId);
    if (!unit) throw new HttpError(404, 'Unit not found');
    const start = leaseDay(b, 'lease_start_date', 'Lease start date', true);
    const end = leaseDay(b, 'lease_end_date', 'Lease end date', false);
    if (end && end < start) throw new HttpError(422, 'Lease end date must not be before the start date');
    const frequency = b.billing_frequency === undefined || b.billing_frequency === null ? 'monthly' : b.billing_frequency;
    const dueDay = b.payment_due_day === undefined || b.payment_due_day === null ? 1 : v.toInt(b.payment_due_day);
    if (dueDay === null || dueDay < 1 || dueDay > 31) throw new HttpError(422, 'Payment due day must be from 1 to 31');
    const account = (key, methodValue, label) => {
      if (methodValue !== 'bank') return null;
      const id = v.requiredInt(b, key, label);
      const row = db.prepare('SELECT id FROM bank_accounts WHERE id = ? AND agent_id = ?').get(id, agentId);
      if (!row) throw new HttpError(422, `${label} not found`);
      return row.id;
    };
    const rentMethod = method(b, 'rent_payment_method', 'rent_payment_method');
    const depositMethod = method(b, 'deposit_payment_method', 'deposit_payment_method');
    return {
      unit, propertyId, start, end, frequency: v.oneOf(frequency, FREQUENCIES, 'billing_frequency'), dueDay,
      rent: amount(b, 'rent_amount', 'Rent amount', { required: true }),
      deposit: amount(b, 'deposit_amount', 'Deposit amount') ?? 0,
      depositPaid: amount(b, 'deposit_paid_amount', 'Deposit paid amount'),
      rentMethod, depositMethod,
      rentAccount: account('rent_bank_account_id', rentMethod, 'Rent bank account'),
      depositAccount: account('deposit_bank_account_id', depositMethod, 'Deposit bank account'),
      fromUnitId: b.from_unit_id === undefined || b.from_unit_id === null || b.from_unit_id === '' ? null : v.toInt(b.from_unit_id),
      fromUnitGiven: !(b.from_unit_id === undefined || b.from_unit_id === null || b.from_unit_id === ''),
    };
  };

  // A new lease on a vacant unit; the unit becomes occupied and the tenant active.
  const placeTenant = (t, f, stamp) => {
    if (f.unit.status !== 'vacant') throw new HttpError(422, 'Unit is not vacant');
    const leaseId = Number(db.prepare(`INSERT INTO leases (agent_id, tenant_id, property_id, unit_id, lease_code, lease_start_date,
      lease_end_date, rent_amount, deposit_amount, billing_frequency, payment_due_day, rent_payment_method, deposit_payment_method,
      rent_bank_account_id, deposit_bank_account_id, status, created_at, updated_at)
      VALUES (@agent_id, @tenant_id, @property_id, @unit_id, @code, @start, @end, @rent, @deposit, @frequency, @due, @rent_method,
      @deposit_method, @rent_account, @deposit_account, 'active', @stamp, @stamp)`).run({
      agent_id: t.agent_id, tenant_id: t.id, property_id: f.propertyId, unit_id: f.unit.id, code: nextLeaseCode(), start: f.start,
      end: f.end, rent: f.rent, deposit: f.deposit, frequency: f.frequency, due: f.dueDay, rent_method: f.rentMethod,
      deposit_method: f.depositMethod, rent_account: f.rentAccount, deposit_account: f.depositAccount, stamp,
    }).lastInsertRowid);
    db.prepare("UPDATE units SET status = 'occupied', updated_at = ? WHERE id = ?").run(stamp, f.unit.id);
    db.prepare("UPDATE tenants SET status = 'active', updated_at = ? WHERE id = ?").run(stamp, t.id);
    const paid = f.depositMethod && f.depositMethod !== 'none' ? (f.depositPaid ?? 0) : 0;
    if (f.deposit > 0 || paid > 0) {
      db.prepare(`INSERT INTO tenant_deposits (agent_id, tenant_id, lease_id, unit_id, amount, amount_paid, payment_method, reference,
        status, paid_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?)`)
        .run(t.agent_id, t.id, leaseId, f.unit.id, f.deposit, paid, f.depositMethod, paid >= f.deposit ? 'held' : 'partial',
          paid > 0 ? stamp : null, stamp);
    }
    const data = { lease_id: leaseId, tenant_id: t.id, unit_id: f.unit.id, property_id: f.propertyId };
    if (paid < f.deposit) {
      // Says what was done: no bill is raised, the balance stays owed on the deposit record.
      data.warning_message = `Deposit paid (${kes(paid)}) is below the required ${kes(f.deposit)}; `
        + `the balance of ${kes(f.deposit - paid)} stays unpaid on the tenant's deposit.`;
    }
    return data;
  };

  r.post('/:id/allocate', route(async (req, res) => {
    const t = ownTenant(req);
    if (t.status === 'archived') throw new HttpError(422, 'An archived tenant cannot be allocated a unit');
    const f = allocationFields(req);
    const data = db.transaction(() => placeTenant(t, f, nowIso()))();
    return created(res, data, 'Unit allocated successfully');
  }));

  r.post('/:id/relocate', route(async (req, res) => {
    const t = ownTenant(req);
    const f = allocationFields(req);
    const active = db.prepare("SELECT * FROM leases WHERE tenant_id = ? AND status = 'active' ORDER BY id").all(t.id);
    let from;
    if (f.fromUnitGiven) {
      if (f.fromUnitId === null) throw new HttpError(422, 'from_unit_id must be a whole number');
      from = active.find((l) => l.unit_id === f.fromUnitId);
      if (!from) throw new HttpError(422, 'The tenant has no active lease on the unit to move from');
    } else {
      if (active.length === 0) throw new HttpError(422, 'The tenant has no active lease to move from');
      if (active.length > 1) throw new HttpError(422, 'The tenant holds several units: choose the unit to move from');
      [from] = active;
    }
    if (from.unit_id === f.unit.id) throw new HttpError(422, 'Tenant is already in this unit');
    const data = db.transaction(() => {
      const stamp = nowIso();
      db.prepare("UPDATE leases SET status = 'terminated', lease_end_date = ?, updated_at = ? WHERE id = ?").run(f.start, stamp, from.id);
      db.prepare("UPDATE units SET status = 'vacant', updated_at = ? WHERE id = ?").run(stamp, from.unit_id);
      return { ...placeTenant(t, f, stamp), from_unit_id: from.unit_id, ended_lease_id: from.id };
    })();
    return ok(res, data, 'Tenant moved to new room successfully');
  }));

  // The tenant page's sub-ledgers, five rows a page unless asked otherwise.
  r.get('/:id/account-statement', route(async (req, res) => {
    const t = ownTenant(req);
    const p = readPaging(req.query, { defaultLimit: 5 });
    const result = sqlPage(db, {
      select: `id, shows_id, created_at, entry_type, reference_type, reference_id, description, amount, balance_after`,
      from: 'tenant_account_entries', where: new Where().eq('tenant_id', t.id), orderBy: 'created_at DESC, id DESC',
    }, p);
    const rows = result.rows.map(({ shows_id: showsId, id, ...e }) => (showsId ? { id, ...e } : e));
    return ok(res, nested({ ...result, rows }, { summary: { current_balance: currentBalance(db, t.id) } }), 'Statement loaded');
  }));

  r.get('/:id/payments', route(async (req, res) => {
    const t = ownTenant(req);
    const p = readPaging(req.query, { defaultLimit: 5 });
    // A payment kept as credit has no bill: its place is the lease it was paid under (the one running on
    // that day, else an active one, else the latest).
    const result = sqlPage(db, {
      select: `bp.id, bp.payment_code, bp.payment_method, bp.amount, bp.paid_on, bp.payment_reference AS reference_number,
        COALESCE(pb.name, pl.name) AS property_name, CASE WHEN b.id IS NULL THEN ul.unit_label ELSE ub.unit_label END AS unit_label,
        b.bill_code`,
      from: `bill_payments bp LEFT JOIN bills b ON b.id = bp.bill_id
        LEFT JOIN properties pb ON pb.id = b.property_id LEFT JOIN units ub ON ub.id = b.unit_id
        LEFT JOIN leases le ON b.id IS NULL AND le.id = (SELECT l2.id FROM leases l2 WHERE l2.tenant_id = bp.tenant_id
          ORDER BY (l2.lease_start_date <= substr(bp.paid_on, 1, 10)
            AND (l2.lease_end_date IS NULL OR l2.lease_end_date >= substr(bp.paid_on, 1, 10))) DESC,
            l2.status = 'active' DESC, l2.lease_start_date DESC, l2.id DESC LIMIT 1)
        LEFT JOIN properties pl ON pl.id = le.property_id LEFT JOIN units ul ON ul.id = le.unit_id`,
      where: new Where().eq('bp.tenant_id', t.id), orderBy: 'bp.paid_on DESC, bp.id DESC',
    }, p);
    return ok(res, nested(result), 'Payments loaded');
  }));

  r.get('/:id/bills', route(async (req, res) => {
    const t = ownTenant(req);
    const p = readPaging(req.query, { defaultLimit: 5 });
    const result = sqlPage(db, {
      select: `b.id, b.bill_code, b.bill_type, b.description, b.amount, b.due_date, b.status, pr.name AS property_name, u.unit_label,
        ROUND(b.amount - COALESCE((SELECT SUM(bp.amount) FROM bill_payments bp WHERE bp.bill_id = b.id), 0), 2) AS outstanding_balance`,
      from: 'bills b JOIN properties pr ON pr.id = b.property_id LEFT JOIN units u ON u.id = b.unit_id',
      where: new Where().eq('b.tenant_id', t.id).raw('b.archived_at IS NULL'), orderBy: 'b.due_date DESC, b.id DESC',
    }, p);
    return ok(res, nested(result), 'Bills loaded');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/tenants', tenantsRouter));
