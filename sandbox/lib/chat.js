'use strict';

const storage = require('./storage');
const { HttpError } = require('./http');

// Chat between the people of one agency. A person is named by (user type,
// users.id): the id of the account they sign in with and of their socket
// room `user:<id>`. Landlord and tenant records link to that account through
// their own `user_id`; chat never carries a record's own id.

const USER_TYPES = ['agent_staff', 'landlord', 'tenant'];
const MAX_TEXT = 1000;

const userKey = (type, id) => `${type}_${id}`;
const nowIso = () => new Date().toISOString();

// Who has a socket open, and when each person's last one closed.
class Presence {
  constructor() {
    this.sockets = new Map();
    this.lastSeen = new Map();
  }

  // True when this is the person's first socket.
  connect(userId) {
    const n = (this.sockets.get(userId) || 0) + 1;
    this.sockets.set(userId, n);
    return n === 1;
  }

  // True when the person's last socket closed.
  disconnect(userId) {
    const n = (this.sockets.get(userId) || 1) - 1;
    if (n > 0) {
      this.sockets.set(userId, n);
      return false;
    }
    this.sockets.delete(userId);
    this.lastSeen.set(userId, nowIso());
    return true;
  }

  isOnline(userId) {
    return this.sockets.has(userId);
  }

  lastSeenOf(user) {
    return this.lastSeen.get(user.id) || user.last_login_at || null;
  }
}

function presenceOf(ctx) {
  if (!ctx.presence) ctx.presence = new Presence();
  return ctx.presence;
}

function displayName(u) {
  if (!u) return null;
  const full = [u.first_name, u.last_name].filter(Boolean).join(' ').trim();
  return full || u.contact_name || u.company_name || u.email;
}

// A person of the agency that chat can name, or null.
function findPerson(db, agentId, type, id) {
  if (!USER_TYPES.includes(type) || !Number.isInteger(id)) return null;
  return db.prepare(`SELECT * FROM users WHERE id = ? AND user_type = ? AND agent_id = ? AND deleted_at IS NULL`)
    .get(id, type, agentId) || null;
}

// The person a request names, or a 422 when there is no portal account behind it.
function requirePerson(db, agentId, type, id) {
  const person = findPerson(db, agentId, type, id);
  if (!person) throw new HttpError(422, 'This person has no portal account yet');
  return person;
}

// Whether `me` may look up `person`'s contact details: staff any of the
// agency's people; a landlord or tenant the agency's staff, the landlord of
// their active lease, or the tenants of an active lease of theirs.
function mayReadContact(db, me, person) {
  if (me.user_type === 'agent_staff' || person.user_type === 'agent_staff') return true;
  const leaseOf = (tenantUserId, landlordUserId) => Boolean(db.prepare(`SELECT 1 FROM leases le JOIN tenants t ON t.id = le.tenant_id
    JOIN properties p ON p.id = le.property_id JOIN landlords l ON l.id = p.landlord_id
    WHERE t.user_id = ? AND l.user_id = ? AND le.status = 'active' LIMIT 1`).get(tenantUserId, landlordUserId));
  if (me.user_type === 'tenant' && person.user_type === 'landlord') return leaseOf(me.id, person.id);
  if (me.user_type === 'landlord' && person.user_type === 'tenant') return leaseOf(person.id, me.id);
  return me.id === person.id;
}

// The person a chat request names, when `me` may reach them as the contact
// rule says; anyone else answers as somebody without an account does, so a
// send, a history or a presence check tells nothing about them.
function requireContact(db, me, type, id) {
  const person = findPerson(db, me.agent_id, type, id);
  if (!person || !mayReadContact(db, me, person)) throw new HttpError(422, 'This person has no portal account yet');
  return person;
}

// `person` online or offline, to the sockets of their agency that may reach
// them (never their own).
function announcePresence(ctx, person, status, lastSeen) {
  if (!ctx.io || !person.agent_id) return;
  const payload = { userId: person.id, userType: person.user_type, status, lastSeen };
  const allowed = new Map();
  for (const socket of ctx.io.of('/').sockets.values()) {
    const listener = socket.data.user;
    if (!listener || listener.agent_id !== person.agent_id || listener.id === person.id) continue;
    if (!allowed.has(listener.id)) allowed.set(listener.id, mayReadContact(ctx.db, listener, person));
    if (allowed.get(listener.id)) socket.emit('user_presence', payload);
  }
}

function groupOf(db, agentId, groupId) {
  return db.prepare('SELECT * FROM chat_groups WHERE id = ? AND agent_id = ? AND deleted_at IS NULL').get(groupId, agentId) || null;
}

function memberOf(db, groupId, userId) {
  return db.prepare('SELECT * FROM chat_group_members WHERE group_id = ? AND user_id = ?').get(groupId, userId) || null;
}

// The group, when the user is one of its members; 403 otherwise.
function requireMembership(db, agentId, groupId, userId) {
  const group = Number.isInteger(groupId) ? groupOf(db, agentId, groupId) : null;
  if (!group) throw new HttpError(404, 'Group not found');
  if (!memberOf(db, groupId, userId)) throw new HttpError(403, 'You are not a member of this group');
  return group;
}

function memberIds(db, groupId) {
  return db.prepare('SELECT user_id FROM chat_group_members WHERE group_id = ? ORDER BY user_id').all(groupId).map((r) => r.user_id);
}

// Block state between the user and a direct partner.
function blockInfo(db, meId, partnerId) {
  const rows = db.prepare(`SELECT * FROM chat_blocks WHERE (blocker_id = ? AND blocked_id = ?) OR (blocker_id = ? AND blocked_id = ?)
    ORDER BY created_at DESC`).all(meId, partnerId, partnerId, meId);
  const byMe = rows.some((r) => r.blocker_id === meId);
  const byThem = rows.some((r) => r.blocker_id === partnerId);
  return { isBlocked: byMe || byThem, blockedByMe: byMe, blockedByThem: byThem, blockedAt: rows.length ? rows[0].created_at : null };
}

// userKey -> read time of each reader of a message.
function readByOf(db, messageId) {
  const out = {};
  for (const r of db.prepare(`SELECT r.read_at, u.id, u.user_type FROM chat_reads r JOIN users u ON u.id = r.user_id
    WHERE r.message_id = ? ORDER BY r.read_at, u.id`).all(messageId)) out[userKey(r.user_type, r.id)] = r.read_at;
  return out;
}

// Attachments with short-lived signed view addresses (never the raw key).
function attachmentsOf(ctx, messageId) {
  return ctx.db.prepare('SELECT * FROM chat_attachments WHERE message_id = ? ORDER BY id').all(messageId).map((a) => ({
    url: storage.signedViewUrl(ctx, a.object_key),
    type: a.kind,
    file_name: a.file_name,
    mime_type: a.file_type,
    file_size: a.file_size,
  }));
}

// A message row as the history, the media and the "new_chat_message" event send it.
function messageJson(ctx, m) {
  const sender = ctx.db.prepare('SELECT * FROM users WHERE id = ?').get(m.sender_id);
  const recipient = m.recipient_id ? ctx.db.prepare('SELECT * FROM users WHERE id = ?').get(m.recipient_id) : null;
  return {
    id: m.id,
    chat_type: m.chat_type,
    group_id: m.group_id,
    sender_id: m.sender_id,
    sender_type: sender ? sender.user_type : null,
    sender_name: displayName(sender),
    sender_email: sender ? sender.email : null,
    recipient_id: recipient ? recipient.id : null,
    recipient_type: recipient ? recipient.user_type : null,
    message_text: m.message_text,
    created_at: m.created_at,
    edited_at: m.edited_at,
    attachments: attachmentsOf(ctx, m.id),
    read_by: readByOf(ctx.db, m.id),
  };
}

function pushTo(ctx, userIds, event, payload) {
  if (!ctx.io) return;
  for (const id of new Set(userIds)) ctx.io.to(`user:${id}`).emit(event, payload);
}

// Everyone in the conversation of a message but its sender.
function othersOf(db, m) {
  if (m.chat_type === 'group') return memberIds(db, m.group_id).filter((id) => id !== m.sender_id);
  return m.recipient_id && m.recipient_id !== m.sender_id ? [m.recipient_id] : [];
}

// Stores one message (text, attachments already checked) and pushes it to the
// other participants, never to the sender.
function storeMessage(ctx, { agentId, sender, chatType, groupId = null, recipient = null, text, attachments = [] }) {
  const db = ctx.db;
  const id = db.transaction(() => {
    const messageId = Number(db.prepare(`INSERT INTO chat_messages (agent_id, chat_type, group_id, sender_id, recipient_id, message_text, created_at)
      VALUES (?, ?, ?, ?, ?, ?, ?)`).run(agentId, chatType, groupId, sender.id, recipient ? recipient.id : null, text, nowIso()).lastInsertRowid);
    for (const a of attachments) {
      db.prepare(`INSERT INTO chat_attachments (message_id, object_key, file_name, file_type, kind, file_size)
        VALUES (?, ?, ?, ?, ?, ?)`).run(messageId, a.upload.object_key, a.upload.file_name, a.upload.file_type, a.kind, a.upload.file_size);
      db.prepare('UPDATE uploads SET confirmed_at = ? WHERE id = ?').run(nowIso(), a.upload.id);
    }
    return messageId;
  })();
  const row = db.prepare('SELECT * FROM chat_messages WHERE id = ?').get(id);
  const payload = { ...messageJson(ctx, row), messageId: id, chatType: row.chat_type };
  pushTo(ctx, othersOf(db, row), 'new_chat_message', payload);
  return id;
}

// Refuses a text the chat does not take.
function messageText(value) {
  if (typeof value !== 'string' || value.trim() === '') throw new HttpError(422, 'Message cannot be empty');
  if (value.length > MAX_TEXT) throw new HttpError(422, `Message must not exceed ${MAX_TEXT} characters`);
  return value;
}

// A direct send is refused while either side blocks the other.
function refuseBlocked(db, sender, recipient) {
  const info = blockInfo(db, sender.id, recipient.id);
  if (info.blockedByMe) throw new HttpError(403, 'You have blocked this user. Unblock them to send messages.');
  if (info.blockedByThem) throw new HttpError(403, 'This user is not accepting your messages.');
}

// A typing signal of `sender` ({chatType, groupId, recipientType, recipientId,
// isTyping}) as "typing_status" to the others of the conversation.
function relayTyping(ctx, sender, payload) {
  if (!sender) return;
  const chatType = payload.chatType;
  const base = { userId: sender.id, userType: sender.user_type, userName: displayName(sender), chatType,
    isTyping: payload.isTyping === true };
  if (chatType === 'group') {
    const groupId = Number(payload.groupId);
    if (!Number.isInteger(groupId) || !groupOf(ctx.db, sender.agent_id, groupId) || !memberOf(ctx.db, groupId, sender.id)) return;
    pushTo(ctx, memberIds(ctx.db, groupId).filter((id) => id !== sender.id), 'typing_status', { ...base, groupId });
  } else if (chatType === 'direct') {
    const recipient = findPerson(ctx.db, sender.agent_id, payload.recipientType, Number(payload.recipientId));
    if (!recipient || recipient.id === sender.id || !mayReadContact(ctx.db, sender, recipient)) return;
    pushTo(ctx, [recipient.id], 'typing_status', { ...base, groupId: null });
  }
}

module.exports = {
  relayTyping,
  USER_TYPES, MAX_TEXT, userKey, Presence, presenceOf, displayName, findPerson, requirePerson, mayReadContact, requireContact,
  announcePresence, groupOf, memberOf,
  requireMembership, memberIds, blockInfo, readByOf, attachmentsOf, messageJson, pushTo, othersOf, storeMessage,
  messageText, refuseBlocked,
};
