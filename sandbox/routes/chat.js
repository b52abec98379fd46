'use strict';

const crypto = require('node:crypto');
const { defineRoutes, mount } = require('../lib/routes');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { readPaging, sqlPage, where, hasMore } = require('../lib/paging');
const storage = require('../lib/storage');
const chat = require('../lib/chat');

// Direct and group chat of the caller's agency, for staff, landlords and
// tenants. People are (user type, users.id); lists page at 20 with `hasMore`;
// times are ISO text in UTC; attachments travel as short-lived signed links.

const CHAT_TYPES = ['direct', 'group'];

function chatTypeOf(query) {
  const t = query.chatType;
  if (!CHAT_TYPES.includes(t)) throw new HttpError(422, 'chatType must be one of: direct, group');
  return t;
}

function queryInt(query, key, label) {
  const n = v.toInt(query[key]);
  if (n === null || n < 1) throw new HttpError(422, `${label} must be a positive whole number`);
  return n;
}

function chatRouter(ctx) {
  const db = ctx.db;
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff', 'landlord', 'tenant'));
  const agentOf = (req) => req.user.agent_id;
  const presence = () => chat.presenceOf(ctx);

  // The conversation a history or media request names, as SQL over chat_messages m.
  function conversation(req) {
    const me = req.user;
    const chatType = chatTypeOf(req.query);
    if (chatType === 'group') {
      const group = chat.requireMembership(db, agentOf(req), queryInt(req.query, 'groupId', 'groupId'), me.id);
      return { chatType, group, where: 'm.chat_type = \'group\' AND m.group_id = ?', args: [group.id] };
    }
    const type = typeof req.query.partnerType === 'string' ? req.query.partnerType : '';
    const partner = chat.requireContact(db, req.user, type, queryInt(req.query, 'partnerId', 'partnerId'));
    return {
      chatType, partner,
      where: `m.chat_type = 'direct' AND ((m.sender_id = ? AND m.recipient_id = ?) OR (m.sender_id = ? AND m.recipient_id = ?))`,
      args: [me.id, partner.id, partner.id, me.id],
    };
  }

  r.get('/list', route(async (req, res) => {
    const me = req.user;
    const paging = readPaging(req.query, { defaultLimit: 20, maxLimit: 100 });
    const page = sqlPage(db, {
      select: 'c.partner, c.last_id',
      from: `(SELECT CASE WHEN sender_id = ? THEN recipient_id ELSE sender_id END AS partner, MAX(id) AS last_id
              FROM chat_messages WHERE chat_type = 'direct' AND deleted_at IS NULL AND agent_id = ? AND (sender_id = ? OR recipient_id = ?)
              GROUP BY partner) c JOIN users p ON p.id = c.partner AND p.deleted_at IS NULL`,
      orderBy: 'c.last_id DESC',
      args: [me.id, agentOf(req), me.id, me.id],
    }, paging);
    const rows = page.rows.map(({ partner: partnerId, last_id: lastId }) => {
      const m = db.prepare('SELECT * FROM chat_messages WHERE id = ?').get(lastId);
      const partner = db.prepare('SELECT * FROM users WHERE id = ?').get(partnerId);
      const sender = m.sender_id === me.id ? me : partner;
      const recipient = m.sender_id === me.id ? partner : me;
      const unread = db.prepare(`SELECT COUNT(*) AS n FROM chat_messages x WHERE x.chat_type = 'direct' AND x.deleted_at IS NULL
        AND x.sender_id = ? AND x.recipient_id = ? AND NOT EXISTS (SELECT 1 FROM chat_reads r WHERE r.message_id = x.id AND r.user_id = ?)`)
        .get(partner.id, me.id, me.id).n;
      return {
        chat_type: 'direct',
        sender_id: sender.id, sender_type: sender.user_type,
        recipient_id: recipient.id, recipient_type: recipient.user_type,
        message_id: m.id, message_text: m.message_text, created_at: m.created_at,
        partner_name: chat.displayName(partner), email: partner.email,
        // A partner the caller may no longer reach shows no presence.
        ...(chat.mayReadContact(db, me, partner)
          ? { is_online: presence().isOnline(partner.id), last_seen: presence().lastSeenOf(partner) }
          : { is_online: false, last_seen: null }),
        unread_count: unread, read_by: chat.readByOf(db, m.id),
      };
    });
    return ok(res, hasMore({ ...page, rows }), 'Chats loaded');
  }));

  r.get('/groups/list', route(async (req, res) => {
    const me = req.user;
    const paging = readPaging(req.query, { defaultLimit: 20, maxLimit: 100 });
    const page = sqlPage(db, {
      select: 'g.*',
      from: 'chat_group_members gm JOIN chat_groups g ON g.id = gm.group_id AND g.deleted_at IS NULL',
      orderBy: `COALESCE((SELECT MAX(x.id) FROM chat_messages x WHERE x.group_id = g.id AND x.deleted_at IS NULL), 0) DESC, g.id DESC`,
      where: where().eq('gm.user_id', me.id).eq('g.agent_id', agentOf(req)),
    }, paging);
    const rows = page.rows.map((g) => {
      const last = db.prepare('SELECT * FROM chat_messages WHERE group_id = ? AND deleted_at IS NULL ORDER BY id DESC LIMIT 1').get(g.id);
      const sender = last ? db.prepare('SELECT * FROM users WHERE id = ?').get(last.sender_id) : null;
      const members = chat.memberIds(db, g.id);
      const unread = db.prepare(`SELECT COUNT(*) AS n FROM chat_messages x WHERE x.group_id = ? AND x.deleted_at IS NULL AND x.sender_id <> ?
        AND NOT EXISTS (SELECT 1 FROM chat_reads r WHERE r.message_id = x.id AND r.user_id = ?)`).get(g.id, me.id, me.id).n;
      return {
        chat_type: 'group',
        group_id: g.id, group_name: g.name,
        last_message: last ? last.message_text : null, last_message_at: last ? last.created_at : null,
        message_id: last ? last.id : null,
        unread_count: unread, member_count: members.length,
        online_member_count: members.filter((id) => presence().isOnline(id)).length,
        sender_id: sender ? sender.id : null, sender_type: sender ? sender.user_type : null,
        sender_name: chat.displayName(sender), read_by: last ? chat.readByOf(db, last.id) : {},
      };
    });
    return ok(res, hasMore({ ...page, rows }), 'Groups loaded');
  }));

  r.get('/groups/:groupId/members', route(async (req, res) => {
    const group = chat.requireMembership(db, agentOf(req), v.pathId(req.params.groupId, 'groupId'), req.user.id);
    const paging = readPaging(req.query, { defaultLimit: 20, maxLimit: 100 });
    const page = sqlPage(db, {
      select: 'u.*, gm.is_admin, gm.is_creator, gm.joined_at',
      from: 'chat_group_members gm JOIN users u ON u.id = gm.user_id',
      where: where().eq('gm.group_id', group.id),
      orderBy: 'gm.is_creator DESC, gm.is_admin DESC, u.first_name, u.id',
    }, paging);
    const rows = page.rows.map((u) => ({
      user_type: u.user_type, user_id: u.id, name: chat.displayName(u), email: u.email,
      is_admin: u.is_admin, is_creator: u.is_creator, created_at: u.joined_at,
      is_online: presence().isOnline(u.id),
    }));
    return ok(res, hasMore({ ...page, rows }, { total: page.total }), 'Members loaded');
  }));

  r.get('/history', route(async (req, res) => {
    const c = conversation(req);
    const paging = readPaging(req.query, { defaultLimit: 20, maxLimit: 100 });
    const page = sqlPage(db, { select: 'm.*', from: `chat_messages m`, where: where().raw(c.where, ...c.args).raw('m.deleted_at IS NULL'),
      orderBy: 'm.id DESC' }, paging);
    const data = hasMore({ ...page, rows: page.rows.map((m) => chat.messageJson(ctx, m)) });
    const extra = {};
    if (c.partner) {
      data.blockInfo = chat.blockInfo(db, req.user.id, c.partner.id);
      extra.meta = { partner_is_online: presence().isOnline(c.partner.id) };
    }
    return ok(res, data, 'Chat history', extra);
  }));

  r.get('/media', route(async (req, res) => {
    const c = conversation(req);
    const paging = readPaging(req.query, { defaultLimit: 15, maxLimit: 50 });
    const page = sqlPage(db, { select: 'm.*', from: 'chat_messages m',
      where: where().raw(c.where, ...c.args).raw('m.deleted_at IS NULL')
        .raw('EXISTS (SELECT 1 FROM chat_attachments a WHERE a.message_id = m.id)'),
      orderBy: 'm.id DESC' }, paging);
    return ok(res, page.rows.map((m) => chat.messageJson(ctx, m)), 'Chat media', { total: page.total });
  }));

  r.get('/contact-details/:type/:id', route(async (req, res) => {
    const person = chat.findPerson(db, agentOf(req), req.params.type, v.pathId(req.params.id, 'id'));
    // Someone the caller may not chat with is not there for them.
    if (!person || !chat.mayReadContact(db, req.user, person)) throw new HttpError(404, 'Contact not found');
    let properties = [];
    let units = [];
    if (person.user_type === 'landlord') {
      properties = db.prepare(`SELECT p.id, p.name AS property_name, p.property_type, COALESCE(p.city, p.town) AS city,
        p.units_total AS total_units FROM properties p JOIN landlords l ON l.id = p.landlord_id
        WHERE l.user_id = ? AND p.agent_id = ? AND p.archived_at IS NULL ORDER BY p.name`).all(person.id, agentOf(req));
    } else if (person.user_type === 'tenant') {
      // A tenant who asked to vacate (a pending vacate-and-refund request) is on notice there.
      units = db.prepare(`SELECT u.id, u.unit_label, u.unit_type, p.name AS property_name,
        CASE WHEN EXISTS (SELECT 1 FROM deposit_refund_requests r WHERE r.lease_id = le.id AND r.status = 'pending')
          THEN 'notice' ELSE u.status END AS status FROM leases le
        JOIN tenants t ON t.id = le.tenant_id JOIN units u ON u.id = le.unit_id JOIN properties p ON p.id = u.property_id
        WHERE t.user_id = ? AND le.agent_id = ? AND le.status = 'active' ORDER BY p.name, u.unit_label`).all(person.id, agentOf(req));
    }
    return ok(res, { properties, units }, 'Contact details');
  }));

  r.post('/send', route(async (req, res) => {
    const body = v.body(req);
    const me = req.user;
    const chatType = v.oneOf(body.chatType, CHAT_TYPES, 'chatType');
    const text = chat.messageText(body.messageText);
    let group = null;
    let recipient = null;
    if (chatType === 'group') {
      group = chat.requireMembership(db, agentOf(req), v.toInt(body.groupId), me.id);
    } else {
      recipient = chat.requireContact(db, me, body.recipientType, v.toInt(body.recipientId));
      if (recipient.id === me.id) throw new HttpError(422, 'You cannot message yourself');
      chat.refuseBlocked(db, me, recipient);
    }
    const given = body.attachments === undefined || body.attachments === null ? [] : body.attachments;
    if (!Array.isArray(given) || given.length > 5) throw new HttpError(422, 'attachments must be a list of at most 5');
    const attachments = given.map((a) => {
      const key = a && typeof a.url === 'string' ? a.url : '';
      const upload = db.prepare(`SELECT u.*, c.kind FROM uploads u JOIN chat_uploads c ON c.upload_id = u.id
        WHERE u.object_key = ? AND u.user_id = ? AND c.agent_id = ? AND u.uploaded_at IS NOT NULL AND u.confirmed_at IS NULL`)
        .get(key, me.id, agentOf(req));
      if (!upload) throw new HttpError(422, 'Attachment not found or not uploaded by you');
      return { upload, kind: typeof a.type === 'string' && a.type ? a.type : upload.kind };
    });
    const messageId = chat.storeMessage(ctx, {
      agentId: agentOf(req), sender: me, chatType, groupId: group ? group.id : null, recipient, text, attachments,
    });
    return ok(res, { messageId }, 'Message sent');
  }));

  r.post('/read', route(async (req, res) => {
    const body = v.body(req);
    const me = req.user;
    const chatType = v.oneOf(body.chatType, CHAT_TYPES, 'chatType');
    const upTo = v.requiredInt(body, 'messageId', 'messageId');
    let rows;
    if (chatType === 'group') {
      const group = chat.requireMembership(db, agentOf(req), v.toInt(body.groupId), me.id);
      rows = db.prepare(`SELECT m.* FROM chat_messages m WHERE m.group_id = ? AND m.id <= ? AND m.sender_id <> ? AND m.deleted_at IS NULL
        AND NOT EXISTS (SELECT 1 FROM chat_reads r WHERE r.message_id = m.id AND r.user_id = ?)`).all(group.id, upTo, me.id, me.id);
    } else {
      const partner = chat.requireContact(db, me, body.partnerType, v.toInt(body.partnerId));
      rows = db.prepare(`SELECT m.* FROM chat_messages m WHERE m.chat_type = 'direct' AND m.sender_id = ? AND m.recipient_id = ?
        AND m.id <= ? AND m.deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM chat_reads r WHERE r.message_id = m.id AND r.user_id = ?)`)
        .all(partner.id, me.id, upTo, me.id);
    }
    const readAt = new Date().toISOString();
    const mark = db.prepare('INSERT OR IGNORE INTO chat_reads (message_id, user_id, read_at) VALUES (?, ?, ?)');
    db.transaction(() => { for (const m of rows) mark.run(m.id, me.id, readAt); })();
    // Each sender whose messages were marked hears of it.
    const senders = [...new Set(rows.map((m) => m.sender_id))];
    for (const senderId of senders) {
      chat.pushTo(ctx, [senderId], 'chat_read_receipt', {
        messageId: upTo, readBy: chat.userKey(me.user_type, me.id), readAt, chatType,
        groupId: chatType === 'group' ? rows[0].group_id : null,
      });
    }
    return ok(res, { marked: rows.length }, 'Messages marked as read');
  }));

  r.post('/attachments/generate-upload-url', route(async (req, res) => {
    const body = v.body(req);
    const fileName = v.requiredText(body, 'file_name', 'File name', { max: 255 });
    const fileType = v.requiredText(body, 'file_type', 'File type', { max: 100 });
    const fileSize = v.requiredInt(body, 'file_size', 'File size');
    if (!storage.CHAT_TYPES.has(fileType)) throw new HttpError(422, 'This file type cannot be sent');
    if (fileSize < 1) throw new HttpError(422, 'The file is empty');
    if (fileSize > storage.MAX_CHAT_BYTES) throw new HttpError(422, 'File is too large (max 25 MB)');
    const uploadId = crypto.randomUUID();
    const safeName = fileName.split(/[\\/]/).pop().replace(/[^\w.\- ]/g, '_').replace(/^\.+/, '') || 'file';
    const key = `chat/${agentOf(req)}/${uploadId}/${safeName}`;
    const expires = Date.now() + storage.UPLOAD_TTL_SECONDS * 1000;
    const kind = fileType.startsWith('image/') ? 'image' : fileType.startsWith('video/') ? 'video'
      : fileType.startsWith('audio/') ? 'audio' : 'document';
    db.transaction(() => {
      db.prepare(`INSERT INTO uploads (id, user_id, object_key, file_name, file_type, file_size, expires_at)
        VALUES (?, ?, ?, ?, ?, ?, ?)`).run(uploadId, req.user.id, key, safeName, fileType, fileSize, expires);
      db.prepare('INSERT INTO chat_uploads (upload_id, agent_id, kind) VALUES (?, ?, ?)').run(uploadId, agentOf(req), kind);
    })();
    return ok(res, { presignedUrl: storage.signedPutUrl(ctx, key, uploadId, expires), s3Key: key,
      expiresIn: storage.UPLOAD_TTL_SECONDS }, 'Upload URL generated');
  }));

  r.post('/attachments/failed-upload', route(async (req, res) => {
    const key = v.requiredText(v.body(req), 's3Key', 's3Key', { max: 400 });
    const upload = db.prepare(`SELECT u.* FROM uploads u JOIN chat_uploads c ON c.upload_id = u.id
      WHERE u.object_key = ? AND u.user_id = ? AND u.confirmed_at IS NULL`).get(key, req.user.id);
    if (upload) {
      db.transaction(() => {
        storage.deleteObject(ctx, key);
        db.prepare('DELETE FROM chat_uploads WHERE upload_id = ?').run(upload.id);
        db.prepare('DELETE FROM uploads WHERE id = ?').run(upload.id);
      })();
    }
    return ok(res, { removed: Boolean(upload) }, 'Upload discarded');
  }));

  // --- direct partners: block, unblock, report, clear ------------------------------

  function directPartner(req, source) {
    const partner = chat.requireContact(db, req.user, source.partnerType, v.toInt(source.partnerId));
    if (partner.id === req.user.id) throw new HttpError(422, 'You cannot do this to yourself');
    return partner;
  }

  r.post('/direct/block', route(async (req, res) => {
    const partner = directPartner(req, v.body(req));
    db.prepare('INSERT OR IGNORE INTO chat_blocks (blocker_id, blocked_id, created_at) VALUES (?, ?, ?)')
      .run(req.user.id, partner.id, new Date().toISOString());
    return ok(res, chat.blockInfo(db, req.user.id, partner.id), 'User blocked successfully.');
  }));

  r.post('/direct/unblock', route(async (req, res) => {
    const partner = directPartner(req, v.body(req));
    db.prepare('DELETE FROM chat_blocks WHERE blocker_id = ? AND blocked_id = ?').run(req.user.id, partner.id);
    return ok(res, chat.blockInfo(db, req.user.id, partner.id), 'User unblocked successfully.');
  }));

  r.post('/direct/report', route(async (req, res) => {
    const body = v.body(req);
    const partner = directPartner(req, body);
    const reason = v.requiredText(body, 'reason', 'Reason', { max: 600 });
    const id = Number(db.prepare(`INSERT INTO chat_reports (agent_id, reporter_id, reported_id, reason, created_at)
      VALUES (?, ?, ?, ?, ?)`).run(agentOf(req), req.user.id, partner.id, reason, new Date().toISOString()).lastInsertRowid);
    return ok(res, { reportId: id }, 'User reported successfully.');
  }));

  r.delete('/direct/clear', route(async (req, res) => {
    const me = req.user;
    const partner = directPartner(req, req.query);
    const ids = db.prepare(`SELECT id FROM chat_messages WHERE chat_type = 'direct' AND agent_id = ?
      AND ((sender_id = ? AND recipient_id = ?) OR (sender_id = ? AND recipient_id = ?))`)
      .all(agentOf(req), me.id, partner.id, partner.id, me.id).map((m) => m.id);
    db.transaction(() => {
      for (const id of ids) {
        for (const a of db.prepare('SELECT object_key FROM chat_attachments WHERE message_id = ?').all(id)) storage.deleteObject(ctx, a.object_key);
        db.prepare('DELETE FROM chat_attachments WHERE message_id = ?').run(id);
        db.prepare('DELETE FROM chat_reads WHERE message_id = ?').run(id);
        db.prepare('DELETE FROM chat_messages WHERE id = ?').run(id);
      }
    })();
    return ok(res, { removed: ids.length }, 'Chat clearing queued successfully.');
  }));

  // --- groups ---------------------------------------------------------------------

  const isAdmin = (m) => Boolean(m && (m.is_admin || m.is_creator));

  function requireAdmin(req, groupId) {
    const group = chat.requireMembership(db, agentOf(req), groupId, req.user.id);
    if (!isAdmin(chat.memberOf(db, group.id, req.user.id))) throw new HttpError(403, 'Only group admins can do this');
    return group;
  }

  // The person a member change names ({userType, userId}); 422 when chat does not know them.
  function memberPerson(req, source) {
    return chat.requirePerson(db, agentOf(req), source.userType, v.toInt(source.userId));
  }

  r.post('/groups', route(async (req, res) => {
    const body = v.body(req);
    const me = req.user;
    const name = typeof body.groupName === 'string' ? body.groupName.trim() : '';
    if (!name) throw new HttpError(422, 'Group name is required');
    if (name.length > 100) throw new HttpError(422, 'Group name must not exceed 100 characters');
    if (!Array.isArray(body.members) || body.members.length === 0) throw new HttpError(422, 'Add at least one member');
    const people = body.members.map((m) => chat.requireContact(db, me, m && m.user_type, v.toInt(m && m.user_id)));
    const now = new Date().toISOString();
    const groupId = db.transaction(() => {
      const id = Number(db.prepare('INSERT INTO chat_groups (agent_id, name, created_by, created_at) VALUES (?, ?, ?, ?)')
        .run(agentOf(req), name, me.id, now).lastInsertRowid);
      const add = db.prepare(`INSERT OR IGNORE INTO chat_group_members (group_id, user_id, is_admin, is_creator, joined_at)
        VALUES (?, ?, ?, ?, ?)`);
      add.run(id, me.id, 1, 1, now);
      for (const p of people) add.run(id, p.id, 0, 0, now);
      return id;
    })();
    chat.pushTo(ctx, chat.memberIds(db, groupId).filter((id) => id !== me.id), 'group_added', { groupId, groupName: name });
    return ok(res, { groupId, groupName: name }, 'Group created successfully.');
  }));

  r.post('/groups/members', route(async (req, res) => {
    const body = v.body(req);
    const group = requireAdmin(req, v.toInt(body.groupId));
    // A new member is someone the admin may reach; a group is no way round the contact rule.
    const person = chat.requireContact(db, req.user, body.userType, v.toInt(body.userId));
    if (chat.memberOf(db, group.id, person.id)) throw new HttpError(409, 'Already a member');
    db.prepare(`INSERT INTO chat_group_members (group_id, user_id, is_admin, is_creator, joined_at) VALUES (?, ?, 0, 0, ?)`)
      .run(group.id, person.id, new Date().toISOString());
    chat.pushTo(ctx, [person.id], 'group_added', { groupId: group.id, groupName: group.name });
    chat.pushTo(ctx, chat.memberIds(db, group.id).filter((id) => id !== req.user.id && id !== person.id),
      'group_member_added', { groupId: group.id, userId: person.id, userType: person.user_type });
    return ok(res, { groupId: group.id, userId: person.id }, 'Member added successfully.');
  }));

  r.delete('/groups/members', route(async (req, res) => {
    const me = req.user;
    const group = chat.requireMembership(db, agentOf(req), v.toInt(req.query.groupId), me.id);
    const person = memberPerson(req, req.query);
    const target = chat.memberOf(db, group.id, person.id);
    if (!target) throw new HttpError(404, 'Not a member of this group');
    const leaving = person.id === me.id;
    if (!leaving && !isAdmin(chat.memberOf(db, group.id, me.id))) throw new HttpError(403, 'Only group admins can remove members');
    if (!leaving && target.is_creator) throw new HttpError(403, 'The group creator cannot be removed');
    db.prepare('DELETE FROM chat_group_members WHERE group_id = ? AND user_id = ?').run(group.id, person.id);
    if (!leaving) chat.pushTo(ctx, [person.id], 'group_membership_revoked', { groupId: group.id });
    chat.pushTo(ctx, chat.memberIds(db, group.id).filter((id) => id !== me.id), 'group_member_removed',
      { groupId: group.id, userId: person.id, userType: person.user_type });
    return ok(res, { groupId: group.id, userId: person.id }, leaving ? 'You left the group.' : 'Member removed successfully.');
  }));

  // After /groups/members, which this pattern would take.
  r.delete('/groups/:groupId', route(async (req, res) => {
    const group = chat.requireMembership(db, agentOf(req), v.pathId(req.params.groupId, 'groupId'), req.user.id);
    if (!chat.memberOf(db, group.id, req.user.id).is_creator) {
      throw new HttpError(403, 'Only the group creator can delete this group');
    }
    const members = chat.memberIds(db, group.id);
    db.prepare('UPDATE chat_groups SET deleted_at = ? WHERE id = ?').run(new Date().toISOString(), group.id);
    chat.pushTo(ctx, members.filter((id) => id !== req.user.id), 'group_membership_revoked', { groupId: group.id });
    return ok(res, { groupId: group.id }, 'Group deletion queued successfully.');
  }));

  r.post('/groups/members/toggle-admin', route(async (req, res) => {
    const body = v.body(req);
    const group = requireAdmin(req, v.toInt(body.groupId));
    const person = memberPerson(req, body);
    const target = chat.memberOf(db, group.id, person.id);
    if (!target) throw new HttpError(404, 'Not a member of this group');
    if (target.is_creator) throw new HttpError(403, 'The group creator is always an admin');
    const next = target.is_admin ? 0 : 1;
    db.prepare('UPDATE chat_group_members SET is_admin = ? WHERE group_id = ? AND user_id = ?').run(next, group.id, person.id);
    return ok(res, { groupId: group.id, userId: person.id, isAdmin: Boolean(next) }, 'Admin status updated successfully.');
  }));

  // --- single messages --------------------------------------------------------------

  // A message of a conversation the caller belongs to.
  function visibleMessage(req) {
    const id = v.pathId(req.params.messageId, 'messageId');
    const m = db.prepare('SELECT * FROM chat_messages WHERE id = ? AND agent_id = ? AND deleted_at IS NULL').get(id, agentOf(req));
    const me = req.user.id;
    const mine = m && (m.chat_type === 'group' ? Boolean(chat.memberOf(db, m.group_id, me))
      : m.sender_id === me || m.recipient_id === me);
    if (!mine) throw new HttpError(404, 'Message not found');
    return m;
  }

  r.patch('/message/:messageId', route(async (req, res) => {
    const m = visibleMessage(req);
    if (m.sender_id !== req.user.id) throw new HttpError(403, 'You can only edit your own messages');
    const body = v.body(req);
    if (typeof body.newText !== 'string' || body.newText.trim() === '') throw new HttpError(422, 'Message cannot be empty');
    const text = chat.messageText(body.newText.trim());
    db.prepare('UPDATE chat_messages SET message_text = ?, edited_at = ? WHERE id = ?').run(text, new Date().toISOString(), m.id);
    return ok(res, chat.messageJson(ctx, db.prepare('SELECT * FROM chat_messages WHERE id = ?').get(m.id)), 'Message updated successfully.');
  }));

  r.delete('/message/:messageId', route(async (req, res) => {
    const m = visibleMessage(req);
    const me = req.user.id;
    const allowed = m.sender_id === me || (m.chat_type === 'group' && isAdmin(chat.memberOf(db, m.group_id, me)));
    if (!allowed) throw new HttpError(403, 'You can only delete your own messages');
    db.prepare('UPDATE chat_messages SET deleted_at = ? WHERE id = ?').run(new Date().toISOString(), m.id);
    return ok(res, { messageId: m.id }, 'Message deleted successfully.');
  }));

  r.get('/message/:messageId/read-receipts', route(async (req, res) => {
    const m = visibleMessage(req);
    const rows = db.prepare(`SELECT u.*, r.read_at FROM chat_reads r JOIN users u ON u.id = r.user_id
      WHERE r.message_id = ? AND u.id <> ? ORDER BY r.read_at DESC, u.id`).all(m.id, m.sender_id)
      .map((u) => ({ name: chat.displayName(u), userType: u.user_type, readAt: u.read_at }));
    return ok(res, rows, 'Read receipts');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/global/communications/chats', chatRouter));
