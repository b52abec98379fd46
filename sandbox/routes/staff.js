'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const crypto = require('node:crypto');
const { ok, created, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const accounts = require('../lib/accounts');
const { requireAuth, allowPickList, guardedRouter, publicUser, findUser, revokeUserSessions } = require('../lib/session');
const storage = require('../lib/storage');
const { hashPassword } = require('../lib/secrets');
const { logAction, displayName } = require('../lib/audit');
const { isPrimaryAdmin } = require('../lib/agency');
const { readPaging, sqlPage, nested, Where, textParam, choiceParam } = require('../lib/paging');

// The agency's staff administration (list, pick-list, roles, one member,
// create, update, archive, invite) and the signed-in member's own picture.
// Reads are open to every staff member. Managers and the primary
// administrator add members and edit their details; only the primary
// administrator changes roles, status and e-mail addresses and archives.
// Nobody changes their own role, and the primary contact's role, status and
// e-mail are changed by nobody else.

const STATUSES = ['invited', 'active', 'inactive', 'suspended'];
const MIN_PASSWORD = 8;
const nowIso = () => new Date().toISOString();

const ROLE_NAMES = `(SELECT GROUP_CONCAT(role_name, ',') FROM (SELECT ro.role_name FROM staff_roles sr JOIN roles ro ON ro.id = sr.role_id
  WHERE sr.user_id = u.id ORDER BY ro.id))`;
const ROLE_IDS = `(SELECT GROUP_CONCAT(role_id, ',') FROM (SELECT sr.role_id FROM staff_roles sr WHERE sr.user_id = u.id ORDER BY sr.role_id))`;
const LIST_COLUMNS = `u.id, u.first_name, u.middle_name, u.last_name, u.email, u.phone, u.profile_picture_key, u.job_title,
  u.department, u.status, u.is_primary_contact, CASE WHEN u.status = 'active' THEN 1 ELSE 0 END AS is_active,
  ${ROLE_NAMES} AS roles, ${ROLE_IDS} AS role_ids, u.last_login_at, u.created_at, u.invited_at, u.identification_number`;
const STAFF_ONLY = "u.user_type = 'agent_staff' AND u.deleted_at IS NULL AND u.status <> 'archived'";

// A trimmed optional text; blank is null.
function optionalTrimmed(body, key, label, max) {
  const value = v.optionalText(body, key, label, { max: max + 64 });
  if (value === null) return null;
  const t = value.trim();
  if (t.length > max) throw new HttpError(422, `${label} must not exceed ${max} characters`);
  return t === '' ? null : t;
}

// Staff change only their own picture, whatever id the body names.
function ownStaffId(req, value) {
  if (value !== req.user.id) throw new HttpError(403, 'You can only change your own profile picture');
  return value;
}

function staffRouter(ctx) {
  const db = ctx.db;
  const r = guardedRouter(requireAuth(ctx), allowPickList('dropdown'));

  const pictureOf = (key) => (key ? `${ctx.origin()}/storage/${key}` : null);
  const rowOut = (row) => {
    const { profile_picture_key: key, ...rest } = row;
    return { ...rest, phone: row.phone === null ? null : String(row.phone), profile_picture: pictureOf(key) };
  };
  const rolesOf = (userId) => db.prepare(`SELECT ro.id, ro.role_name FROM staff_roles sr JOIN roles ro ON ro.id = sr.role_id
    WHERE sr.user_id = ? ORDER BY ro.id`).all(userId);
  const canManage = (user) => isPrimaryAdmin(user) || user.role === 'Manager'
    || rolesOf(user.id).some((ro) => ro.role_name === 'Super Admin' || ro.role_name === 'Manager');
  const requireManager = (req) => {
    if (!canManage(req.user)) throw new HttpError(403, 'Only administrators and managers can change staff accounts');
  };
  const requirePrimaryAdmin = (req, what) => {
    if (!isPrimaryAdmin(req.user)) throw new HttpError(403, `Only the primary administrator can ${what}`);
  };
  const ownMember = (req) => {
    const id = v.pathId(req.params.id, 'Staff id');
    const row = db.prepare(`SELECT * FROM users u WHERE u.id = ? AND u.agent_id = ? AND ${STAFF_ONLY}`).get(id, req.user.agent_id);
    if (!row) throw new HttpError(404, 'Staff member not found');
    return row;
  };
  const fullMember = (row) => {
    const roles = rolesOf(row.id);
    return {
      id: row.id, agent_id: row.agent_id, first_name: row.first_name, middle_name: row.middle_name, last_name: row.last_name,
      email: row.email, phone: row.phone === null ? null : String(row.phone), profile_picture: pictureOf(row.profile_picture_key),
      identification_number: row.identification_number, job_title: row.job_title, department: row.department,
      status: row.status, is_primary_contact: row.is_primary_contact ? 1 : 0, is_active: row.status === 'active' ? 1 : 0,
      email_verified: row.email_verified ? 1 : 0, last_login_at: row.last_login_at, invited_at: row.invited_at,
      invited_by: row.invited_by, created_at: row.created_at, updated_at: row.updated_at, deleted_at: row.deleted_at,
      roles: roles.map((ro) => ro.role_name), role_ids: roles.map((ro) => ro.id),
      permissions_json: row.permissions_json ?? null,
    };
  };
  const roleOf = (agentId, value, label = 'role_id') => {
    const id = v.toInt(value);
    const role = id === null ? null : db.prepare('SELECT * FROM roles WHERE id = ? AND agent_id = ?').get(id, agentId);
    if (!role) throw new HttpError(422, `Unknown ${label}`);
    return role;
  };
  const setRole = (userId, role) => {
    db.prepare('DELETE FROM staff_roles WHERE user_id = ?').run(userId);
    if (role) db.prepare('INSERT INTO staff_roles (user_id, role_id) VALUES (?, ?)').run(userId, role.id);
    // users.role follows the first role: the sign-in and permission checks read it.
    db.prepare('UPDATE users SET role = ? WHERE id = ?').run(role ? role.role_name : null, userId);
  };
  const emailTaken = (email, exceptId = null) => accounts.emailTaken(db, email, { records: 'landlords', exceptUser: exceptId });
  const audit = (req, member, action, severity = 'info') => logAction(ctx, req.user, {
    entityType: 'staff', entityId: member.id, severity, action: `${action} ${displayName(member) || member.email}`,
  });

  r.get('/', route(async (req, res) => {
    const search = textParam(req.query, 'search');
    const searchColumns = ['u.first_name', 'u.middle_name', 'u.last_name', 'u.email', 'u.phone', 'u.job_title', 'u.department',
      "COALESCE(u.first_name, '') || ' ' || COALESCE(u.last_name, '')"];
    if (v.queryFlag(req.query.dropdown)) {
      const where = new Where().eq('u.agent_id', req.user.agent_id).raw(STAFF_ONLY).raw("u.status = 'active'")
        .search(searchColumns, search);
      const rows = db.prepare(`SELECT ${LIST_COLUMNS} FROM users u ${where.sql()}
        ORDER BY u.first_name COLLATE NOCASE, u.last_name COLLATE NOCASE, u.id`).all(...where.args);
      if (req.user.user_type !== 'agent_staff') {
        // A landlord's or tenant's contact picker: who they may write to, nothing more.
        return ok(res, rows.map((u) => ({ id: u.id, name: [u.first_name, u.last_name].filter(Boolean).join(' '),
          first_name: u.first_name, last_name: u.last_name, email: u.email })), 'Staff loaded');
      }
      return ok(res, rows.map(rowOut), 'Staff loaded');
    }
    const where = new Where().eq('u.agent_id', req.user.agent_id).raw(STAFF_ONLY)
      .eq('u.status', choiceParam(req.query, 'status', STATUSES))
      .search(searchColumns, search);
    const role = textParam(req.query, 'role_id');
    if (role !== null) {
      where.raw(`EXISTS (SELECT 1 FROM staff_roles sr JOIN roles ro ON ro.id = sr.role_id WHERE sr.user_id = u.id
        AND (CAST(ro.id AS TEXT) = ? OR ro.role_name = ? COLLATE NOCASE))`, role, role);
    }
    const result = sqlPage(db, {
      select: LIST_COLUMNS, from: 'users u', where,
      orderBy: "COALESCE(u.first_name, u.email) COLLATE NOCASE, u.last_name COLLATE NOCASE, u.id",
    }, readPaging(req.query, { defaultLimit: 10 }));
    const data = nested(result);
    data.data = data.data.map(rowOut);
    return ok(res, data, 'Staff loaded');
  }));

  r.get('/roles', route(async (req, res) => {
    const roles = db.prepare('SELECT id, role_name, description FROM roles WHERE agent_id = ? ORDER BY id').all(req.user.agent_id);
    return ok(res, { data: roles }, 'Roles loaded');
  }));

  r.post('/profile-picture/generate-upload-url', route(async (req, res) => {
    const body = v.body(req);
    ownStaffId(req, v.requiredInt(body, 'staff_id', 'Staff id'));
    const fileName = v.requiredText(body, 'file_name', 'File name', { max: 255 });
    const fileType = v.requiredText(body, 'file_type', 'File type', { max: 100 }).toLowerCase();
    const fileSize = v.requiredInt(body, 'file_size', 'File size');
    const ext = storage.IMAGE_TYPES[fileType];
    if (!ext) throw new HttpError(422, 'Please select an image file (JPEG, PNG, GIF or WebP).');
    if (fileSize < 1) throw new HttpError(422, 'The image file is empty.');
    if (fileSize > storage.MAX_PICTURE_BYTES) throw new HttpError(422, 'Profile picture must be less than 10MB.');

    const uploadId = crypto.randomUUID();
    const key = `profile-pictures/${req.user.id}/${uploadId}.${ext}`;
    const expires = Date.now() + storage.UPLOAD_TTL_SECONDS * 1000;
    ctx.db.prepare(`INSERT INTO uploads (id, user_id, object_key, file_name, file_type, file_size, expires_at)
      VALUES (?, ?, ?, ?, ?, ?, ?)`).run(uploadId, req.user.id, key, fileName, fileType, fileSize, expires);
    return ok(res, {
      signed_url: storage.signedPutUrl(ctx, key, uploadId, expires),
      expires_in: storage.UPLOAD_TTL_SECONDS,
      data_to_send_to_confirm_upload: { upload_id: uploadId, s3_key: key },
    }, 'Upload URL generated');
  }));

  r.post('/profile-picture/confirm-upload', route(async (req, res) => {
    const body = v.body(req);
    ownStaffId(req, v.requiredInt(body, 'staff_id', 'Staff id'));
    const uploadId = v.requiredText(body, 'upload_id', 'Upload id', { max: 64 });
    const key = v.requiredText(body, 's3_key', 'Storage key', { max: 255 });
    const upload = ctx.db.prepare('SELECT * FROM uploads WHERE id = ? AND user_id = ? AND object_key = ?').get(uploadId, req.user.id, key);
    if (!upload || !upload.uploaded_at || upload.confirmed_at) throw new HttpError(400, 'Upload not found or not finished');

    const previous = req.user.profile_picture_key;
    ctx.db.transaction(() => {
      ctx.db.prepare('UPDATE uploads SET confirmed_at = ? WHERE id = ?').run(new Date().toISOString(), uploadId);
      ctx.db.prepare('UPDATE users SET profile_picture_key = ?, updated_at = ? WHERE id = ?').run(key, new Date().toISOString(), req.user.id);
      if (previous && previous !== key) storage.deleteObject(ctx, previous);
    })();
    const user = publicUser(ctx, findUser(ctx.db, req.user.id));
    return ok(res, { profile_picture: user.profile_picture, user }, 'Profile picture updated');
  }));

  r.delete('/profile-picture/:staffId', route(async (req, res) => {
    ownStaffId(req, v.pathId(req.params.staffId, 'Staff id'));
    ctx.db.transaction(() => {
      storage.deleteObject(ctx, req.user.profile_picture_key);
      ctx.db.prepare('UPDATE users SET profile_picture_key = NULL, updated_at = ? WHERE id = ?').run(new Date().toISOString(), req.user.id);
    })();
    return ok(res, { profile_picture: null }, 'Profile picture deleted');
  }));

  // Declared after "/roles" and "/profile-picture/...", which it would otherwise shadow.
  r.get('/:id', route(async (req, res) => ok(res, fullMember(ownMember(req)), 'Staff member loaded')));

  r.post('/', route(async (req, res) => {
    requireManager(req);
    const body = v.body(req);
    const first = v.requiredText(body, 'first_name', 'First name', { max: 120 });
    const email = v.email(v.requiredText(body, 'email', 'Email', { max: 190 }));
    const password = body.initial_password;
    if (typeof password !== 'string' || password === '') throw new HttpError(400, 'Initial password is required');
    if (password.length < MIN_PASSWORD) throw new HttpError(422, `Password must be at least ${MIN_PASSWORD} characters`);
    if (password.length > 255) throw new HttpError(422, 'Password must not exceed 255 characters');
    const status = body.status === undefined || body.status === null ? 'active' : v.oneOf(body.status, STATUSES, 'status');
    const role = body.role_id === undefined || body.role_id === null ? null : roleOf(req.user.agent_id, body.role_id);
    // A role that makes its holder a primary administrator is given only by one.
    if (role && isPrimaryAdmin({ role: role.role_name })) requirePrimaryAdmin(req, 'give this role');
    const fields = {
      middle_name: optionalTrimmed(body, 'middle_name', 'Middle name', 120),
      last_name: optionalTrimmed(body, 'last_name', 'Last name', 120),
      phone: optionalTrimmed(body, 'phone', 'Phone', 64),
      identification_number: optionalTrimmed(body, 'identification_number', 'Identification number', 50),
      job_title: optionalTrimmed(body, 'job_title', 'Job title', 120),
      department: optionalTrimmed(body, 'department', 'Department', 120),
    };
    if (emailTaken(email)) throw new HttpError(409, 'A user with this email already exists');
    accounts.refuseTakenPhone(db, fields.phone);
    // Stored exactly as sent: the form checks and sends the password untrimmed.
    const hash = await hashPassword(password);
    const stamp = nowIso();
    const id = db.transaction(() => {
      if (emailTaken(email)) throw new HttpError(409, 'A user with this email already exists');
      accounts.refuseTakenPhone(db, fields.phone);
      const info = db.prepare(`INSERT INTO users (agent_id, user_type, email, phone, status, password_hash, first_name, middle_name,
        last_name, job_title, department, identification_number, created_at, updated_at)
        VALUES (?, 'agent_staff', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(req.user.agent_id, email, fields.phone, status, hash,
        first, fields.middle_name, fields.last_name, fields.job_title, fields.department, fields.identification_number, stamp, stamp);
      const userId = Number(info.lastInsertRowid);
      setRole(userId, role);
      return userId;
    })();
    const row = findUser(db, id);
    audit(req, row, 'Created staff member');
    return created(res, fullMember(row), 'Staff member created successfully');
  }));

  // A key left out keeps its value.
  r.put('/:id', route(async (req, res) => {
    requireManager(req);
    const row = ownMember(req);
    const body = v.body(req);
    const has = (key) => Object.hasOwn(body, key) && body[key] !== undefined;
    const changes = {};
    if (has('first_name')) changes.first_name = v.requiredText(body, 'first_name', 'First name', { max: 120 });
    for (const [key, label, max] of [['middle_name', 'Middle name', 120], ['last_name', 'Last name', 120], ['phone', 'Phone', 64],
      ['identification_number', 'Identification number', 50], ['job_title', 'Job title', 120], ['department', 'Department', 120]]) {
      if (has(key)) changes[key] = optionalTrimmed(body, key, label, max);
    }
    if (has('email')) {
      changes.email = v.email(v.requiredText(body, 'email', 'Email', { max: 190 }));
      if (emailTaken(changes.email, row.id)) throw new HttpError(409, 'A user with this email already exists');
    }
    if (changes.phone) accounts.refuseTakenPhone(db, changes.phone, { exceptUser: row.id });
    if (has('status') && body.status !== null) changes.status = v.oneOf(body.status, STATUSES, 'status');
    const role = has('role_id') && body.role_id !== null ? roleOf(req.user.agent_id, body.role_id) : undefined;
    const clearsRole = has('role_id') && body.role_id === null;
    if (row.id === req.user.id && changes.status && changes.status !== 'active') {
      throw new HttpError(422, 'You cannot deactivate your own account');
    }
    // Only what differs from the record counts: the edit form sends every key.
    const heldRoles = rolesOf(row.id).map((ro) => ro.id);
    const changesRole = (role !== undefined && !(heldRoles.length === 1 && heldRoles[0] === role.id))
      || (clearsRole && heldRoles.length > 0);
    const changesStatus = changes.status !== undefined && changes.status !== row.status;
    const changesEmail = changes.email !== undefined && changes.email.toLowerCase() !== String(row.email || '').toLowerCase();
    if (changesRole && row.id === req.user.id) throw new HttpError(403, 'You cannot change your own role');
    if (changesRole || changesStatus || changesEmail) {
      requirePrimaryAdmin(req, 'change the role, status or e-mail of staff');
      if (row.is_primary_contact && row.id !== req.user.id) {
        throw new HttpError(403, "The primary administrator's role, status and e-mail cannot be changed by another member");
      }
    }
    const stamp = nowIso();
    db.transaction(() => {
      const keys = Object.keys(changes);
      if (keys.length) {
        db.prepare(`UPDATE users SET ${keys.map((k) => `${k} = @${k}`).join(', ')}, updated_at = @stamp WHERE id = @id`)
          .run({ ...changes, stamp, id: row.id });
      }
      if (role !== undefined || clearsRole) setRole(row.id, role ?? null);
    })();
    if (changes.status === 'inactive' || changes.status === 'suspended') revokeUserSessions(ctx, row.id, `staff_${changes.status}`);
    const updated = findUser(db, row.id);
    audit(req, updated, 'Updated staff member');
    return ok(res, fullMember(updated), 'Staff member updated successfully');
  }));

  // Archiving: the member disappears from the lists and cannot sign in.
  r.delete('/:id', route(async (req, res) => {
    requirePrimaryAdmin(req, 'archive staff');
    const row = ownMember(req);
    if (row.id === req.user.id) throw new HttpError(422, 'You cannot archive your own account');
    if (row.is_primary_contact) throw new HttpError(422, 'The primary contact cannot be archived');
    const stamp = nowIso();
    db.prepare("UPDATE users SET status = 'archived', deleted_at = ?, updated_at = ? WHERE id = ?").run(stamp, stamp, row.id);
    revokeUserSessions(ctx, row.id, 'staff_archived');
    audit(req, row, 'Archived staff member', 'warning');
    return ok(res, { id: row.id, status: 'archived', deleted_at: stamp }, 'Staff member archived successfully');
  }));

  r.post('/:id/invite', route(async (req, res) => {
    requireManager(req);
    const row = ownMember(req);
    const stamp = nowIso();
    db.prepare('UPDATE users SET invited_at = ?, invited_by = ?, updated_at = ? WHERE id = ?').run(stamp, req.user.id, stamp, row.id);
    // The sandbox sends no mail: the invitation is one line naming the address.
    ctx.log(`[sandbox] staff invitation sent to ${row.email}`);
    audit(req, row, 'Sent credentials to');
    return ok(res, { id: row.id, invited_at: stamp, invited_by: req.user.id }, 'Credentials sent successfully');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/staff', staffRouter));
