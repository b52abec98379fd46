'use strict';

const { hmac, safeEqual } = require('./secrets');

// Stand-in for object storage: pre-signed PUT addresses on the sandbox itself.

const IMAGE_TYPES = { 'image/jpeg': 'jpg', 'image/png': 'png', 'image/gif': 'gif', 'image/webp': 'webp' };
const MAX_PICTURE_BYTES = 10 * 1024 * 1024;
const UPLOAD_TTL_SECONDS = 900;

function signature(ctx, key, uploadId, expires) {
  return hmac(ctx.secret, `storage-put\n${key}\n${uploadId}\n${expires}`);
}

function signedPutUrl(ctx, key, uploadId, expires) {
  const q = new URLSearchParams({ upload_id: uploadId, expires: String(expires), signature: signature(ctx, key, uploadId, expires) });
  return `${ctx.origin()}/storage/${key}?${q}`;
}

function signatureValid(ctx, key, query, now = Date.now()) {
  const { upload_id: uploadId, expires, signature: given } = query;
  if (typeof uploadId !== 'string' || typeof expires !== 'string' || typeof given !== 'string') return false;
  if (!/^\d+$/.test(expires) || Number(expires) <= now) return false;
  return safeEqual(given, signature(ctx, key, uploadId, expires));
}

// The leading bytes must agree with the announced type, so the sandbox never
// serves a script under an image name.
function looksLike(type, bytes) {
  const starts = (...sig) => sig.every((b, i) => bytes[i] === b);
  switch (type) {
    case 'image/jpeg': return starts(0xff, 0xd8, 0xff);
    case 'image/png': return starts(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a);
    case 'image/gif': return bytes.subarray(0, 4).toString('latin1') === 'GIF8';
    case 'image/webp': return bytes.subarray(0, 4).toString('latin1') === 'RIFF' && bytes.subarray(8, 12).toString('latin1') === 'WEBP';
    default: return false;
  }
}

// Maintenance documents: the types of the 14 extensions the client's picker offers.
const DOCUMENT_TYPES = new Set([
  'image/jpeg', 'image/png', 'image/gif', 'image/webp', 'application/pdf', 'application/msword',
  'application/vnd.openxmlformats-officedocument.wordprocessingml.document', 'application/vnd.ms-excel',
  'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'application/vnd.ms-powerpoint',
  'application/vnd.openxmlformats-officedocument.presentationml.presentation', 'text/plain', 'text/csv',
]);
const MAX_DOCUMENT_BYTES = 20 * 1024 * 1024;
const VIEW_TTL_SECONDS = 600;

// Images and PDFs must start as their type does; the office and text types are stored as sent.
function documentLooksLike(type, bytes) {
  if (type.startsWith('image/')) return looksLike(type, bytes);
  if (type === 'application/pdf') return bytes.subarray(0, 5).toString('latin1') === '%PDF-';
  return DOCUMENT_TYPES.has(type);
}

function viewSignature(ctx, key, expires) {
  return hmac(ctx.secret, `storage-get\n${key}\n${expires}`);
}

// A short-lived read address for one stored document.
function signedViewUrl(ctx, key, now = Date.now(), ttlSeconds = VIEW_TTL_SECONDS) {
  const expires = String(now + ttlSeconds * 1000);
  const q = new URLSearchParams({ expires, signature: viewSignature(ctx, key, expires) });
  return `${ctx.origin()}/storage/${key.split('/').map(encodeURIComponent).join('/')}?${q}`;
}

function viewSignatureValid(ctx, key, query, now = Date.now()) {
  const { expires, signature: given } = query;
  if (typeof expires !== 'string' || typeof given !== 'string') return false;
  if (!/^\d+$/.test(expires) || Number(expires) <= now) return false;
  return safeEqual(given, viewSignature(ctx, key, expires));
}

// Chat attachments: the MIME names the client forms from a file's extension
// (image/jpg, video/mov, audio/mp3 as it writes them), up to 25 MiB.
const CHAT_TYPES = new Set([
  'image/jpg', 'image/jpeg', 'image/png', 'image/gif', 'image/webp', 'application/pdf',
  'video/mp4', 'video/mov', 'video/avi', 'video/mkv', 'audio/mp3', 'audio/wav', 'audio/ogg', 'audio/m4a',
  'application/octet-stream',
]);
const MAX_CHAT_BYTES = 25 * 1024 * 1024;

// Images (image/jpg as JPEG) and PDFs must start as their type does; sound,
// video and other files are stored as sent and only ever served as downloads.
function chatLooksLike(type, bytes) {
  if (type === 'image/jpg') return looksLike('image/jpeg', bytes);
  if (type.startsWith('image/')) return looksLike(type, bytes);
  if (type === 'application/pdf') return bytes.subarray(0, 5).toString('latin1') === '%PDF-';
  return CHAT_TYPES.has(type);
}

// Property files: any announced type up to 25 MiB; the category follows the type.
const MAX_PROPERTY_FILE_BYTES = 25 * 1024 * 1024;
const DOCUMENT_CATEGORY_TYPES = new Set([
  'application/pdf', 'application/msword', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  'application/vnd.oasis.opendocument.text', 'application/rtf', 'application/vnd.ms-excel',
  'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'application/vnd.oasis.opendocument.spreadsheet',
  'text/plain', 'text/csv',
]);
const ARCHIVE_TYPES = new Set([
  'application/zip', 'application/x-zip-compressed', 'application/x-7z-compressed', 'application/vnd.rar',
  'application/x-rar-compressed', 'application/x-tar', 'application/gzip', 'application/x-gzip',
]);

function fileCategoryOf(type) {
  if (type.startsWith('image/')) return 'image';
  if (type.startsWith('video/')) return 'video';
  if (DOCUMENT_CATEGORY_TYPES.has(type)) return 'document';
  if (ARCHIVE_TYPES.has(type)) return 'archive';
  return 'other';
}

// Shown in place only when a browser cannot be led to run it; everything else downloads.
function servedInline(type) {
  return type.startsWith('image/') || type.startsWith('video/') || type === 'application/pdf' || type === 'text/plain';
}

function downloadSignature(ctx, key, expires) {
  return hmac(ctx.secret, `storage-download\n${key}\n${expires}\nattachment`);
}

// A short-lived download address: the signature binds the key, the expiry and the attachment form.
function signedDownloadUrl(ctx, key, ttlSeconds, now = Date.now()) {
  const expires = String(now + ttlSeconds * 1000);
  const q = new URLSearchParams({ expires, disposition: 'attachment', signature: downloadSignature(ctx, key, expires) });
  return `${ctx.origin()}/storage/${key.split('/').map(encodeURIComponent).join('/')}?${q}`;
}

function downloadSignatureValid(ctx, key, query, now = Date.now()) {
  const { expires, signature: given, disposition } = query;
  if (disposition !== 'attachment' || typeof expires !== 'string' || typeof given !== 'string') return false;
  if (!/^\d+$/.test(expires) || Number(expires) <= now) return false;
  return safeEqual(given, downloadSignature(ctx, key, expires));
}

// Content-Disposition with a plain fallback name and the UTF-8 original (RFC 6266).
function attachmentHeader(name) {
  const plain = String(name || 'download').replace(/[^\w.\- ]/g, '_');
  return `attachment; filename="${plain}"; filename*=UTF-8''${encodeURIComponent(String(name || 'download'))}`;
}

function deleteObject(ctx, key) {
  if (key) ctx.db.prepare('DELETE FROM objects WHERE key = ?').run(key);
}

module.exports = {
  IMAGE_TYPES, MAX_PICTURE_BYTES, UPLOAD_TTL_SECONDS, signedPutUrl, signatureValid, looksLike, deleteObject,
  DOCUMENT_TYPES, MAX_DOCUMENT_BYTES, VIEW_TTL_SECONDS, documentLooksLike, signedViewUrl, viewSignatureValid,
  CHAT_TYPES, MAX_CHAT_BYTES, chatLooksLike,
  MAX_PROPERTY_FILE_BYTES, fileCategoryOf, servedInline, signedDownloadUrl, downloadSignatureValid, attachmentHeader,
};
