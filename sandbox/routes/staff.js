'use strict';

const crypto = require('node:crypto');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter, publicUser, findUser } = require('../lib/session');
const storage = require('../lib/storage');

// Staff change only their own picture, whatever id the body names.
function ownStaffId(req, value) {
  if (value !== req.user.id) throw new HttpError(403, 'You can only change your own profile picture');
  return value;
}

module.exports = function staffRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));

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

  return r;
};
