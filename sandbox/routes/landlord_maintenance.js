'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { HttpError, ok, created, route } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { readPaging, sqlPage, nested, Where, choiceParam, idParam } = require('../lib/paging');
const shared = require('../lib/maintenance');

// The landlord portal's maintenance desk: the requests on the signed-in
// landlord's own properties, raised, edited (the whole form at once) and
// deleted (hidden, with its history kept) by the landlord, with pre-signed
// attachment uploads. Requests on other landlords' properties never show.

const STATUSES = ['pending', 'in_progress', 'completed', 'cancelled', 'archived'];
const PRIORITIES = ['low', 'medium', 'high', 'urgent'];
const WORKED_ON = ['in_progress', 'completed'];
const SLA_HOURS = { low: 168, medium: 72, high: 24, urgent: 4 };
const MAX_AMOUNT = 999999999999.99;

const LIST_COLUMNS = `m.id, m.property_id, m.unit_id, p.name AS property_name, u.unit_label, m.title, m.priority, m.status,
  COALESCE(vd.name, m.vendor_name) AS vendor_name, m.cost_estimate, m.actual_cost, m.request_source, m.requested_by, m.requested_at,
  m.updated_at`;
const FROM = `maintenance_requests m JOIN properties p ON p.id = m.property_id LEFT JOIN units u ON u.id = m.unit_id
  LEFT JOIN maintenance_vendors vd ON vd.id = m.assigned_vendor_id`;

const now = () => new Date().toISOString();

function landlordMaintenanceRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('landlord'));
  const { db } = ctx;

  const ownLandlord = (req) => {
    const l = db.prepare('SELECT * FROM landlords WHERE user_id = ?').get(req.user.id);
    if (!l) throw new HttpError(403, 'No landlord profile is linked to this account');
    return l;
  };
  const ownRequest = (req, landlord) => {
    const id = v.pathId(req.params.id, 'Maintenance request ID');
    const row = db.prepare(`SELECT m.* FROM maintenance_requests m JOIN properties p ON p.id = m.property_id
      WHERE m.id = ? AND p.landlord_id = ? AND m.deleted_at IS NULL`).get(id, landlord.id);
    if (!row) throw new HttpError(404, 'Maintenance request not found');
    return row;
  };
  // The request's place: a property of this landlord (the list shows only
  // requests on the landlord's properties, so one without stays out), and a
  // unit of that property or none.
  const ownPlace = (landlord, propertyId, unitId) => {
    if (propertyId === null) throw new HttpError(422, 'Property ID is required: a request belongs to one of your properties');
    const p = db.prepare('SELECT * FROM properties WHERE id = ? AND landlord_id = ?').get(propertyId, landlord.id);
    if (!p) throw new HttpError(422, 'Property not found among your properties');
    if (unitId !== null) {
      const u = db.prepare('SELECT id FROM units WHERE id = ? AND property_id = ?').get(unitId, p.id);
      if (!u) throw new HttpError(422, 'Unit does not belong to the property');
    }
    return p;
  };
  const note = (requestId, req, type, message) => {
    db.prepare(`INSERT INTO maintenance_updates (request_id, update_type, message, created_by, created_by_name, created_at)
      VALUES (?, ?, ?, ?, ?, ?)`).run(requestId, type, message, req.user.id,
      [req.user.first_name, req.user.last_name].filter(Boolean).join(' ') || null, now());
  };
  const scope = (req) => {
    const l = ownLandlord(req);
    return { agentId: l.agent_id, userId: req.user.id };
  };
  // The whole form: every key counts, null clears it.
  const readForm = (body, landlord) => {
    const title = v.requiredText(body, 'title', 'Title', { max: 190 });
    const description = v.optionalText(body, 'description', 'Description', { max: 5000 });
    const priority = v.oneOf(body.priority ?? 'medium', PRIORITIES, 'priority');
    const status = v.oneOf(body.status ?? 'pending', STATUSES, 'status');
    const propertyId = shared.optionalId(body, 'property_id', 'Property');
    const unitId = shared.optionalId(body, 'unit_id', 'Unit');
    const property = ownPlace(landlord, propertyId, unitId);
    const cost = v.amount(body, 'cost_estimate', 'Cost estimate', { text: false, blankIsMissing: false, min: 'zero', max: MAX_AMOUNT });
    const vendorName = v.optionalText(body, 'vendor_name', 'Vendor name', { max: 150 });
    const vendorPhone = v.optionalText(body, 'vendor_phone', 'Vendor phone', { max: 30 });
    return { title, description, priority, status, property, unitId, cost, vendorName, vendorPhone };
  };

  // ---- uploads (before the :id routes) ----
  const uploads = shared.uploadHandlers(ctx, {
    scope,
    checkPlace: (req, propertyId, unitId) => ownPlace(ownLandlord(req), propertyId, unitId),
  });
  r.post('/generate-upload-url', route(uploads.generateUploadUrl));
  r.post('/confirm-upload', route(uploads.confirmUpload));

  r.get('/', route(async (req, res) => {
    const landlord = ownLandlord(req);
    const paging = readPaging(req.query, { defaultLimit: 5 });
    const where = new Where().eq('p.landlord_id', landlord.id).raw('m.deleted_at IS NULL')
      .eq('m.status', choiceParam(req.query, 'status', STATUSES))
      .eq('m.priority', choiceParam(req.query, 'priority', PRIORITIES))
      .eq('m.property_id', idParam(req.query, 'property_id'));
    const search = typeof req.query.search === 'string' && req.query.search !== '' ? req.query.search : null;
    if (search && search.length > 200) throw new HttpError(422, 'search must not exceed 200 characters');
    where.search(['m.title', 'm.description', 'p.name', 'vd.name', 'm.vendor_name'], search);
    const result = sqlPage(db, { select: LIST_COLUMNS, from: FROM, where, orderBy: 'm.requested_at DESC, m.id DESC' }, paging);
    return ok(res, nested(result), 'Maintenance requests loaded');
  }));

  r.post('/', route(async (req, res) => {
    const landlord = ownLandlord(req);
    const body = v.body(req);
    const f = readForm(body, landlord);
    const docs = shared.takeDocuments(db, body.documents, scope(req));
    const at = now();
    const due = new Date(Date.now() + SLA_HOURS[f.priority] * 3600_000).toISOString();
    const id = db.transaction(() => {
      const info = db.prepare(`INSERT INTO maintenance_requests (agent_id, property_id, unit_id, landlord_id, requested_by,
          request_source, title, description, priority, status, requested_at, completed_at, cost_estimate, vendor_name,
          vendor_phone, sla_hours, sla_due_at, sla_status, created_at, updated_at)
        VALUES (?, ?, ?, ?, 'landlord', 'landlord_portal', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'on_track', ?, ?)`)
        .run(f.property.agent_id, f.property.id, f.unitId, landlord.id, f.title, f.description, f.priority, f.status, at,
          f.status === 'completed' ? at : null, f.cost, f.vendorName, f.vendorPhone, SLA_HOURS[f.priority], due, at, at);
      const newId = Number(info.lastInsertRowid);
      shared.attachDocuments(db, newId, docs, req.user.id);
      note(newId, req, 'created', 'Maintenance request raised by the landlord');
      return newId;
    })();
    return created(res, shared.record(ctx, id, req.user), 'Maintenance request created successfully');
  }));

  r.get('/:id', route(async (req, res) => {
    const m = ownRequest(req, ownLandlord(req));
    return ok(res, shared.record(ctx, m.id, req.user), 'Maintenance request loaded');
  }));

  r.put('/:id', route(async (req, res) => {
    const landlord = ownLandlord(req);
    const m = ownRequest(req, landlord);
    const body = v.body(req);
    const f = readForm(body, landlord);
    const docs = shared.takeDocuments(db, body.documents, scope(req));
    db.transaction(() => {
      db.prepare(`UPDATE maintenance_requests SET title = ?, description = ?, priority = ?, status = ?, property_id = ?,
          unit_id = ?, landlord_id = ?, cost_estimate = ?, vendor_name = ?, vendor_phone = ?, completed_at = ?, updated_at = ?
        WHERE id = ?`)
        .run(f.title, f.description, f.priority, f.status, f.property.id, f.unitId, landlord.id, f.cost, f.vendorName,
          f.vendorPhone, f.status === 'completed' ? m.completed_at ?? now() : m.completed_at, now(), m.id);
      shared.attachDocuments(db, m.id, docs, req.user.id);
      note(m.id, req, 'details', docs.length ? `Updated by the landlord; ${docs.length} document(s) added` : 'Updated by the landlord');
    })();
    return ok(res, shared.record(ctx, m.id, req.user), 'Maintenance request updated successfully');
  }));

  r.delete('/:id', route(async (req, res) => {
    const m = ownRequest(req, ownLandlord(req));
    // Once the agency works on a request (its status moved on, a vendor of its
    // directory assigned, an approval given) the request is its record too.
    if (WORKED_ON.includes(m.status) || m.assigned_vendor_id !== null || m.approved_by !== null) {
      throw new HttpError(409, 'This request is in progress or done at the agency and cannot be deleted. Ask the agency to cancel it.');
    }
    // A tenant's request, or one the agency asked for, is not the landlord's to remove.
    if (m.requested_by !== 'landlord') {
      throw new HttpError(403, 'You can delete only a request you raised yourself.');
    }
    db.prepare('UPDATE maintenance_requests SET deleted_at = ?, updated_at = ? WHERE id = ?').run(now(), now(), m.id);
    note(m.id, req, 'deleted', 'Deleted by the landlord');
    return ok(res, { id: m.id }, 'Maintenance request deleted successfully');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/landlord/maintenance', landlordMaintenanceRouter));
