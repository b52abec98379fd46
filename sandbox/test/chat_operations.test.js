'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { io } = require('socket.io-client');
const { startSignedIn, request, sleep } = require('./helpers');

const C = '/api/global/communications/chats';

function connect(sb, token) {
  return new Promise((resolve, reject) => {
    const socket = io(sb.url, { path: '/socket.io', transports: ['websocket'], auth: { token }, reconnection: false, forceNew: true });
    socket.once('connect', () => resolve(socket));
    socket.once('connect_error', reject);
  });
}

describe('chat operations', () => {
  let sb;
  let admin;
  let tenant;
  let landlord;
  let staff;
  const sockets = [];
  const get = (path, token) => request(sb, 'GET', C + path, { token });
  const post = (path, body, token) => request(sb, 'POST', C + path, { body, token });
  const del = (path, token) => request(sb, 'DELETE', C + path, { token });
  const patch = (path, body, token) => request(sb, 'PATCH', C + path, { body, token });
  const history = (token, type, id) => get(`/history?chatType=direct&page=1&limit=100&partnerType=${type}&partnerId=${id}`, token);
  const members = async (groupId, token) => (await get(`/groups/${groupId}/members?page=1&limit=100`, token)).body.data.data;

  before(async () => {
    ({ sb, admin, tenant, landlord, staff } = await startSignedIn(['admin', 'tenant', 'landlord', 'staff']));
  });
  after(async () => {
    for (const s of sockets) s.close();
    await sb.stop();
  });
  const listen = async (session) => {
    const socket = await connect(sb, session.accessToken);
    sockets.push(socket);
    const seen = [];
    socket.onAny((event, payload) => seen.push({ event, payload }));
    return {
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
  };

  it('blocks and unblocks a partner, reports one, and clears a conversation with its attachments', async () => {
    const who = { partnerType: 'agent_staff', partnerId: staff.user.id };
    const blocked = await post('/direct/block', who, admin.accessToken);
    assert.equal(blocked.status, 200);
    assert.equal(blocked.body.message, 'User blocked successfully.');
    const seen = (await history(admin.accessToken, 'agent_staff', staff.user.id)).body.data.blockInfo;
    assert.equal(seen.isBlocked, true);
    assert.equal(seen.blockedByMe, true);
    const theirs = (await history(staff.accessToken, 'agent_staff', admin.user.id)).body.data.blockInfo;
    assert.equal(theirs.blockedByThem, true);
    const refused = await post('/send', { chatType: 'direct', recipientType: 'agent_staff', recipientId: admin.user.id, messageText: 'Hi' },
      staff.accessToken);
    assert.equal(refused.status, 403);
    assert.equal((await post('/direct/unblock', who, admin.accessToken)).status, 200);
    assert.equal((await history(admin.accessToken, 'agent_staff', staff.user.id)).body.data.blockInfo.isBlocked, false);

    const report = await post('/direct/report', { ...who, reason: 'Spam - keeps sending links' }, admin.accessToken);
    assert.equal(report.status, 200);
    assert.ok(Number.isInteger(report.body.data.reportId));
    assert.equal((await post('/direct/report', { ...who, reason: '  ' }, admin.accessToken)).status, 400);
    assert.equal((await post('/direct/block', { partnerType: 'tenant', partnerId: 999999 }, admin.accessToken)).status, 422);

    const grace = await history(admin.accessToken, 'tenant', tenant.user.id);
    assert.ok(grace.body.data.data.length > 0);
    const media = await get(`/media?chatType=direct&page=1&limit=15&partnerType=tenant&partnerId=${tenant.user.id}`, admin.accessToken);
    assert.ok(media.body.total > 0);
    const cleared = await del(`/direct/clear?partnerType=tenant&partnerId=${tenant.user.id}`, admin.accessToken);
    assert.equal(cleared.status, 200);
    assert.equal(cleared.body.message, 'Chat clearing queued successfully.');
    assert.equal((await history(admin.accessToken, 'tenant', tenant.user.id)).body.data.data.length, 0);
    assert.equal((await history(tenant.accessToken, 'agent_staff', admin.user.id)).body.data.data.length, 0);
    const after_ = await get(`/media?chatType=direct&page=1&limit=15&partnerType=tenant&partnerId=${tenant.user.id}`, admin.accessToken);
    assert.equal(after_.body.total, 0);
  });

  it('creates groups, and keeps deleting, adding, toggling and removing to their holders', async () => {
    const tenantHears = await listen(tenant);
    assert.equal((await post('/groups', { groupName: '  ', members: [{ user_type: 'tenant', user_id: tenant.user.id }] },
      admin.accessToken)).status, 422);
    assert.equal((await post('/groups', { groupName: 'Block C', members: [] }, admin.accessToken)).status, 422);
    const created = await post('/groups', { groupName: ' Block C residents ', members: [
      { user_type: 'tenant', user_id: tenant.user.id }, { user_type: 'agent_staff', user_id: staff.user.id }] }, admin.accessToken);
    assert.equal(created.status, 200);
    const groupId = created.body.data.groupId;
    assert.ok(Number.isInteger(groupId));
    await tenantHears.waitFor('group_added', (p) => p.groupId === groupId);
    const listed = await members(groupId, admin.accessToken);
    const me = listed.find((m) => m.user_id === admin.user.id);
    assert.equal(me.is_creator, 1);
    assert.equal(me.is_admin, 1);
    assert.equal(listed.length, 3);

    // A plain member: every admin right is refused, each with its message.
    const asPlain = [
      [await post('/groups/members', { groupId, userType: 'landlord', userId: landlord.user.id }, tenant.accessToken),
        'Only group admins can do this'],
      [await post('/groups/members/toggle-admin', { groupId, userType: 'agent_staff', userId: staff.user.id }, tenant.accessToken),
        'Only group admins can do this'],
      [await del(`/groups/members?groupId=${groupId}&userType=agent_staff&userId=${staff.user.id}`, tenant.accessToken),
        'Only group admins can remove members'],
      [await del(`/groups/${groupId}`, tenant.accessToken), 'Only the group creator can delete this group'],
    ];
    for (const [answer, text] of asPlain) {
      assert.equal(answer.status, 403);
      assert.equal(answer.body.message, text);
    }

    const added = await post('/groups/members', { groupId, userType: 'landlord', userId: landlord.user.id }, admin.accessToken);
    assert.equal(added.status, 200);
    assert.equal((await post('/groups/members', { groupId, userType: 'landlord', userId: landlord.user.id }, admin.accessToken)).status, 409);
    const toggled = await post('/groups/members/toggle-admin', { groupId, userType: 'agent_staff', userId: staff.user.id }, admin.accessToken);
    assert.equal(toggled.body.data.isAdmin, true);
    const creator = await post('/groups/members/toggle-admin', { groupId, userType: 'agent_staff', userId: admin.user.id }, staff.accessToken);
    assert.equal(creator.status, 403, 'never the creator');
    // The new admin may add and remove, but not delete.
    assert.equal((await del(`/groups/${groupId}`, staff.accessToken)).status, 403);
    const removed = await del(`/groups/members?groupId=${groupId}&userType=tenant&userId=${tenant.user.id}`, staff.accessToken);
    assert.equal(removed.status, 200);
    await tenantHears.waitFor('group_membership_revoked', (p) => p.groupId === groupId);
    assert.equal((await get(`/groups/${groupId}/members?page=1&limit=20`, tenant.accessToken)).status, 403);

    const left = await del(`/groups/members?groupId=${groupId}&userType=landlord&userId=${landlord.user.id}`, landlord.accessToken);
    assert.equal(left.status, 200, 'a member leaves');
    assert.deepEqual((await members(groupId, admin.accessToken)).map((m) => m.user_id).sort(), [admin.user.id, staff.user.id].sort());

    assert.equal((await del(`/groups/${groupId}`, admin.accessToken)).status, 200);
    assert.equal((await get(`/groups/${groupId}/members?page=1&limit=20`, admin.accessToken)).status, 404);
  });

  it('lets the sender edit, the sender or a group admin delete, and reads the receipts', async () => {
    const sent = await post('/send', { chatType: 'direct', recipientType: 'landlord', recipientId: landlord.user.id, messageText: 'Hello' },
      admin.accessToken);
    const id = sent.body.data.messageId;
    assert.equal((await patch(`/message/${id}`, { newText: 'Bye' }, landlord.accessToken)).status, 403);
    assert.equal((await patch(`/message/${id}`, { newText: '   ' }, admin.accessToken)).status, 422);
    const edited = await patch(`/message/${id}`, { newText: '  Hello again  ' }, admin.accessToken);
    assert.equal(edited.status, 200);
    assert.equal(edited.body.data.message_text, 'Hello again');
    assert.ok(edited.body.data.edited_at);
    assert.equal((await del(`/message/${id}`, landlord.accessToken)).status, 403);
    assert.equal((await del(`/message/${id}`, staff.accessToken)).status, 404, 'not their conversation');
    assert.equal((await del(`/message/${id}`, admin.accessToken)).status, 200);
    assert.ok(!(await history(admin.accessToken, 'landlord', landlord.user.id)).body.data.data.some((m) => m.id === id));

    // In a group an admin deletes anybody's message; the receipts name the readers.
    const g = (await post('/groups', { groupName: 'Receipts', members: [{ user_type: 'tenant', user_id: tenant.user.id }] },
      admin.accessToken)).body.data.groupId;
    const theirs = (await post('/send', { chatType: 'group', groupId: g, messageText: 'From the tenant' }, tenant.accessToken)).body.data.messageId;
    assert.equal((await post('/read', { chatType: 'group', groupId: g, messageId: theirs }, admin.accessToken)).status, 200);
    const receipts = await get(`/message/${theirs}/read-receipts`, tenant.accessToken);
    assert.equal(receipts.status, 200);
    assert.equal(receipts.body.data.length, 1);
    assert.equal(receipts.body.data[0].userType, 'agent_staff');
    assert.equal(typeof receipts.body.data[0].name, 'string');
    assert.match(receipts.body.data[0].readAt, /Z$/);
    assert.equal((await get(`/message/${theirs}/read-receipts`, landlord.accessToken)).status, 404);
    assert.equal((await del(`/message/${theirs}`, admin.accessToken)).status, 200, 'a group admin');
  });

  it('gives landlord and tenant sign-ins the pick-list forms only, each with the people they may contact', async () => {
    const agent = (path, token) => request(sb, 'GET', `/api/agent${path}`, { token });
    const staffList = await agent('/staff?dropdown=true', tenant.accessToken);
    assert.equal(staffList.status, 200);
    assert.ok(staffList.body.data.length > 0);
    assert.deepEqual(Object.keys(staffList.body.data[0]).sort(), ['email', 'first_name', 'id', 'last_name', 'name']);
    assert.ok(staffList.body.data.some((s) => s.id === admin.user.id), 'a staff row\'s id is the account');
    assert.deepEqual((await agent('/tenants?dropdown=true', tenant.accessToken)).body.data.data, []);
    // The landlords of her units: her flat's and her shop's.
    const ownLandlords = (await agent('/landlords?forDropdowns=true', tenant.accessToken)).body.data.data;
    assert.equal(ownLandlords.length, 2);
    assert.ok(ownLandlords.every((l) => 'user_id' in l));
    assert.ok(ownLandlords.some((l) => l.user_id === landlord.user.id), 'the flat\'s landlord');
    const self = (await agent('/landlords?forDropdowns=true', landlord.accessToken)).body.data.data;
    assert.deepEqual(self.map((l) => l.user_id), [landlord.user.id]);
    const theirTenants = (await agent('/tenants?dropdown=true', landlord.accessToken)).body.data.data;
    assert.ok(theirTenants.length > 0);
    assert.ok(theirTenants.every((t) => 'user_id' in t && !('phone' in t)));

    // Every other agent route and form stays closed to them.
    for (const path of ['/tenants', '/tenants?dropdown=false', '/staff', '/landlords', '/landlords?dropdown=true', '/properties',
      '/tenants/1']) {
      for (const who of [tenant, landlord]) {
        const answer = await agent(path, who.accessToken);
        assert.equal(answer.status, 403, `${path} for ${who.user.user_type}`);
        assert.equal(answer.body.message, 'Access forbidden for this account type');
      }
    }

    // Staff see user_id on every pick-list row: the account, or null without one.
    const rows = (await agent('/tenants?dropdown=true', admin.accessToken)).body.data.data;
    assert.ok(rows.some((t) => t.user_id === tenant.user.id));
    assert.ok(rows.every((t) => t.user_id === null || Number.isInteger(t.user_id)));
    assert.ok(rows.some((t) => t.user_id === null));
    const landlords = (await agent('/landlords?forDropdowns=true', admin.accessToken)).body.data.data;
    assert.ok(landlords.some((l) => l.user_id === landlord.user.id));
    assert.ok(landlords.every((l) => l.user_id !== tenant.user.id && l.id !== undefined));
  });
});

describe('chat seed for the panels', () => {
  let sb;
  let admin;
  let tenant;
  let landlord;
  before(async () => {
    ({ sb, admin, tenant, landlord } = await startSignedIn(['admin', 'tenant', 'landlord']));
  });
  after(async () => { await sb.stop(); });
  const get = (path) => request(sb, 'GET', C + path, { token: admin.accessToken });

  it('has two admins besides the creator in the big group, a group where the admin is a plain member, and 16 readers', async () => {
    const groups = [...(await get('/groups/list?page=1&limit=100')).body.data.data];
    const big = groups.find((g) => g.group_name === 'Agency Announcements');
    const members = [];
    for (let page = 1; page <= 3; page += 1) members.push(...(await get(`/groups/${big.group_id}/members?page=${page}&limit=20`)).body.data.data);
    assert.equal(members.length, 45);
    assert.equal(members.filter((m) => m.is_creator).length, 1);
    assert.equal(members.filter((m) => m.is_admin && !m.is_creator).length, 2);
    const committee = groups.find((g) => g.group_name === 'Service Charge Committee');
    const mine = (await get(`/groups/${committee.group_id}/members?page=1&limit=20`)).body.data.data.find((m) => m.user_id === admin.user.id);
    assert.equal(mine.is_admin, 0);
    assert.equal(mine.is_creator, 0);
    const latest = (await get(`/history?chatType=group&page=1&limit=20&groupId=${big.group_id}`)).body.data.data[0];
    const receipts = (await get(`/message/${latest.id}/read-receipts`)).body.data;
    assert.equal(receipts.length, 16);
    assert.ok(receipts.every((r) => typeof r.name === 'string' && ['agent_staff', 'tenant', 'landlord'].includes(r.userType) && r.readAt));
    assert.equal(groups.length, 24);
  });

  it('gives the contact panel substance: landlords own 2 to 6 properties (the demo landlord his portfolio), tenants hold one or two units', async () => {
    const chats = (await get('/list?page=1&limit=100')).body.data.data;
    const partnerOf = (c) => (c.sender_id === admin.user.id ? [c.recipient_type, c.recipient_id] : [c.sender_type, c.sender_id]);
    const landlords = chats.map(partnerOf).filter(([type]) => type === 'landlord');
    const tenants = chats.map(partnerOf).filter(([type]) => type === 'tenant');
    assert.equal(landlords.length, 13);
    const types = new Set();
    for (const [, id] of landlords) {
      const { properties, units } = (await get(`/contact-details/landlord/${id}`)).body.data;
      const most = id === landlord.user.id ? 12 : 6;
      assert.ok(properties.length >= 2 && properties.length <= most, `landlord ${id} owns ${properties.length}`);
      assert.deepEqual(units, []);
      for (const p of properties) {
        assert.ok(p.property_name && p.city && Number.isInteger(p.total_units) && p.total_units > 0);
        types.add(p.property_type);
      }
    }
    assert.deepEqual([...types].sort(), ['commercial', 'land', 'mixed_use', 'other', 'residential']);

    assert.equal(tenants.length, 17);
    const held = new Map();
    const statuses = new Set();
    for (const [, id] of tenants) {
      const { units } = (await get(`/contact-details/tenant/${id}`)).body.data;
      assert.ok(units.length === 1 || units.length === 2, `tenant ${id} holds ${units.length}`);
      for (const u of units) {
        assert.match(u.unit_label, /^[A-Z][1-9]$/);
        statuses.add(u.status);
      }
      held.set(units.length, (held.get(units.length) || 0) + 1);
    }
    // The two partners with a second flat, and Grace Achieng with her shop.
    assert.equal(held.get(2), 3);
    assert.deepEqual([...statuses].sort(), ['notice', 'occupied']);
    // On notice: a tenant who asked to vacate; Grace Achieng's request for C7 is pending, her shop stays let.
    const grace = tenants.find(([, id]) => id === tenant.user.id);
    assert.ok(grace);
    assert.deepEqual((await get(`/contact-details/tenant/${tenant.user.id}`)).body.data.units.map((u) => [u.unit_label, u.status]),
      [['D1', 'occupied'], ['C7', 'notice']]);
  });
});
