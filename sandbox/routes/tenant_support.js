'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, created, route, HttpError } = require('../lib/http');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { readPaging, sqlPage, nested, Where, textParam, choiceParam } = require('../lib/paging');
const v = require('../lib/validate');
const { createNotification } = require('../lib/notify');

const STATUSES = ['pending', 'in_review', 'resolved', 'rejected'];
const LIST_STATUSES = [...STATUSES, 'closed', 'in_progress'];
const STAFF_NAME = "TRIM(COALESCE(%.first_name, '') || ' ' || COALESCE(%.last_name, ''))";
const staffName = (alias) => STAFF_NAME.replace(/%/g, alias);

const FROM = `support_requests r
  LEFT JOIN tenants t ON t.id = r.tenant_id
  LEFT JOIN landlords l ON l.id = r.landlord_id
  LEFT JOIN users sa ON sa.id = r.assigned_to_staff_id
  LEFT JOIN users sb ON sb.id = r.assigned_by_staff_id`;
const TENANT_NAME = "TRIM(t.first_name || COALESCE(' ' || t.last_name, ''))";
const LANDLORD_NAME = 'COALESCE(l.contact_name, l.company_name)';
const COLUMNS = `r.id, r.tenant_id, r.landlord_id, r.user_type, r.ticket_code, r.subject, r.request_type, r.category, r.priority,
  r.status, r.description, r.resolution_notes AS notes, r.created_at, r.updated_at, r.resolved_at, r.closed_at, r.last_replied_at,
  ${TENANT_NAME} AS tenant_name, ${LANDLORD_NAME} AS landlord_name,
  (SELECT COUNT(*) FROM support_messages m WHERE m.request_id = r.id) AS messages_count,
  (SELECT MAX(m.created_at) FROM support_messages m WHERE m.request_id = r.id) AS last_message_at,
  r.assigned_to_staff_id, CASE WHEN sa.id IS NULL THEN NULL ELSE ${staffName('sa')} END AS assigned_to_staff_name,
  sa.job_title AS assigned_to_staff_role,
  r.assigned_by_staff_id, CASE WHEN sb.id IS NULL THEN NULL ELSE ${staffName('sb')} END AS assigned_by_staff_name,
  r.assigned_at, r.assignment_notes`;

// The agency's queue of tickets raised by its tenants and landlords, and the
// staff's work on them: assignment, replies and status.
function tenantSupportRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const db = ctx.db;

  const ticketRow = (agentId, id) => db.prepare(`SELECT ${COLUMNS}, r.requester_user_id FROM ${FROM} WHERE r.agent_id = ? AND r.id = ?`).get(agentId, id);
  const found = (req) => {
    const id = v.pathId(req.params.id, 'Support request ID');
    const row = ticketRow(req.user.agent_id, id);
    if (!row) throw new HttpError(404, 'Support request not found');
    return row;
  };
  const publicRow = (row) => {
    const { requester_user_id: _requester, ...out } = row;
    return out;
  };
  const fullTicket = (row) => {
    const messages = db.prepare(`SELECT id, sender_type, sender_user_id, sender_name, message, created_at FROM support_messages
      WHERE request_id = ? ORDER BY created_at, id`).all(row.id);
    const history = db.prepare(`SELECT h.id, h.request_id AS support_request_id, h.agent_id, h.from_staff_id,
        CASE WHEN f.id IS NULL THEN NULL ELSE ${staffName('f')} END AS from_staff_name, h.to_staff_id,
        ${staffName('tt')} AS to_staff_name, h.assigned_by_staff_id,
        CASE WHEN b.id IS NULL THEN NULL ELSE ${staffName('b')} END AS assigned_by_staff_name, h.notes, h.created_at
      FROM support_assignments h LEFT JOIN users f ON f.id = h.from_staff_id JOIN users tt ON tt.id = h.to_staff_id
      LEFT JOIN users b ON b.id = h.assigned_by_staff_id WHERE h.request_id = ? ORDER BY h.created_at, h.id`).all(row.id);
    return { ...publicRow(row), messages, messages_count: messages.length, assignment_history: history };
  };
  // An active staff member of the caller's agency, by an integer or integer text.
  const assignee = (req, b) => {
    const raw = b.assigned_to_staff_id;
    if (raw === undefined || raw === null || raw === '') throw new HttpError(422, 'assigned_to_staff_id is required');
    const id = v.toInt(raw);
    if (id === null) throw new HttpError(422, 'assigned_to_staff_id must be a whole number');
    const staff = db.prepare(`SELECT id, ${staffName('users')} AS name FROM users
      WHERE id = ? AND agent_id = ? AND user_type = 'agent_staff' AND status = 'active'`).get(id, req.user.agent_id);
    if (!staff) throw new HttpError(422, 'The assignee must be an active staff member of the agency');
    return staff;
  };
  const notes = (b) => {
    const text = v.optionalText(b, 'assignment_notes', 'assignment_notes', { max: 2000 });
    return text && text.trim() ? text.trim() : null;
  };
  const assign = (req, row, to, note, from) => {
    const at = new Date().toISOString();
    db.prepare(`UPDATE support_requests SET assigned_to_staff_id = ?, assigned_by_staff_id = ?, assigned_at = ?, assignment_notes = ?,
      updated_at = ? WHERE id = ?`).run(to.id, req.user.id, at, note, at, row.id);
    db.prepare(`INSERT INTO support_assignments (request_id, agent_id, from_staff_id, to_staff_id, assigned_by_staff_id, notes, created_at)
      VALUES (?, ?, ?, ?, ?, ?, ?)`).run(row.id, req.user.agent_id, from, to.id, req.user.id, note, at);
    createNotification(ctx, to.id, {
      eventType: 'support_ticket_assigned', title: `Ticket ${row.ticket_code} assigned to you`, body: row.subject,
      data: { ticketId: row.id },
    });
    return fullTicket(ticketRow(req.user.agent_id, row.id));
  };

  r.get('/', route(async (req, res) => {
    const paging = readPaging(req.query, { defaultLimit: 5, maxLimit: 100 });
    // The search is matched as sent, spaces included.
    const search = typeof req.query.search === 'string' && req.query.search !== '' ? req.query.search.slice(0, 200) : null;
    const where = new Where()
      .eq('r.agent_id', req.user.agent_id)
      .search(['r.ticket_code', 'r.subject', 'r.description', TENANT_NAME, LANDLORD_NAME], search)
      .eq('r.status', choiceParam(req.query, 'status', LIST_STATUSES))
      .eq('r.request_type', choiceParam(req.query, 'request_type', ['dispute', 'relocation', 'other']))
      .eq('r.user_type', choiceParam(req.query, 'user_type', ['tenant', 'landlord']));
    const result = sqlPage(db, { select: COLUMNS, from: FROM, where, orderBy: 'r.created_at DESC, r.id DESC' }, paging);
    return ok(res, nested(result), 'Support requests fetched successfully');
  }));

  r.get('/:id', route(async (req, res) => ok(res, fullTicket(found(req)), 'Support request fetched successfully')));

  r.post('/:id/assign', route(async (req, res) => {
    const row = found(req);
    const b = v.body(req);
    const to = assignee(req, b);
    if (row.assigned_to_staff_id) throw new HttpError(422, 'Support request is already assigned; reassign it instead');
    return ok(res, assign(req, row, to, notes(b), null), 'Support request assigned successfully');
  }));

  r.patch('/:id/reassign', route(async (req, res) => {
    const row = found(req);
    const b = v.body(req);
    const to = assignee(req, b);
    if (!row.assigned_to_staff_id) throw new HttpError(422, 'Support request is not assigned yet; assign it instead');
    if (row.assigned_to_staff_id === to.id) throw new HttpError(422, 'Support request is already assigned to this staff member');
    return ok(res, assign(req, row, to, notes(b), row.assigned_to_staff_id), 'Support request reassigned successfully');
  }));

  r.post('/:id/reply', route(async (req, res) => {
    const row = found(req);
    const b = v.body(req);
    const text = v.requiredText(b, 'message', 'Message', { max: 5000 });
    if (b.attachments !== undefined && b.attachments !== null && !Array.isArray(b.attachments)) {
      throw new HttpError(422, 'attachments must be a list or null');
    }
    const me = db.prepare(`SELECT ${staffName('users')} AS name FROM users WHERE id = ?`).get(req.user.id);
    const at = new Date().toISOString();
    const id = Number(db.prepare(`INSERT INTO support_messages (request_id, sender_type, sender_user_id, sender_name, message, created_at)
      VALUES (?, 'staff', ?, ?, ?, ?)`).run(row.id, req.user.id, me.name, text, at).lastInsertRowid);
    db.prepare('UPDATE support_requests SET last_replied_at = ?, updated_at = ? WHERE id = ?').run(at, at, row.id);
    const message = { id, sender_type: 'staff', sender_name: me.name, message: text, created_at: at };
    if (row.requester_user_id) {
      if (ctx.io) ctx.io.to(`user:${row.requester_user_id}`).emit('support_ticket_message:new', { ticketId: row.id, message });
      createNotification(ctx, row.requester_user_id, {
        eventType: 'support_ticket_reply', title: `New reply on ticket #${row.id}`, body: text, data: { ticketId: row.id },
      });
    }
    return ok(res, message, 'Reply sent successfully');
  }));

  r.patch('/:id', route(async (req, res) => {
    const row = found(req);
    const b = v.body(req);
    if (typeof b.status !== 'string') throw new HttpError(422, 'status is required');
    const status = v.oneOf(b.status, STATUSES, 'status');
    const resolution = v.optionalText(b, 'resolution_notes', 'resolution_notes', { max: 5000 });
    const trimmed = resolution && resolution.trim() ? resolution.trim() : null;
    if (status === 'resolved' && !trimmed) throw new HttpError(422, 'Resolution notes are required when resolving a request');
    const at = new Date().toISOString();
    db.prepare(`UPDATE support_requests SET status = ?, resolution_notes = COALESCE(?, resolution_notes), updated_at = ?,
      resolved_at = CASE WHEN ? = 'resolved' THEN ? ELSE resolved_at END WHERE id = ?`).run(status, trimmed, at, status, at, row.id);
    return ok(res, fullTicket(ticketRow(req.user.agent_id, row.id)), 'Support request updated successfully');
  }));

  return r;
}

const PORTAL_COLUMNS = `r.id, r.ticket_code, r.subject, r.status, r.priority, r.request_type, r.category, r.description, r.user_type,
  r.created_at, r.updated_at, r.resolved_at, r.closed_at, r.last_replied_at, r.metadata,
  ${TENANT_NAME} AS tenant_name, ${LANDLORD_NAME} AS landlord_name,
  (SELECT COUNT(*) FROM support_messages m WHERE m.request_id = r.id) AS messages_count,
  (SELECT MAX(m.created_at) FROM support_messages m WHERE m.request_id = r.id) AS last_message_at,
  r.agent_id, r.assigned_to_staff_id`;
const PORTAL_FROM = `support_requests r LEFT JOIN tenants t ON t.id = r.tenant_id LEFT JOIN landlords l ON l.id = r.landlord_id`;
const PRIORITY_VALUES = ['low', 'medium', 'high', 'urgent'];
const REQUEST_TYPES = ['dispute', 'relocation', 'other'];

// A legacy ticket keeps its thread in metadata.messages instead of the messages table.
function legacyMessages(row) {
  if (!row.metadata) return null;
  try {
    const meta = JSON.parse(row.metadata);
    return meta && Array.isArray(meta.messages) ? meta : null;
  } catch {
    return null;
  }
}

// A landlord's or a tenant's own tickets: list, read, open and reply. Each
// account sees only the tickets it raised; a reply reaches the agency's staff.
function portalSupportRouter(ctx, userType) {
  const r = guardedRouter(requireAuth(ctx), requireUserType(userType));
  const db = ctx.db;
  // Replies are refused where the portal's composer is hidden.
  const closedFor = userType === 'landlord' ? ['resolved', 'rejected'] : ['closed', 'resolved'];

  const shape = (row) => {
    const { metadata, agent_id: _agent, assigned_to_staff_id: _assignee, ...out } = row;
    const legacy = legacyMessages({ metadata });
    if (legacy && out.messages_count === 0) out.messages_count = legacy.messages.length;
    return out;
  };
  const owned = (req) => {
    const id = v.pathId(req.params.id, 'Support ticket ID');
    const row = db.prepare(`SELECT ${PORTAL_COLUMNS} FROM ${PORTAL_FROM} WHERE r.id = ? AND r.requester_user_id = ? AND r.user_type = ?`)
      .get(id, req.user.id, userType);
    if (!row) throw new HttpError(404, 'Support ticket not found');
    return row;
  };
  const full = (row) => {
    const out = shape(row);
    const legacy = legacyMessages(row);
    const messages = db.prepare(`SELECT id, sender_type, sender_name, message, created_at FROM support_messages
      WHERE request_id = ? ORDER BY created_at, id`).all(row.id);
    if (legacy && messages.length === 0) return { ...out, metadata: legacy };
    return { ...out, messages, messages_count: messages.length };
  };

  r.get('/', route(async (req, res) => {
    const paging = readPaging(req.query, { defaultLimit: 5, maxLimit: 100 });
    const search = typeof req.query.search === 'string' && req.query.search !== '' ? req.query.search.slice(0, 200) : null;
    const where = new Where()
      .eq('r.requester_user_id', req.user.id)
      .eq('r.user_type', userType)
      .search(['r.ticket_code', 'r.subject', 'r.description'], search)
      .eq('r.status', choiceParam(req.query, 'status', LIST_STATUSES))
      .eq('r.priority', choiceParam(req.query, 'priority', PRIORITY_VALUES))
      .eq('COALESCE(r.request_type, r.category)', textParam(req.query, 'category'));
    const result = sqlPage(db, { select: PORTAL_COLUMNS, from: PORTAL_FROM, where, orderBy: 'r.created_at DESC, r.id DESC' }, paging);
    return ok(res, nested({ ...result, rows: result.rows.map(shape) }), 'Support tickets fetched successfully');
  }));

  r.get('/:id', route(async (req, res) => ok(res, full(owned(req)), 'Support ticket fetched successfully')));

  r.post('/', route(async (req, res) => {
    const b = v.body(req);
    const subject = v.requiredText(b, 'subject', 'Subject', { max: 190 });
    const description = v.requiredText(b, 'description', 'Description', { max: 5000 });
    const requestType = v.oneOf(b.request_type, REQUEST_TYPES, 'request_type');
    const priority = v.oneOf(b.priority, PRIORITY_VALUES, 'priority');
    const who = userType === 'tenant'
      ? db.prepare('SELECT id, agent_id FROM tenants WHERE user_id = ?').get(req.user.id)
      : db.prepare('SELECT id, agent_id FROM landlords WHERE user_id = ?').get(req.user.id);
    const agentId = (who && who.agent_id) || req.user.agent_id;
    if (!agentId) throw new HttpError(422, 'Your account is not linked to an agency');
    const at = new Date().toISOString();
    const next = db.prepare('SELECT COALESCE(MAX(id), 0) + 1 AS n FROM support_requests').get().n;
    const id = Number(db.prepare(`INSERT INTO support_requests (agent_id, ticket_code, requester_user_id, user_type, tenant_id, landlord_id,
        subject, request_type, priority, status, description, created_at, updated_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?, ?, ?)`).run(agentId, `SUP-${1000 + next}`, req.user.id, userType,
      userType === 'tenant' && who ? who.id : null, userType === 'landlord' && who ? who.id : null,
      subject, requestType, priority, description, at, at).lastInsertRowid);
    const row = db.prepare(`SELECT ${PORTAL_COLUMNS} FROM ${PORTAL_FROM} WHERE r.id = ?`).get(id);
    return created(res, full(row), 'Support ticket created successfully');
  }));

  r.post('/:id/reply', route(async (req, res) => {
    const row = owned(req);
    const b = v.body(req);
    const text = v.requiredText(b, 'message', 'Message', { max: 5000 });
    if (b.attachments !== undefined && b.attachments !== null && !Array.isArray(b.attachments)) {
      throw new HttpError(422, 'attachments must be a list or null');
    }
    if (closedFor.includes(String(row.status).toLowerCase())) throw new HttpError(422, `Replies are closed on a ${row.status} ticket`);
    const name = (userType === 'tenant' ? row.tenant_name : row.landlord_name) || null;
    const at = new Date().toISOString();
    const id = Number(db.prepare(`INSERT INTO support_messages (request_id, sender_type, sender_user_id, sender_name, message, created_at)
      VALUES (?, ?, ?, ?, ?, ?)`).run(row.id, userType, req.user.id, name, text, at).lastInsertRowid);
    db.prepare('UPDATE support_requests SET updated_at = ? WHERE id = ?').run(at, row.id);
    const message = { id, sender_type: userType, sender_name: name, message: text, created_at: at };
    const payload = { ticketId: row.id, message };
    const rooms = new Set(db.prepare("SELECT id FROM users WHERE agent_id = ? AND user_type = 'agent_staff'").all(row.agent_id).map((s) => s.id));
    if (row.assigned_to_staff_id) rooms.add(row.assigned_to_staff_id);
    if (ctx.io) for (const staffId of rooms) ctx.io.to(`user:${staffId}`).emit('support_ticket_message:new', payload);
    return ok(res, message, 'Reply sent successfully');
  }));

  return r;
}

module.exports = defineRoutes(
  mount('/api/agent/tenant-support', tenantSupportRouter),
  mount('/api/landlord/support', (ctx) => portalSupportRouter(ctx, 'landlord')),
  mount('/api/tenant/support', (ctx) => portalSupportRouter(ctx, 'tenant')),
);
