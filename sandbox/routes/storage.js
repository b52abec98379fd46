'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const express = require('express');
const { ok, fail, route } = require('../lib/http');
const storage = require('../lib/storage');

// Reads a body of at most `limit` bytes; null as soon as it grows past that.
function readLimited(req, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    const onData = (chunk) => {
      size += chunk.length;
      if (size > limit) {
        req.off('data', onData);
        req.pause();
        resolve(null);
        return;
      }
      chunks.push(chunk);
    };
    req.on('data', onData);
    req.once('end', () => resolve(Buffer.concat(chunks, size)));
    req.once('error', reject);
  });
}

// A refusal sent before the body is read: the connection closes after the
// answer, and whatever the client still sends is not read.
function refuseUnread(req, res, status, message) {
  res.set('Connection', 'close');
  res.once('finish', () => {
    req.pause();
    req.socket.end();
    setTimeout(() => req.socket.destroy(), 2000).unref();
  });
  return fail(res, status, message);
}

function storageRouter(ctx) {
  const r = express.Router();
  const isDocument = (key) => key.startsWith('maintenance/');
  const isChat = (key) => key.startsWith('chat/');
  const isPropertyFile = (key) => key.startsWith('property-files/');

  // Pre-signed upload: the signature stands in for a bearer token. The
  // signature, the type and the announced length are checked before a byte of
  // the body is read, and reading stops once it passes the announced size.
  r.put('/*', route(async (req, res) => {
    const key = req.params[0];
    if (!storage.signatureValid(ctx, key, req.query)) return refuseUnread(req, res, 403, 'Upload URL is invalid or has expired');
    const upload = ctx.db.prepare('SELECT * FROM uploads WHERE id = ? AND object_key = ?').get(req.query.upload_id, key);
    if (!upload || upload.confirmed_at) return refuseUnread(req, res, 403, 'Upload URL is invalid or has expired');
    if ((req.get('content-type') || '').toLowerCase() !== upload.file_type) {
      return refuseUnread(req, res, 400, 'Content-Type does not match the announced file type');
    }
    const announced = req.get('content-length');
    if (announced !== undefined && Number(announced) !== upload.file_size) {
      return refuseUnread(req, res, 400, 'File size does not match the announced size');
    }
    const bytes = await readLimited(req, upload.file_size);
    if (bytes === null || bytes.length !== upload.file_size) {
      return refuseUnread(req, res, 400, 'File size does not match the announced size');
    }
    if (isChat(key)) {
      if (!storage.chatLooksLike(upload.file_type, bytes)) return fail(res, 422, 'File content does not match its type');
    } else if (isPropertyFile(key)) {
      if (upload.file_type.startsWith('image/') && !storage.looksLike(upload.file_type, bytes)) {
        return fail(res, 422, 'File content is not a valid image');
      }
    } else if (isDocument(key)) {
      if (!storage.documentLooksLike(upload.file_type, bytes)) return fail(res, 422, 'File content does not match its type');
    } else if (!storage.looksLike(upload.file_type, bytes)) {
      return fail(res, 422, 'File content is not a valid image');
    }
    ctx.db.prepare(`INSERT INTO objects (key, content_type, bytes, created_at) VALUES (?, ?, ?, ?)
      ON CONFLICT (key) DO UPDATE SET content_type = excluded.content_type, bytes = excluded.bytes`)
      .run(key, upload.file_type, bytes, new Date().toISOString());
    ctx.db.prepare('UPDATE uploads SET uploaded_at = ? WHERE id = ?').run(new Date().toISOString(), upload.id);
    return ok(res, { key, size: bytes.length }, 'Uploaded');
  }));

  // Only pictures that are in use are served; pending uploads stay private.
  // A maintenance document is served only through its signed, short-lived
  // address; anything but an image comes as an attachment.
  r.get('/*', route(async (req, res) => {
    const key = req.params[0];
    if (isDocument(key)) {
      if (!storage.viewSignatureValid(ctx, key, req.query)) return fail(res, 403, 'Link is invalid or has expired');
      const doc = ctx.db.prepare(`SELECT o.content_type, o.bytes, d.file_name FROM objects o
        JOIN maintenance_documents d ON d.object_key = o.key WHERE o.key = ?`).get(key);
      if (!doc) return fail(res, 404, 'Not found');
      const image = doc.content_type.startsWith('image/');
      res.set({
        'Content-Type': doc.content_type,
        'X-Content-Type-Options': 'nosniff',
        'Content-Security-Policy': "default-src 'none'",
        'Cache-Control': 'private, max-age=300',
        ...(image ? {} : { 'Content-Disposition': `attachment; filename="${doc.file_name.replace(/[^\w.\- ]/g, '_')}"` }),
      });
      return res.status(200).send(doc.bytes);
    }
    // A chat attachment: signed, short-lived, only once a message carries it.
    if (isChat(key)) {
      if (!storage.viewSignatureValid(ctx, key, req.query)) return fail(res, 403, 'Link is invalid or has expired');
      const file = ctx.db.prepare(`SELECT o.content_type, o.bytes, a.file_name FROM objects o
        JOIN chat_attachments a ON a.object_key = o.key WHERE o.key = ? LIMIT 1`).get(key);
      if (!file) return fail(res, 404, 'Not found');
      const image = file.content_type.startsWith('image/');
      res.set({
        'Content-Type': file.content_type === 'image/jpg' ? 'image/jpeg' : file.content_type,
        'X-Content-Type-Options': 'nosniff',
        'Content-Security-Policy': "default-src 'none'",
        'Cache-Control': 'private, max-age=300',
        ...(image ? {} : { 'Content-Disposition': `attachment; filename="${file.file_name.replace(/[^\w.\- ]/g, '_')}"` }),
      });
      return res.status(200).send(file.bytes);
    }
    // A property file: its view_url (inline only for types a browser cannot be
    // led to run) or its download link (always an attachment); both signed,
    // short-lived, and only while the file is not deleted.
    if (isPropertyFile(key)) {
      const download = req.query.disposition !== undefined;
      const valid = download ? storage.downloadSignatureValid(ctx, key, req.query) : storage.viewSignatureValid(ctx, key, req.query);
      if (!valid) return fail(res, 403, 'Link is invalid or has expired');
      const file = ctx.db.prepare(`SELECT o.content_type, o.bytes, f.original_file_name, f.file_name FROM objects o
        JOIN property_files f ON f.storage_key = o.key AND f.deleted_at IS NULL WHERE o.key = ?`).get(key);
      if (!file) return fail(res, 404, 'Not found');
      const inline = !download && storage.servedInline(file.content_type);
      res.set({
        'Content-Type': file.content_type,
        'X-Content-Type-Options': 'nosniff',
        'Content-Security-Policy': "default-src 'none'",
        'Cache-Control': 'private, max-age=300',
        ...(inline ? {} : { 'Content-Disposition': storage.attachmentHeader(file.original_file_name || file.file_name) }),
      });
      return res.status(200).send(file.bytes);
    }
    const row = ctx.db.prepare(`SELECT o.content_type, o.bytes FROM objects o
      WHERE o.key = ? AND EXISTS (SELECT 1 FROM users u WHERE u.profile_picture_key = o.key)`).get(key);
    if (!row) return fail(res, 404, 'Not found');
    res.set({
      'Content-Type': row.content_type,
      'X-Content-Type-Options': 'nosniff',
      'Content-Security-Policy': "default-src 'none'",
      'Cache-Control': 'private, max-age=300',
    });
    return res.status(200).send(row.bytes);
  }));

  return r;
}

module.exports = defineRoutes(mount('/storage', storageRouter, { beforeBody: true }));
