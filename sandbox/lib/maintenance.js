'use strict';

const crypto = require('node:crypto');
const { HttpError, ok } = require('./http');
const v = require('./validate');
const storage = require('./storage');

// What the agency, landlord and tenant maintenance routes share: the full
// request record, the documents of confirmed uploads and the two pre-signed
// upload routes. Each portal says whose uploads are whose (`scope`) and which
// places a file may name (`checkPlace`).

const VISIBILITIES = ['agent', 'landlord', 'tenant', 'vendor', 'our_team', 'public'];

const RECORD_KEYS = ['id', 'agent_id', 'property_id', 'unit_id', 'tenant_id', 'landlord_id', 'requested_by', 'request_source',
  'title', 'description', 'priority', 'status', 'requested_at', 'scheduled_at', 'completed_at', 'cost_estimate', 'actual_cost',
  'materials_cost', 'labour_cost', 'assigned_vendor_id', 'preferred_vendor_id', 'vendor_name', 'vendor_phone', 'vendor_email',
  'job_rating', 'vendor_assignment_status', 'vendor_assignment_notes', 'vendor_acknowledged_at', 'vendor_completed_at',
  'vendor_quote_amount', 'vendor_final_amount', 'sla_hours', 'sla_due_at', 'sla_breached_at', 'sla_status', 'requires_approval',
  'approved_by', 'approved_at', 'approval_notes', 'escalation_level', 'last_escalated_at', 'tenant_bill_id',
  'landlord_ledger_entry_id', 'agent_revenue_entry_id', 'follow_up_at', 'follow_up_notes', 'closed_at', 'cost_catered_by',
  'notes', 'created_at', 'updated_at', 'property_name', 'unit_label', 'tenant_name', 'landlord_name', 'property_address',
  'landlord_email', 'landlord_contact_name', 'tenant_email', 'tenant_phone', 'updates', 'vendor_assignments', 'documents',
  'watchers', 'sla_events'];

const now = () => new Date().toISOString();

// Which documents a reader sees: agency staff every one; a landlord or a
// tenant those meant for them or for everyone, and their own uploads.
const READER_VISIBILITIES = { landlord: ['landlord', 'public'], tenant: ['tenant', 'public'] };

function visibleTo(reader, doc) {
  if (!reader || typeof reader.user_type !== 'string') return false;
  if (reader.user_type === 'agent_staff') return true;
  const allowed = READER_VISIBILITIES[reader.user_type];
  if (!allowed) return false;
  return allowed.includes(doc.visibility) || (doc.uploaded_by !== null && doc.uploaded_by === reader.id);
}

// The whole request as the client's strict record reads it, for `reader`
// (the signed-in user): every key present (null when unknown), flags as
// booleans, the documents the reader may see with short-lived signed view
// addresses. A vendor typed on the request (no directory entry) keeps its own
// name and phone.
function record(ctx, id, reader) {
  const { db } = ctx;
  const m = db.prepare(`SELECT m.*, p.name AS property_name, u.unit_label, l.company_name AS landlord_company,
      l.contact_name AS landlord_contact_name, l.email AS landlord_email, vd.name AS directory_vendor_name,
      vd.contact_phone AS directory_vendor_phone, vd.contact_email AS vendor_email,
      TRIM(COALESCE(p.address_line1, '') || CASE WHEN p.city IS NULL THEN '' ELSE ', ' || p.city END) AS property_address
    FROM maintenance_requests m JOIN properties p ON p.id = m.property_id LEFT JOIN units u ON u.id = m.unit_id
    LEFT JOIN landlords l ON l.id = m.landlord_id LEFT JOIN maintenance_vendors vd ON vd.id = m.assigned_vendor_id
    WHERE m.id = ?`).get(id);
  if (!m) return null;
  const docs = db.prepare('SELECT * FROM maintenance_documents WHERE request_id = ? ORDER BY id').all(id)
    .filter((d) => visibleTo(reader, d)).map((d) => ({
    id: d.id, file_name: d.file_name, file_type: d.file_type, file_size: d.file_size, visibility: d.visibility,
    description: d.description, uploaded_by: d.uploaded_by, created_at: d.created_at, view_url: storage.signedViewUrl(ctx, d.object_key),
  }));
  const assignments = db.prepare(`SELECT a.*, vd.name AS vendor_name FROM maintenance_assignments a
    JOIN maintenance_vendors vd ON vd.id = a.vendor_id WHERE a.request_id = ? ORDER BY a.id`).all(id);
  const tenant = m.tenant_id === null ? null
    : db.prepare('SELECT first_name, last_name, email, phone FROM tenants WHERE id = ?').get(m.tenant_id);
  const full = {
    ...m,
    vendor_name: m.directory_vendor_name ?? m.vendor_name ?? null,
    vendor_phone: m.directory_vendor_phone ?? m.vendor_phone ?? null,
    requires_approval: m.requires_approval === 1,
    landlord_name: m.landlord_company || m.landlord_contact_name || null,
    property_address: m.property_address || null,
    tenant_name: tenant ? [tenant.first_name, tenant.last_name].filter(Boolean).join(' ') || null : null,
    tenant_email: tenant ? tenant.email ?? null : null,
    tenant_phone: tenant ? tenant.phone ?? null : null,
    updates: db.prepare('SELECT * FROM maintenance_updates WHERE request_id = ? ORDER BY id DESC').all(id)
      .filter((u) => u.update_type !== 'document' || visibleTo(reader, { visibility: u.new_value, uploaded_by: u.created_by })),
    vendor_assignments: assignments,
    documents: docs,
    watchers: db.prepare('SELECT * FROM maintenance_watchers WHERE request_id = ? ORDER BY id').all(id),
    sla_events: db.prepare('SELECT * FROM maintenance_sla_events WHERE request_id = ? ORDER BY id').all(id),
  };
  const out = {};
  for (const k of RECORD_KEYS) out[k] = full[k] === undefined ? null : full[k];
  return out;
}

// The uploads a caller may use: the agency's, and with `userId` only that user's own.
function scopeSql(scope) {
  return scope.userId === undefined || scope.userId === null
    ? { sql: 'mu.agent_id = ?', args: [scope.agentId] }
    : { sql: 'mu.agent_id = ? AND u.user_id = ?', args: [scope.agentId, scope.userId] };
}

// Documents from confirmed uploads in `scope` that no request holds yet.
function takeDocuments(db, list, scope) {
  if (list === undefined || list === null) return [];
  if (!Array.isArray(list)) throw new HttpError(422, 'documents must be a list');
  const where = scopeSql(scope);
  return list.map((d) => {
    if (!d || typeof d !== 'object' || Array.isArray(d)) throw new HttpError(422, 'Each document must be an object');
    const uploadId = typeof d.upload_id === 'string' ? d.upload_id : null;
    const u = uploadId && db.prepare(`SELECT u.*, mu.visibility, mu.used_at FROM uploads u JOIN maintenance_uploads mu ON mu.upload_id = u.id
      WHERE u.id = ? AND ${where.sql}`).get(uploadId, ...where.args);
    if (!u || !u.confirmed_at) throw new HttpError(422, 'Document upload not found or not confirmed');
    if (u.used_at) throw new HttpError(422, 'Document is already attached to a request');
    const visibility = d.visibility === undefined || d.visibility === null ? u.visibility : v.oneOf(d.visibility, VISIBILITIES, 'visibility');
    const description = v.optionalText(d, 'description', 'Description', { max: 500 });
    return { upload: u, visibility, description };
  });
}

function attachDocuments(db, requestId, docs, userId) {
  for (const { upload, visibility, description } of docs) {
    db.prepare(`INSERT INTO maintenance_documents (request_id, upload_id, object_key, file_name, file_type, file_size,
        visibility, description, uploaded_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`)
      .run(requestId, upload.id, upload.object_key, upload.file_name, upload.file_type, upload.file_size, visibility, description,
        userId, now());
    db.prepare('UPDATE maintenance_uploads SET used_at = ? WHERE upload_id = ?').run(now(), upload.id);
  }
}

function optionalId(body, key, label) {
  const x = body[key];
  if (x === undefined || x === null) return null;
  const n = v.toInt(x);
  if (n === null || n < 1) throw new HttpError(422, `${label} must be a positive whole number`);
  return n;
}

// The handlers of ".../generate-upload-url" and ".../confirm-upload":
//   scope(req)                         -> { agentId, userId? } (whose uploads these are)
//   checkPlace(req, propertyId, unitId)   throws when the caller may not name the place
//   defaultVisibility                     the visibility of a request that sends none (none: required)
function uploadHandlers(ctx, { scope, checkPlace, defaultVisibility = null }) {
  const { db } = ctx;
  const generateUploadUrl = async (req, res) => {
    const body = v.body(req);
    const own = scope(req);
    const fileName = v.requiredText(body, 'file_name', 'File name', { max: 255 });
    const fileType = v.requiredText(body, 'file_type', 'File type', { max: 150 }).toLowerCase();
    const fileSize = v.requiredInt(body, 'file_size', 'File size');
    const visibility = v.oneOf(body.visibility ?? defaultVisibility ?? undefined, VISIBILITIES, 'visibility');
    if (!storage.DOCUMENT_TYPES.has(fileType)) throw new HttpError(422, 'This file type is not allowed');
    if (fileSize < 1) throw new HttpError(422, 'The file is empty');
    if (fileSize > storage.MAX_DOCUMENT_BYTES) throw new HttpError(422, 'File must be less than 20MB');
    const propertyId = optionalId(body, 'property_id', 'Property');
    const unitId = optionalId(body, 'unit_id', 'Unit');
    if (propertyId !== null || unitId !== null) checkPlace(req, propertyId, unitId);
    const uploadId = crypto.randomUUID();
    const safeName = fileName.replace(/[^\w.-]+/g, '_').slice(-120) || 'file';
    const key = `maintenance/${own.agentId}/${uploadId}/${safeName}`;
    const expires = Date.now() + storage.UPLOAD_TTL_SECONDS * 1000;
    db.prepare(`INSERT INTO uploads (id, user_id, object_key, file_name, file_type, file_size, expires_at)
      VALUES (?, ?, ?, ?, ?, ?, ?)`).run(uploadId, req.user.id, key, fileName, fileType, fileSize, expires);
    db.prepare('INSERT INTO maintenance_uploads (upload_id, agent_id, visibility, property_id, unit_id) VALUES (?, ?, ?, ?, ?)')
      .run(uploadId, own.agentId, visibility, propertyId, unitId);
    return ok(res, {
      signed_url: storage.signedPutUrl(ctx, key, uploadId, expires),
      expires_in: storage.UPLOAD_TTL_SECONDS,
      data_to_send_to_confirm_upload: { upload_id: uploadId, s3_key: key },
    }, 'Upload URL generated');
  };
  const confirmUpload = async (req, res) => {
    const body = v.body(req);
    const where = scopeSql(scope(req));
    const uploadId = v.requiredText(body, 'upload_id', 'Upload id', { max: 64 });
    const key = v.requiredText(body, 's3_key', 'Storage key', { max: 300 });
    const u = db.prepare(`SELECT u.*, mu.visibility FROM uploads u JOIN maintenance_uploads mu ON mu.upload_id = u.id
      WHERE u.id = ? AND u.object_key = ? AND ${where.sql}`).get(uploadId, key, ...where.args);
    if (!u || !u.uploaded_at || u.confirmed_at) throw new HttpError(400, 'Upload not found or not finished');
    db.prepare('UPDATE uploads SET confirmed_at = ? WHERE id = ?').run(now(), uploadId);
    return ok(res, {
      document_payload: { upload_id: uploadId, s3_key: key, file_name: u.file_name, file_type: u.file_type,
        file_size: u.file_size, visibility: u.visibility },
    }, 'Upload confirmed');
  };
  return { generateUploadUrl, confirmUpload };
}

module.exports = { VISIBILITIES, RECORD_KEYS, visibleTo, record, takeDocuments, attachDocuments, uploadHandlers, optionalId };
