'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { io } = require('socket.io-client');
const { ACCOUNTS, startSignedIn, request, login, sleep } = require('./helpers');
const crypto = require('node:crypto');
const Database = require('better-sqlite3');
const jwt = require('../lib/jwt');
const { gradientPng, tinyPdf } = require('../lib/png');

const C = '/api/global/communications/chats';

function connect(sb, token) {
  return new Promise((resolve, reject) => {
    const socket = io(sb.url, { path: '/socket.io', transports: ['websocket'], auth: { token }, reconnection: false, forceNew: true });
    socket.once('connect', () => resolve(socket));
    socket.once('connect_error', reject);
  });
}

// Everything a socket hears, by event.
function recorder(socket) {
  const seen = [];
  socket.onAny((event, payload) => seen.push({ event, payload }));
  return {
    of: (event) => seen.filter((s) => s.event === event).map((s) => s.payload),
    async waitFor(event, test = () => true, ms = 5000) {
      const deadline = Date.now() + ms;
      while (Date.now() < deadline) {
        const hit = seen.find((s) => s.event === event && test(s.payload));
        if (hit) return hit.payload;
        await sleep(20);
      }
      throw new Error(`no ${event} within ${ms} ms`);
    },
  };
}

describe('chat', () => {
  let sb;
  let admin;
  let tenant;
  let landlord;
  let staff;
  const sockets = [];
  const get = (path, token) => request(sb, 'GET', C + path, { token });
  const post = (path, body, token) => request(sb, 'POST', C + path, { body, token });

  before(async () => {
    ({ sb, admin, tenant, landlord, staff } = await startSignedIn(['admin', 'tenant', 'landlord', 'staff']));
  });
  after(async () => {
    for (const s of sockets) s.close();
    await sb.stop();
  });
  const open = async (session) => {
    const socket = await connect(sb, session.accessToken);
    sockets.push(socket);
    return recorder(socket);
  };
  const direct = (session, type, id) => `/history?chatType=direct&page=1&limit=20&partnerType=${type}&partnerId=${id}`;

  it('pages the chat and group lists at 20 with hasMore, each row naming its partner by user id', async () => {
    const first = await get('/list?page=1&limit=20', admin.accessToken);
    assert.equal(first.status, 200);
    assert.equal(first.body.data.data.length, 20);
    assert.equal(first.body.data.hasMore, true);
    const third = await get('/list?page=3&limit=20', admin.accessToken);
    assert.equal(third.body.data.data.length, 5);
    assert.equal(third.body.data.hasMore, false);
    const all = [...first.body.data.data, ...(await get('/list?page=2&limit=20', admin.accessToken)).body.data.data, ...third.body.data.data];
    assert.equal(new Set(all.map((r) => `${r.sender_id}-${r.recipient_id}`)).size, 45);
    const graceRow = all.find((r) => r.partner_name === 'Grace Achieng');
    assert.ok(graceRow, 'Grace is in the list');
    const partnerId = graceRow.sender_id === admin.user.id ? graceRow.recipient_id : graceRow.sender_id;
    assert.equal(partnerId, tenant.user.id);
    assert.ok(graceRow.unread_count > 0);
    assert.match(graceRow.created_at, /Z$/);
    assert.equal(typeof graceRow.read_by, 'object');

    const groups = await get('/groups/list?page=1&limit=20', admin.accessToken);
    assert.equal(groups.body.data.data.length, 20);
    assert.equal(groups.body.data.hasMore, true);
    const rest = await get('/groups/list?page=2&limit=20', admin.accessToken);
    assert.equal(rest.body.data.data.length, 4);
    const big = [...groups.body.data.data, ...rest.body.data.data].find((g) => g.group_name === 'Agency Announcements');
    assert.equal(big.member_count, 45);
    const members = await get(`/groups/${big.group_id}/members?page=3&limit=20`, admin.accessToken);
    assert.equal(members.body.data.total, 45);
    assert.equal(members.body.data.data.length, 5);
    assert.equal(members.body.data.hasMore, false);
    assert.equal((await get(`/groups/${big.group_id}/members?page=1&limit=20`, admin.accessToken)).body.data.hasMore, true);

    assert.equal((await get('/list?page=x&limit=20', admin.accessToken)).status, 422);
    assert.equal((await get('/list?page=1&limit=20')).status, 401);
  });

  it('serves direct history newest first with blockInfo and presence, group history to members only', async () => {
    const history = await get(direct(admin, 'tenant', tenant.user.id), admin.accessToken);
    assert.equal(history.status, 200);
    const rows = history.body.data.data;
    assert.equal(rows.length, 20);
    assert.ok(rows[0].id > rows[1].id);
    assert.deepEqual(history.body.data.blockInfo, { isBlocked: false, blockedByMe: false, blockedByThem: false, blockedAt: null });
    assert.equal(typeof history.body.meta.partner_is_online, 'boolean');
    const page4 = await get(direct(admin, 'tenant', tenant.user.id).replace('page=1', 'page=4'), admin.accessToken);
    assert.equal(page4.body.data.data.length, 10);
    assert.equal(page4.body.data.hasMore, false);

    const media = await get(`/media?chatType=direct&page=1&limit=15&partnerType=tenant&partnerId=${tenant.user.id}`, admin.accessToken);
    assert.equal(media.body.total, 18);
    assert.equal(media.body.data.length, 15);
    const pic = media.body.data.find((m) => m.attachments[0].type === 'image');
    assert.match(pic.attachments[0].url, /^http:\/\/127\.0\.0\.1:\d+\/storage\/chat\/.*signature=/);

    // The landlord the admin blocked, and the one who blocked the admin.
    const blocks = [];
    for (const row of (await get('/list?page=1&limit=100', admin.accessToken)).body.data.data) {
      const partnerId = row.sender_id === admin.user.id ? row.recipient_id : row.sender_id;
      const type = row.sender_id === admin.user.id ? row.recipient_type : row.sender_type;
      const h = await get(direct(admin, type, partnerId), admin.accessToken);
      if (h.body.data.blockInfo.isBlocked) blocks.push({ ...h.body.data.blockInfo, partnerId, type });
    }
    assert.equal(blocks.length, 2);
    assert.deepEqual(blocks.map((b) => [b.blockedByMe, b.blockedByThem]).sort(), [[false, true], [true, false]]);
    for (const b of blocks) {
      const refused = await post('/send', { chatType: 'direct', recipientType: b.type, recipientId: b.partnerId, messageText: 'Hello' }, admin.accessToken);
      assert.equal(refused.status, 403);
    }

    const groups = (await get('/groups/list?page=1&limit=100', admin.accessToken)).body.data.data;
    const g = groups.find((x) => x.group_name === 'Maintenance Team');
    const gh = await get(`/history?chatType=group&page=1&limit=20&groupId=${g.group_id}`, admin.accessToken);
    assert.equal(gh.status, 200);
    assert.equal(gh.body.data.blockInfo, undefined);
    assert.ok(gh.body.data.data.every((m) => m.group_id === g.group_id && m.chat_type === 'group'));
    const outsider = await get(`/history?chatType=group&page=1&limit=20&groupId=${g.group_id}`, landlord.accessToken);
    assert.equal(outsider.status, 403);
  });

  it('refuses blank, long, non-member and unknown-person sends', async () => {
    const cases = [
      [{ chatType: 'direct', recipientType: 'tenant', recipientId: tenant.user.id, messageText: '   ' }, 422],
      [{ chatType: 'direct', recipientType: 'tenant', recipientId: tenant.user.id, messageText: 'x'.repeat(1001) }, 422],
      [{ chatType: 'direct', recipientType: 'landlord', recipientId: tenant.user.id, messageText: 'wrong type' }, 422],
      [{ chatType: 'direct', recipientType: 'tenant', recipientId: 999999, messageText: 'nobody' }, 422],
      [{ chatType: 'wrong', messageText: 'x' }, 422],
    ];
    for (const [body, status] of cases) {
      const res = await post('/send', body, admin.accessToken);
      assert.equal(res.status, status, JSON.stringify(body));
    }
    const nobody = await post('/send', { chatType: 'direct', recipientType: 'tenant', recipientId: 999999, messageText: 'nobody' }, admin.accessToken);
    assert.equal(nobody.body.message, 'This person has no portal account yet');
    const groups = (await get('/groups/list?page=1&limit=100', admin.accessToken)).body.data.data;
    const g = groups.find((x) => x.group_name === 'Accounts Team');
    const nonMember = await post('/send', { chatType: 'group', groupId: g.group_id, messageText: 'Hi' }, landlord.accessToken);
    assert.equal(nonMember.status, 403);
    const long = await post('/send', { chatType: 'direct', recipientType: 'tenant', recipientId: tenant.user.id, messageText: 'x'.repeat(1000) }, admin.accessToken);
    assert.equal(long.status, 200);
  });

  it('pushes a new message to the other side only, with the sender\'s user id, and a read mark back as a receipt', async () => {
    const adminEvents = await open(admin);
    const adminSecond = await open(admin);
    const tenantEvents = await open(tenant);
    const staffEvents = await open(staff);

    const sent = await post('/send', { chatType: 'direct', recipientType: 'agent_staff', recipientId: admin.user.id, messageText: 'Is the plumber coming?' }, tenant.accessToken);
    assert.equal(sent.status, 200);
    const messageId = sent.body.data.messageId;
    assert.ok(Number.isInteger(messageId));
    const pushed = await adminEvents.waitFor('new_chat_message', (p) => p.id === messageId);
    assert.equal(pushed.sender_id, tenant.user.id);
    assert.equal(pushed.sender_type, 'tenant');
    assert.equal(pushed.recipient_id, admin.user.id);
    assert.equal(pushed.chat_type, 'direct');
    await adminSecond.waitFor('new_chat_message', (p) => p.id === messageId);
    await sleep(200);
    assert.equal(tenantEvents.of('new_chat_message').length, 0, 'never to the sender');
    assert.equal(staffEvents.of('new_chat_message').length, 0, 'never to others');

    const read = await post('/read', { chatType: 'direct', groupId: null, partnerType: 'tenant', partnerId: tenant.user.id, messageId }, admin.accessToken);
    assert.equal(read.status, 200);
    assert.ok(read.body.data.marked >= 1);
    const receipt = await tenantEvents.waitFor('chat_read_receipt');
    assert.equal(receipt.messageId, messageId);
    assert.equal(receipt.readBy, `agent_staff_${admin.user.id}`);
    assert.equal(receipt.chatType, 'direct');
    const history = await get(direct(tenant, 'agent_staff', admin.user.id), tenant.accessToken);
    const row = history.body.data.data.find((m) => m.id === messageId);
    assert.ok(row.read_by[`agent_staff_${admin.user.id}`].endsWith('Z'));
    // The unread count of the admin's row for Grace is now 0.
    const list = (await get('/list?page=1&limit=100', admin.accessToken)).body.data.data;
    assert.equal(list.find((r) => r.partner_name === 'Grace Achieng').unread_count, 0);

    // A group message reaches every other member.
    const groups = (await get('/groups/list?page=1&limit=100', admin.accessToken)).body.data.data;
    const everyone = groups.find((g) => g.group_name === 'Agency Announcements');
    const groupSend = await post('/send', { chatType: 'group', groupId: everyone.group_id, messageText: 'Office closed on Friday.' }, admin.accessToken);
    const groupPush = await tenantEvents.waitFor('new_chat_message', (p) => p.id === groupSend.body.data.messageId);
    assert.equal(groupPush.group_id, everyone.group_id);
    assert.equal(groupPush.sender_id, admin.user.id);
    await sleep(100);
    assert.equal(adminEvents.of('new_chat_message').filter((p) => p.id === groupSend.body.data.messageId).length, 0);

    // Typing goes to the partner with the typist's name; presence answers the asking socket.
    tenantEvents.of('typing_status').length = 0;
    const adminSocket = sockets[0];
    adminSocket.emit('typing', { chatType: 'direct', groupId: null, recipientType: 'tenant', recipientId: tenant.user.id, isTyping: true });
    const typing = await tenantEvents.waitFor('typing_status');
    assert.deepEqual(typing, { userId: admin.user.id, userType: 'agent_staff', userName: 'Amina Wanjiru', chatType: 'direct', isTyping: true, groupId: null });
    adminSocket.emit('check_presence', { userType: 'tenant', userId: tenant.user.id });
    const presence = await adminEvents.waitFor('user_presence', (p) => p.userId === tenant.user.id && p.status === 'online');
    assert.equal(presence.userType, 'tenant');
  });

  it('announces presence to the agency when the first socket opens and the last closes', async () => {
    const fresh = await login(sb, ACCOUNTS.landlord);
    const watcher = await open(staff);
    const s = await connect(sb, fresh.accessToken);
    await watcher.waitFor('user_presence', (p) => p.userId === fresh.user.id && p.status === 'online');
    s.close();
    const gone = await watcher.waitFor('user_presence', (p) => p.userId === fresh.user.id && p.status === 'offline');
    assert.match(gone.lastSeen, /Z$/);
  });

  it('takes an attachment through the signed upload, the send, the history link and the signed download', async () => {
    const pdf = tinyPdf('Water bill for C7');
    const url = await post('/attachments/generate-upload-url', { file_name: 'water-bill.pdf', file_type: 'application/pdf', file_size: pdf.length }, admin.accessToken);
    assert.equal(url.status, 200);
    const { presignedUrl, s3Key } = url.body.data;
    assert.match(s3Key, /^chat\//);
    // A send before the bytes arrived, a wrong type and a wrong size are refused.
    const early = await post('/send', { chatType: 'direct', recipientType: 'tenant', recipientId: tenant.user.id, messageText: 'x', attachments: [{ url: s3Key, type: 'document' }] }, admin.accessToken);
    assert.equal(early.status, 422);
    assert.equal((await request(sb, 'PUT', presignedUrl, { raw: pdf, headers: { 'content-type': 'image/png' } })).status, 400);
    assert.equal((await request(sb, 'PUT', presignedUrl, { raw: pdf.subarray(1), headers: { 'content-type': 'application/pdf' } })).status, 400);
    assert.equal((await request(sb, 'PUT', presignedUrl, { raw: pdf, headers: { 'content-type': 'application/pdf' } })).status, 200);
    // Someone else cannot send it.
    const stolen = await post('/send', { chatType: 'direct', recipientType: 'agent_staff', recipientId: admin.user.id, messageText: 'x', attachments: [{ url: s3Key, type: 'document' }] }, tenant.accessToken);
    assert.equal(stolen.status, 422);
    const sent = await post('/send', { chatType: 'direct', recipientType: 'tenant', recipientId: tenant.user.id, messageText: 'Sent an attachment', attachments: [{ url: s3Key, type: 'document' }] }, admin.accessToken);
    assert.equal(sent.status, 200);
    const history = await get(direct(admin, 'tenant', tenant.user.id), admin.accessToken);
    const row = history.body.data.data.find((m) => m.id === sent.body.data.messageId);
    const link = row.attachments[0].url;
    assert.equal(row.attachments[0].type, 'document');
    assert.ok(!link.includes('upload_id'));
    const file = await request(sb, 'GET', link);
    assert.equal(file.status, 200);
    assert.equal(file.headers.get('x-content-type-options'), 'nosniff');
    assert.equal(file.headers.get('content-disposition'), 'attachment; filename="water-bill.pdf"');
    const unsigned = await request(sb, 'GET', link.split('?')[0]);
    assert.equal(unsigned.status, 403);
    // Used once: a second send of the same key is refused.
    const again = await post('/send', { chatType: 'direct', recipientType: 'tenant', recipientId: tenant.user.id, messageText: 'again', attachments: [{ url: s3Key, type: 'document' }] }, admin.accessToken);
    assert.equal(again.status, 422);

    // An image named as image/jpg must be a JPEG; a PNG under that name is refused.
    const png = gradientPng(8, 8, [0, 0, 0], [255, 255, 255]);
    const jpg = await post('/attachments/generate-upload-url', { file_name: 'Photo.JPG', file_type: 'image/jpg', file_size: png.length }, admin.accessToken);
    assert.equal((await request(sb, 'PUT', jpg.body.data.presignedUrl, { raw: png, headers: { 'content-type': 'image/jpg' } })).status, 422);
    const big = await post('/attachments/generate-upload-url', { file_name: 'film.mp4', file_type: 'video/mp4', file_size: 26 * 1024 * 1024 }, admin.accessToken);
    assert.equal(big.status, 422);
    assert.equal(big.body.message, 'File is too large (max 25 MB)');
    assert.equal((await post('/attachments/generate-upload-url', { file_name: 'x.exe', file_type: 'application/x-msdownload', file_size: 10 }, admin.accessToken)).status, 422);
    // A failed upload is dropped.
    const dropped = await post('/attachments/failed-upload', { s3Key: jpg.body.data.s3Key }, admin.accessToken);
    assert.equal(dropped.body.data.removed, true);
  });

  it('answers contact details: a landlord\'s properties, a tenant\'s units, nothing for staff', async () => {
    const l = await get(`/contact-details/landlord/${landlord.user.id}`, admin.accessToken);
    assert.ok(l.body.data.properties.some((p) => p.property_name === 'Kilimani Heights'));
    assert.deepEqual(l.body.data.units, []);
    const t = await get(`/contact-details/tenant/${tenant.user.id}`, admin.accessToken);
    assert.ok(t.body.data.units.some((u) => u.unit_label === 'C7' && u.property_name === 'Westlands Court'));
    const s = await get(`/contact-details/agent_staff/${staff.user.id}`, admin.accessToken);
    assert.deepEqual(s.body.data, { properties: [], units: [] });
    assert.equal((await get(`/contact-details/tenant/${landlord.user.id}`, admin.accessToken)).status, 404);
  });

  it('reaches only the people the contact rule lets a landlord or tenant look up: sends, histories, groups and presence', async () => {
    // Another tenant and another landlord with portal accounts (never contacts
    // of a tenant, or of a landlord), and a tenant of the landlord's active leases.
    const db = new Database(sb.dbPath, { readonly: true });
    const someone = (type, except) => db.prepare(`SELECT id, email FROM users WHERE user_type = ? AND id <> ? AND deleted_at IS NULL
      AND status = 'active' ORDER BY id LIMIT 1`).get(type, except);
    const other = someone('tenant', tenant.user.id);
    const otherLandlord = someone('landlord', landlord.user.id).id;
    const hisTenant = db.prepare(`SELECT t.user_id AS id FROM leases le JOIN tenants t ON t.id = le.tenant_id
      JOIN properties p ON p.id = le.property_id JOIN landlords l ON l.id = p.landlord_id
      WHERE le.status = 'active' AND l.user_id = ? AND t.user_id IS NOT NULL ORDER BY t.user_id LIMIT 1`).get(landlord.user.id).id;
    db.close();
    const send = (session, type, id) => post('/send', { chatType: 'direct', recipientType: type, recipientId: id, messageText: 'Habari' },
      session.accessToken);
    const cases = [
      [tenant, 'tenant', other.id, 422],
      [landlord, 'landlord', otherLandlord, 422],
      [landlord, 'tenant', hisTenant, 200],
      [tenant, 'agent_staff', admin.user.id, 200],
      [admin, 'tenant', other.id, 200],
    ];
    for (const [session, type, id, status] of cases) {
      const who = `${session.user.user_type} to ${type} ${id}`;
      assert.equal((await get(`/contact-details/${type}/${id}`, session.accessToken)).status, status === 200 ? 200 : 404, who);
      const sent = await send(session, type, id);
      assert.equal(sent.status, status, `${who}: ${sent.text}`);
      assert.equal((await get(direct(session, type, id), session.accessToken)).status, status, `history ${who}`);
      assert.equal((await get(`/media?chatType=direct&page=1&limit=15&partnerType=${type}&partnerId=${id}`, session.accessToken)).status,
        status, `media ${who}`);
    }
    // Nobody unreachable answers as nobody at all.
    assert.equal((await send(tenant, 'tenant', other.id)).body.message, (await send(tenant, 'tenant', 999999)).body.message);
    const group = await post('/groups', { groupName: 'Neighbours', members: [{ user_type: 'tenant', user_id: other.id }] }, tenant.accessToken);
    assert.equal(group.status, 422, group.text);

    // Presence: the tenant hears neither an announcement nor a check of the other tenant; the admin does.
    const tenantEvents = await open(tenant);
    const adminEvents = await open(admin);
    await request(sb, 'POST', '/__sandbox/chat/presence', { body: { email: other.email, status: 'online' } });
    await adminEvents.waitFor('user_presence', (p) => p.userId === other.id);
    const tenantSocket = sockets[sockets.length - 2];
    tenantSocket.emit('check_presence', { userType: 'tenant', userId: other.id });
    tenantSocket.emit('check_presence', { userType: 'agent_staff', userId: admin.user.id });
    await tenantEvents.waitFor('user_presence', (p) => p.userId === admin.user.id);
    assert.deepEqual(tenantEvents.of('user_presence').filter((p) => p.userId === other.id), []);
  });

  it('development routes send, type, announce and push support replies', async () => {
    const adminEvents = await open(admin);
    const sent = await request(sb, 'POST', '/__sandbox/chat/send', { body: { fromEmail: ACCOUNTS.tenant.email, to: { type: 'agent_staff', id: admin.user.id }, text: 'Karibu' } });
    assert.equal(sent.status, 201);
    const pushed = await adminEvents.waitFor('new_chat_message', (p) => p.id === sent.body.data.messageId);
    assert.equal(pushed.message_text, 'Karibu');
    await request(sb, 'POST', '/__sandbox/chat/typing', { body: { fromEmail: ACCOUNTS.tenant.email, to: { type: 'agent_staff', id: admin.user.id } } });
    assert.equal((await adminEvents.waitFor('typing_status')).userName, 'Grace Achieng');
    await request(sb, 'POST', '/__sandbox/chat/presence', { body: { email: ACCOUNTS.landlord.email, status: 'offline' } });
    await adminEvents.waitFor('user_presence', (p) => p.userId === landlord.user.id && p.status === 'offline');
    const reply = await request(sb, 'POST', '/__sandbox/support-reply', { body: { email: ACCOUNTS.admin.email, ticketId: 42, senderName: 'Zandrell Help Desk', senderType: 'support', message: 'We have turned it on.' } });
    assert.equal(reply.status, 201);
    const event = await adminEvents.waitFor('support_ticket_message:new');
    assert.equal(event.ticketId, 42);
    assert.equal(event.message.sender_name, 'Zandrell Help Desk');
    const note = await request(sb, 'POST', '/__sandbox/support-reply', { body: { email: ACCOUNTS.admin.email, ticketId: 42, senderName: 'Zandrell Help Desk', senderType: 'support', message: 'Done.', asNotification: true } });
    const notification = await adminEvents.waitFor('notification:new', (p) => p.dispatchDetailId === note.body.data.dispatchDetailId);
    assert.equal(notification.eventType, 'support_ticket_reply');
    assert.equal(notification.data.ticketId, 42);
  });

  it('refuses a guest and a request without a valid token', async () => {
    // A guest account signed in on this sandbox's own database.
    const db = new Database(sb.dbPath);
    const stamp = new Date().toISOString();
    const guestId = Number(db.prepare(`INSERT INTO users (user_type, email, status, password_hash, created_at, updated_at)
      VALUES ('guest', 'guest.visitor@example.co.ke', 'active', 'x', ?, ?)`).run(stamp, stamp).lastInsertRowid);
    const sid = crypto.randomUUID();
    db.prepare('INSERT INTO sessions (id, user_id, created_at) VALUES (?, ?, ?)').run(sid, guestId, stamp);
    const secret = db.prepare("SELECT value FROM settings WHERE key = 'jwt_secret'").get().value;
    db.close();
    const iat = Math.floor(Date.now() / 1000);
    const token = jwt.sign({ uid: guestId, sub: String(guestId), user_type: 'guest', sid, jti: 'guest', iat, exp: iat + 600 }, secret);
    assert.equal((await get('/list?page=1&limit=20', token)).status, 403);
    assert.equal((await get('/list?page=1&limit=20', 'x')).status, 401);
  });
});
