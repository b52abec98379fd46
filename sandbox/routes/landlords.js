'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, created, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { emailTaken, refuseTakenPhone, createUserAccount } = require('../lib/accounts');
const { requireAuth, allowPickList, guardedRouter } = require('../lib/session');
const { readPaging, sqlPage, nested, Where, textParam, choiceParam } = require('../lib/paging');

// The agency's landlord register: the paged list (and its pick-list form), one
// landlord with its properties and payout records, create (with the
// landlord's sign-in account), update, archive, and the payout records.

const LIST_COLUMNS = `l.id, l.landlord_code, l.company_name, l.contact_name, l.email, l.phone, l.alternate_phone,
  l.identification_number, l.preferred_contact_mode, l.status, COALESCE(l.company_name, l.contact_name) AS business_name,
  (SELECT COUNT(*) FROM properties p WHERE p.landlord_id = l.id) AS properties_count, l.created_at, l.updated_at`;

const STATUSES = ['active', 'inactive', 'archived'];
const MODES = ['phone', 'email', 'sms', 'whatsapp'];
const METHODS = ['bank_transfer', 'mobile_money', 'paybill', 'cheque', 'cash', 'other'];
const METHOD_FIELDS = {
  bank_transfer: ['account_name', 'account_number', 'bank_name'],
  cheque: ['account_name', 'account_number', 'bank_name'],
  mobile_money: ['mobile_money_number'],
  paybill: ['paybill_number'],
  cash: [],
  other: [],
};
const PAYOUT_TEXTS = ['account_name', 'account_number', 'bank_name', 'bank_branch', 'mobile_money_number', 'paybill_number',
  'paybill_account_number', 'notes'];
const nowIso = () => new Date().toISOString();

// A trimmed optional text; blank is null.
function optional(body, key, label, max) {
  const value = v.optionalText(body, key, label, { max: max + 64 });
  if (value === null) return null;
  const t = value.trim();
  if (t.length > max) throw new HttpError(422, `${label} must not exceed ${max} characters`);
  return t === '' ? null : t;
}

function landlordFields(body) {
  const email = v.email(v.requiredText(body, 'email', 'Email', { max: 190 }));
  const mode = body.preferred_contact_mode === undefined || body.preferred_contact_mode === null ? 'phone' : body.preferred_contact_mode;
  const status = body.status === undefined || body.status === null ? 'active' : body.status;
  return {
    company_name: optional(body, 'company_name', 'Company name', 190),
    contact_name: v.requiredText(body, 'contact_name', 'Contact name', { max: 190 }),
    email,
    // Kept as sent: the full-page form sends the phone as typed.
    phone: optional(body, 'phone', 'Phone', 64),
    alternate_phone: optional(body, 'alternate_phone', 'Alternate phone', 64),
    identification_number: optional(body, 'identification_number', 'Identification number', 64),
    preferred_contact_mode: v.oneOf(mode, MODES, 'preferred_contact_mode'),
    physical_address: optional(body, 'physical_address', 'Physical address', 255),
    notes: optional(body, 'notes', 'Notes', 2000),
    status: v.oneOf(status, STATUSES, 'status'),
  };
}

function payoutOut(row) {
  const out = { ...row, is_primary: Boolean(row.is_primary) };
  delete out.landlord_id;
  return out;
}

function landlordsRouter(ctx) {
  const db = ctx.db;
  const r = guardedRouter(requireAuth(ctx), allowPickList('forDropdowns'));

  const ownLandlord = (req) => {
    const id = v.pathId(req.params.id, 'Landlord id');
    const row = db.prepare('SELECT * FROM landlords WHERE id = ? AND agent_id = ?').get(id, req.user.agent_id);
    if (!row) throw new HttpError(404, 'Landlord not found');
    return row;
  };

  const payoutsOf = (landlordId) => db.prepare('SELECT * FROM landlord_payment_details WHERE landlord_id = ? ORDER BY is_primary DESC, id')
    .all(landlordId).map(payoutOut);

  const fullLandlord = (row) => {
    const properties = db.prepare(`SELECT id, name AS property_name, property_code, property_type, status, town AS city, county,
      units_total AS total_units, units_occupied FROM properties WHERE landlord_id = ? ORDER BY id`).all(row.id);
    const out = {
      id: row.id, agent_id: row.agent_id, landlord_code: row.landlord_code, company_name: row.company_name,
      contact_name: row.contact_name, email: row.email, phone: row.phone, alternate_phone: row.alternate_phone,
      identification_number: row.identification_number, preferred_contact_mode: row.preferred_contact_mode,
      physical_address: row.physical_address, notes: row.notes, status: row.status, created_at: row.created_at,
      updated_at: row.updated_at, archived_at: row.archived_at,
      properties_count: properties.length,
      total_units: properties.reduce((n, p) => n + p.total_units, 0),
      occupied_units: properties.reduce((n, p) => n + p.units_occupied, 0),
      properties: properties.map(({ units_occupied: _occupied, ...p }) => p),
      payment_details: payoutsOf(row.id),
    };
    return out;
  };


  // The pick-list form (forDropdowns=true) returns every match on one page.
  r.get('/', route(async (req, res) => {
    const where = new Where()
      .eq('l.agent_id', req.user.agent_id)
      .eq('l.status', choiceParam(req.query, 'status', STATUSES))
      .search(['l.company_name', 'l.contact_name', 'l.email', 'l.phone', 'l.landlord_code'], textParam(req.query, 'search'));
    const pickList = v.queryFlag(req.query.forDropdowns);
    const paging = pickList ? 'all' : readPaging(req.query, { defaultLimit: 10 });
    const me = req.user;
    if (me.user_type === 'landlord') where.eq('l.user_id', me.id);
    if (me.user_type === 'tenant') {
      // The landlord of the tenant's unit.
      where.raw(`l.id IN (SELECT p.landlord_id FROM leases le JOIN tenants t ON t.id = le.tenant_id JOIN properties p ON p.id = le.property_id
        WHERE t.user_id = ? AND le.status = 'active')`, me.id);
    }
    const result = sqlPage(db, {
      select: `${LIST_COLUMNS}, l.user_id`, from: 'landlords l', where,
      orderBy: 'COALESCE(l.company_name, l.contact_name) COLLATE NOCASE, l.id',
    }, paging);
    if (me.user_type !== 'agent_staff') {
      result.rows = result.rows.map((l) => ({ id: l.id, user_id: l.user_id, name: l.contact_name, business_name: l.business_name,
        email: l.email }));
    }
    return ok(res, nested(result), 'Landlords loaded');
  }));

  r.get('/:id', route(async (req, res) => ok(res, fullLandlord(ownLandlord(req)), 'Landlord loaded')));

  r.post('/', route(async (req, res) => {
    const body = v.body(req);
    const fields = landlordFields(body);
    const agentId = req.user.agent_id;
    const id = await createUserAccount(db, {
      agentId, userType: 'landlord', email: fields.email, phone: fields.phone, password: v.initialPassword(body), records: 'landlords',
      code: { table: 'landlords', column: 'landlord_code', prefix: 'LL' },
      user: (code) => ({ landlord_code: code, company_name: fields.company_name, contact_name: fields.contact_name,
        identification_number: fields.identification_number }),
      record: (userId, code, stamp) => Number(db.prepare(`INSERT INTO landlords (agent_id, user_id, landlord_code, company_name,
        contact_name, email, phone, alternate_phone, identification_number, preferred_contact_mode, physical_address, notes, status,
        created_at, updated_at) VALUES (@agent_id, @user_id, @code, @company_name, @contact_name, @email, @phone, @alternate_phone,
        @identification_number, @preferred_contact_mode, @physical_address, @notes, @status, @stamp, @stamp)`)
        .run({ ...fields, agent_id: agentId, user_id: userId, code, stamp }).lastInsertRowid),
    });
    const row = db.prepare('SELECT * FROM landlords WHERE id = ?').get(id);
    return created(res, fullLandlord(row), 'Landlord created successfully');
  }));

  r.put('/:id', route(async (req, res) => {
    const row = ownLandlord(req);
    const fields = landlordFields(v.body(req));
    const sameEmail = row.email && row.email.toLowerCase() === fields.email.toLowerCase();
    if (!sameEmail && emailTaken(db, fields.email, { records: 'landlords', exceptUser: row.user_id, exceptRecord: row.id })) {
      throw new HttpError(409, 'A user with this email already exists');
    }
    if (row.user_id) refuseTakenPhone(db, fields.phone, { exceptUser: row.user_id });
    const stamp = nowIso();
    db.transaction(() => {
      db.prepare(`UPDATE landlords SET company_name = @company_name, contact_name = @contact_name, email = @email, phone = @phone,
        alternate_phone = @alternate_phone, identification_number = @identification_number,
        preferred_contact_mode = @preferred_contact_mode, physical_address = @physical_address, notes = @notes, status = @status,
        archived_at = CASE WHEN @status = 'archived' THEN COALESCE(archived_at, @stamp) ELSE NULL END, updated_at = @stamp
        WHERE id = @id`).run({ ...fields, id: row.id, stamp });
      if (row.user_id) {
        db.prepare(`UPDATE users SET email = ?, phone = ?, company_name = ?, contact_name = ?, identification_number = ?, updated_at = ?
          WHERE id = ?`).run(fields.email, fields.phone, fields.company_name, fields.contact_name, fields.identification_number, stamp, row.user_id);
      }
    })();
    return ok(res, fullLandlord(db.prepare('SELECT * FROM landlords WHERE id = ?').get(row.id)), 'Landlord updated successfully');
  }));

  // Deleting archives; a landlord who still has properties keeps them and stays.
  r.delete('/:id', route(async (req, res) => {
    const row = ownLandlord(req);
    const count = db.prepare('SELECT COUNT(*) AS n FROM properties WHERE landlord_id = ?').get(row.id).n;
    if (count > 0) {
      throw new HttpError(409, `Landlord has ${count} active ${count === 1 ? 'property' : 'properties'}. Archive or reassign ${count === 1 ? 'it' : 'them'} first.`);
    }
    const stamp = nowIso();
    db.prepare("UPDATE landlords SET status = 'archived', archived_at = ?, updated_at = ? WHERE id = ?").run(stamp, stamp, row.id);
    return ok(res, fullLandlord(db.prepare('SELECT * FROM landlords WHERE id = ?').get(row.id)), 'Landlord archived successfully');
  }));

  // --- payout records ---------------------------------------------------

  const payoutFields = (body) => {
    const method = v.oneOf(body.payment_method, METHODS, 'payment_method');
    const out = { payment_method: method };
    for (const key of PAYOUT_TEXTS) out[key] = optional(body, key, key.replace(/_/g, ' '), key === 'notes' ? 2000 : 120);
    for (const key of METHOD_FIELDS[method]) {
      if (out[key] === null) throw new HttpError(422, `${key.replace(/_/g, ' ')} is required for ${method.replace(/_/g, ' ')}`);
    }
    const status = body.status === undefined || body.status === null ? 'active' : body.status;
    out.status = v.oneOf(status, ['active', 'inactive'], 'status');
    const primary = body.is_primary;
    out.is_primary = primary === true || primary === 1 || primary === '1' || primary === 'true' ? 1 : 0;
    return out;
  };

  const savePrimary = (landlordId, detailId, fields) => {
    if (fields.is_primary) {
      db.prepare('UPDATE landlord_payment_details SET is_primary = 0 WHERE landlord_id = ? AND id <> ?').run(landlordId, detailId);
    }
  };

  const ownDetail = (landlord, req) => {
    const id = v.pathId(req.params.detailId, 'Payment detail id');
    const row = db.prepare('SELECT * FROM landlord_payment_details WHERE id = ? AND landlord_id = ?').get(id, landlord.id);
    if (!row) throw new HttpError(404, 'Payment details not found');
    return row;
  };

  r.get('/:id/payment-details', route(async (req, res) => ok(res, payoutsOf(ownLandlord(req).id), 'Payment details loaded')));

  r.post('/:id/payment-details', route(async (req, res) => {
    const landlord = ownLandlord(req);
    const fields = payoutFields(v.body(req));
    const stamp = nowIso();
    const id = db.transaction(() => {
      const newId = Number(db.prepare(`INSERT INTO landlord_payment_details (landlord_id, payment_method, account_name, account_number,
        bank_name, bank_branch, mobile_money_number, paybill_number, paybill_account_number, status, is_primary, notes, created_at, updated_at)
        VALUES (@landlord_id, @payment_method, @account_name, @account_number, @bank_name, @bank_branch, @mobile_money_number,
        @paybill_number, @paybill_account_number, @status, @is_primary, @notes, @stamp, @stamp)`)
        .run({ ...fields, landlord_id: landlord.id, stamp }).lastInsertRowid);
      savePrimary(landlord.id, newId, fields);
      return newId;
    })();
    return created(res, payoutOut(db.prepare('SELECT * FROM landlord_payment_details WHERE id = ?').get(id)), 'Payment details saved successfully');
  }));

  r.put('/:id/payment-details/:detailId', route(async (req, res) => {
    const landlord = ownLandlord(req);
    const detail = ownDetail(landlord, req);
    const fields = payoutFields(v.body(req));
    db.transaction(() => {
      db.prepare(`UPDATE landlord_payment_details SET payment_method = @payment_method, account_name = @account_name,
        account_number = @account_number, bank_name = @bank_name, bank_branch = @bank_branch, mobile_money_number = @mobile_money_number,
        paybill_number = @paybill_number, paybill_account_number = @paybill_account_number, status = @status, is_primary = @is_primary,
        notes = @notes, updated_at = @stamp WHERE id = @id`).run({ ...fields, id: detail.id, stamp: nowIso() });
      savePrimary(landlord.id, detail.id, fields);
    })();
    return ok(res, payoutOut(db.prepare('SELECT * FROM landlord_payment_details WHERE id = ?').get(detail.id)), 'Payment details saved successfully');
  }));

  r.delete('/:id/payment-details/:detailId', route(async (req, res) => {
    const landlord = ownLandlord(req);
    const detail = ownDetail(landlord, req);
    db.prepare('DELETE FROM landlord_payment_details WHERE id = ?').run(detail.id);
    return ok(res, { id: detail.id }, 'Payment details deleted successfully');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/landlords', landlordsRouter));
