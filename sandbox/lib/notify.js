'use strict';

// One inbox row, shaped as the list rows and the "notification:new" event.
function notificationJson(row) {
  return {
    dispatchDetailId: row.id,
    dispatchId: row.dispatch_id,
    eventType: row.event_type,
    notification: { title: row.title, body: row.body },
    data: row.data ? JSON.parse(row.data) : {},
    createdAt: row.created_at,
    isRead: row.read_at !== null,
    readAt: row.read_at,
  };
}

function createNotification(ctx, userId, { eventType, title, body, data = {} }) {
  const dispatchId = ctx.db.prepare('SELECT COALESCE(MAX(dispatch_id), 1000) + 1 AS n FROM notifications').get().n;
  const id = Number(ctx.db.prepare(`INSERT INTO notifications (dispatch_id, user_id, event_type, title, body, data, created_at)
    VALUES (?, ?, ?, ?, ?, ?, ?)`).run(dispatchId, userId, eventType, title, body, JSON.stringify(data), new Date().toISOString()).lastInsertRowid);
  const payload = notificationJson(ctx.db.prepare('SELECT * FROM notifications WHERE id = ?').get(id));
  if (ctx.io) ctx.io.to(`user:${userId}`).emit('notification:new', payload);
  return payload;
}

module.exports = { notificationJson, createNotification };
