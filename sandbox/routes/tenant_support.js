'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, route, HttpError } = require('../lib/http');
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

module.exports = defineRoutes(mount('/api/agent/tenant-support', tenantSupportRouter));
