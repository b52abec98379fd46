'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { nairobiDay } = require('../lib/clock');
const accounts = require('../lib/accounts');
const { HttpError, ok, created, route } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { readPaging, sqlPage, keyed, Where, textParam, choiceParam, idParam } = require('../lib/paging');
const { sendExport, formatParam } = require('../lib/export');
const storage = require('../lib/storage');
const crypto = require('crypto');

// The agent's property catalogue. Rows answer numbers as JSON numbers and
// texts as strings (the client's records are strict), null when absent.
const TYPES = ['residential', 'commercial', 'mixed_use', 'land', 'other'];
const STATUSES = ['active', 'inactive'];

const UNITS_COUNT = '(SELECT COUNT(*) FROM units u WHERE u.property_id = p.id AND u.archived_at IS NULL)';
const IMAGES_COUNT = `(SELECT COUNT(*) FROM property_files f WHERE f.property_id = p.id AND f.unit_id IS NULL
  AND f.file_category = 'image' AND f.deleted_at IS NULL)`;
const FILES_COUNT = '(SELECT COUNT(*) FROM property_files f WHERE f.property_id = p.id AND f.deleted_at IS NULL)';
// An archived property reads as archived, whatever status it had before.
const LIST_COLUMNS = `p.id, p.property_code, p.name AS property_name, p.property_type,
  CASE WHEN p.archived_at IS NOT NULL THEN 'archived' ELSE p.status END AS status, p.landlord_id, p.city,
  p.county, CASE WHEN ${UNITS_COUNT} > 0 THEN ${UNITS_COUNT} ELSE p.units_total END AS total_units,
  ${IMAGES_COUNT} AS total_images, ${FILES_COUNT} AS total_files, p.profile_photo, p.created_at, p.updated_at`;
const UNIT_COLUMNS = `u.id, u.property_id, u.unit_code, u.unit_label, u.unit_type, u.status, u.bedrooms, u.bathrooms,
  u.floor_label, u.square_feet, u.rent_amount, u.deposit_amount, u.agent_commission_rate, u.availability_date,
  u.amenities, u.notes, u.created_at, u.updated_at`;

const OCCUPANT_NAME = `(SELECT TRIM(t.first_name || ' ' || COALESCE(t.last_name, '')) FROM leases ls
  JOIN tenants t ON t.id = ls.tenant_id WHERE ls.unit_id = u.id AND ls.status = 'active' ORDER BY ls.id DESC LIMIT 1)`;
const CREATOR_NAME = `(SELECT TRIM(COALESCE(us.first_name, '') || ' ' || COALESCE(us.last_name, '')) FROM users us
  WHERE us.id = u.created_by)`;
const UNIT_TYPES = ['apartment', 'office', 'shop', 'parking', 'warehouse', 'other'];
const UNIT_STATUSES = ['vacant', 'occupied', 'maintenance', 'reserved'];

function parseJsonText(text) {
  if (text === null || text === undefined) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function unitOf(row) {
  return { ...row, amenities: parseJsonText(row.amenities) };
}

function listFilters(req) {
  return new Where()
    .eq('p.agent_id', req.user.agent_id)
    .raw('p.archived_at IS NULL')
    .eq('p.status', choiceParam(req.query, 'status', STATUSES))
    .eq('p.property_type', choiceParam(req.query, 'property_type', TYPES))
    .eq('p.landlord_id', idParam(req.query, 'landlord_id'));
}

// A search keeps the user's text as typed, blanks included ("a+b&c=d" is text).
function searchText(query) {
  const s = query.search;
  if (s === undefined || s === null || s === '') return null;
  if (typeof s !== 'string') throw new HttpError(422, 'search must be text');
  if (s.length > 200) throw new HttpError(422, 'search must not exceed 200 characters');
  return s;
}

const SEARCHED = ['p.name', 'p.property_code', 'p.city', 'p.county'];

function ownProperty(db, req, { withArchived = false } = {}) {
  const id = v.pathId(req.params.id, 'Property ID');
  const p = db.prepare(`SELECT * FROM properties WHERE id = ? AND agent_id = ? ${withArchived ? '' : 'AND archived_at IS NULL'}`)
    .get(id, req.user.agent_id);
  if (!p) throw new HttpError(404, 'Property not found');
  return p;
}

function fullProperty(db, id) {
  const p = db.prepare(`SELECT p.*, l.landlord_code, l.company_name AS landlord_company_name,
      l.contact_name AS landlord_contact_name, l.email AS landlord_email, l.phone AS landlord_phone,
      COALESCE(l.company_name, l.contact_name) AS landlord_name, ${UNITS_COUNT} AS units_count,
      ${IMAGES_COUNT} AS images_count, ${FILES_COUNT} AS files_count
    FROM properties p LEFT JOIN landlords l ON l.id = p.landlord_id WHERE p.id = ?`).get(id);
  const units = db.prepare(`SELECT ${UNIT_COLUMNS}, ${OCCUPANT_NAME} AS occupant_name, ${CREATOR_NAME} AS creator_name
    FROM units u WHERE u.property_id = ? AND u.archived_at IS NULL ORDER BY u.unit_code`).all(id).map(unitOf);
  return {
    id: p.id, agent_id: p.agent_id, landlord_id: p.landlord_id, property_code: p.property_code, property_name: p.name,
    description: p.description, property_type: p.property_type, status: p.archived_at ? 'archived' : p.status, address_line1: p.address_line1,
    address_line2: p.address_line2, city: p.city, county: p.county, postal_code: p.postal_code, country: p.country,
    gps_latitude: p.gps_latitude, gps_longitude: p.gps_longitude,
    total_units: p.units_count > 0 ? p.units_count : p.units_total, total_images: p.images_count, total_files: p.files_count,
    amenities: parseJsonText(p.amenities), created_at: p.created_at, updated_at: p.updated_at, archived_at: p.archived_at,
    landlord_name: p.landlord_name, units_count: p.units_count, landlord_code: p.landlord_code,
    landlord_company_name: p.landlord_company_name, landlord_contact_name: p.landlord_contact_name,
    landlord_email: p.landlord_email, landlord_phone: p.landlord_phone, profile_photo: p.profile_photo, units,
  };
}

function optionalBlankNull(b, key, label, max) {
  const t = v.optionalText(b, key, label, { max: 100000 });
  if (t === null) return null;
  const out = t.trim();
  if (out.length > max) throw new HttpError(422, `${label} must not exceed ${max} characters`);
  return out === '' ? null : out;
}

function coordinate(b, key, label, bound) {
  const value = b[key];
  if (value === undefined || value === null) return null;
  if (typeof value !== 'number' || !Number.isFinite(value) || value < -bound || value > bound) {
    throw new HttpError(422, `${label} must be a number between -${bound} and ${bound}`);
  }
  return value;
}

// The create and edit forms' bodies, checked the same way.
function propertyBody(db, req) {
  const b = v.body(req);
  const out = {
    name: v.requiredText(b, 'property_name', 'Property name', { max: 190 }),
    property_code: optionalBlankNull(b, 'property_code', 'Property code', 64),
    description: optionalBlankNull(b, 'description', 'Description', 2000),
    property_type: v.oneOf(b.property_type, TYPES, 'property_type'),
    status: v.oneOf(b.status, STATUSES, 'status'),
    address_line1: optionalBlankNull(b, 'address_line1', 'Address line 1', 190),
    address_line2: optionalBlankNull(b, 'address_line2', 'Address line 2', 190),
    city: optionalBlankNull(b, 'city', 'City', 120),
    county: optionalBlankNull(b, 'county', 'County', 120),
    postal_code: optionalBlankNull(b, 'postal_code', 'Postal code', 20),
    country: optionalBlankNull(b, 'country', 'Country', 60),
    gps_latitude: coordinate(b, 'gps_latitude', 'GPS latitude', 90),
    gps_longitude: coordinate(b, 'gps_longitude', 'GPS longitude', 180),
    landlord_id: null,
  };
  if (b.landlord_id !== undefined && b.landlord_id !== null) {
    const id = v.toInt(b.landlord_id);
    const landlord = id === null ? null
      : db.prepare('SELECT id FROM landlords WHERE id = ? AND agent_id = ?').get(id, req.user.agent_id);
    if (!landlord) throw new HttpError(422, 'Landlord not found');
    out.landlord_id = landlord.id;
  }
  if (b.total_units !== undefined && b.total_units !== null) {
    const n = v.toInt(b.total_units);
    if (n === null || n < 0 || n > 10000) throw new HttpError(422, 'total_units must be a whole number from 0');
    out.total_units = n;
  }
  return out;
}

const nextCode = (db, agentId) => accounts.nextCode(db, { table: 'properties', column: 'property_code', prefix: 'PRP', agentId });

function codeTaken(db, agentId, code, exceptId) {
  return Boolean(db.prepare('SELECT 1 FROM properties WHERE agent_id = ? AND property_code = ? AND id IS NOT ?')
    .get(agentId, code, exceptId ?? null));
}

const EXPORT_COLUMNS = [
  { key: 'property_code', header: 'Property Code' }, { key: 'property_name', header: 'Property Name' },
  { key: 'landlord_name', header: 'Landlord' }, { key: 'county', header: 'County' }, { key: 'city', header: 'City' },
  { key: 'property_status', header: 'Property Status' }, { key: 'unit_code', header: 'Unit Code' },
  { key: 'unit_label', header: 'Unit' }, { key: 'unit_type', header: 'Unit Type' }, { key: 'status', header: 'Unit Status' },
  { key: 'bedrooms', header: 'Bedrooms', align: 'right' }, { key: 'rent_amount', header: 'Rent (KES)', align: 'right' },
  { key: 'deposit_amount', header: 'Deposit (KES)', align: 'right' },
];


// ---- units ----

function boundedInt(b, key, label, max) {
  const value = b[key];
  if (value === undefined || value === null) return null;
  if (typeof value !== 'number' || !Number.isInteger(value) || value < 0 || value > max) {
    throw new HttpError(422, `${label} must be a whole number between 0 and ${max}`);
  }
  return value;
}

function boundedAmount(b, key, label, { required = false, max = 999999999999.99 } = {}) {
  const value = b[key];
  if (value === undefined || value === null) {
    if (required) throw new HttpError(422, `${label} is required`);
    return null;
  }
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0 || value > max) {
    throw new HttpError(422, `${label} must be a number between 0 and ${max}`);
  }
  return value;
}

// The unit forms' bodies: every key present, checked as the forms check them.
function unitBody(req, { withCommission }) {
  const b = v.body(req);
  const out = {
    unit_label: v.requiredText(b, 'unit_label', 'Unit label', { max: 120 }),
    unit_code: optionalBlankNull(b, 'unit_code', 'Unit code', 64),
    unit_type: v.oneOf(b.unit_type, UNIT_TYPES, 'unit_type'),
    status: v.oneOf(b.status, UNIT_STATUSES, 'status'),
    bedrooms: boundedInt(b, 'bedrooms', 'Bedrooms', 255),
    bathrooms: boundedInt(b, 'bathrooms', 'Bathrooms', 255),
    floor_label: optionalBlankNull(b, 'floor_label', 'Floor label', 50),
    square_feet: boundedInt(b, 'square_feet', 'Square feet', 4294967295),
    rent_amount: boundedAmount(b, 'rent_amount', 'Rent amount', { required: true }),
    deposit_amount: boundedAmount(b, 'deposit_amount', 'Deposit amount'),
    notes: optionalBlankNull(b, 'notes', 'Notes', 2000),
  };
  if (withCommission) out.agent_commission_rate = boundedAmount(b, 'agent_commission_rate', 'Agent commission rate', { max: 100 });
  return out;
}

// The property's unit count follows its live units.
function recountUnits(db, propertyId) {
  db.prepare(`UPDATE properties SET units_total = (SELECT COUNT(*) FROM units WHERE property_id = ? AND archived_at IS NULL)
    WHERE id = ?`).run(propertyId, propertyId);
}

function ownUnit(db, p, req) {
  const unitId = v.pathId(req.params.unitId, 'Unit ID');
  const unit = db.prepare('SELECT * FROM units WHERE id = ? AND property_id = ? AND archived_at IS NULL').get(unitId, p.id);
  if (!unit) throw new HttpError(404, 'Unit not found');
  return unit;
}

function unitRow(db, id) {
  return unitOf(db.prepare(`SELECT ${UNIT_COLUMNS}, ${OCCUPANT_NAME} AS occupant_name, ${CREATOR_NAME} AS creator_name
    FROM units u WHERE u.id = ?`).get(id));
}

function monthsBetween(from, to) {
  const a = new Date(`${from.slice(0, 10)}T00:00:00Z`);
  const b = new Date(`${to.slice(0, 10)}T00:00:00Z`);
  if (Number.isNaN(a.getTime()) || Number.isNaN(b.getTime()) || b < a) return 0;
  return (b.getUTCFullYear() - a.getUTCFullYear()) * 12 + (b.getUTCMonth() - a.getUTCMonth()) + 1;
}

// One unit with its occupant, past tenancies, revenue and maintenance.
function unitDetails(db, p, unit) {
  const base = unitRow(db, unit.id);
  const leases = db.prepare(`SELECT ls.*, TRIM(t.first_name || ' ' || COALESCE(t.last_name, '')) AS tenant_name,
      t.email AS tenant_email, t.phone AS tenant_phone
    FROM leases ls JOIN tenants t ON t.id = ls.tenant_id WHERE ls.unit_id = ? ORDER BY ls.lease_start_date DESC`).all(unit.id);
  const active = leases.find((l) => l.status === 'active');
  const today = nairobiDay();
  const revenue = leases.reduce((sum, l) => sum + (l.rent_amount || 0) * monthsBetween(l.lease_start_date, l.lease_end_date && l.lease_end_date < today ? l.lease_end_date : today), 0);
  const maintenance = db.prepare(`SELECT id, title, priority, status, requested_at, actual_cost FROM maintenance_requests
    WHERE unit_id = ? ORDER BY requested_at DESC`).all(unit.id);
  return {
    ...base,
    property_name: p.name,
    property_code: p.property_code,
    current_occupant: active ? {
      tenant_id: active.tenant_id, tenant_name: active.tenant_name, tenant_email: active.tenant_email,
      tenant_phone: active.tenant_phone, lease_start_date: active.lease_start_date, lease_code: active.lease_code,
    } : null,
    tenancy_history: leases.filter((l) => l.status !== 'active').map((l) => ({
      tenant_id: l.tenant_id, tenant_name: l.tenant_name, lease_code: l.lease_code, lease_start_date: l.lease_start_date,
      lease_end_date: l.lease_end_date, lease_status: l.status,
    })),
    revenue_summary: { total_revenue: revenue },
    maintenance_history: maintenance,
    total_maintenance_cost: maintenance.reduce((sum, m) => sum + (m.actual_cost || 0), 0),
  };
}

// ---- files ----

// Unit rule: "null" asks for the property's own files, a number for that
// unit's, no key for every file of the property.
function fileUnitFilter(query) {
  const raw = query.unit_id;
  if (raw === undefined) return { sql: '', args: [] };
  if (raw === 'null') return { sql: 'AND f.unit_id IS NULL', args: [] };
  const id = v.toInt(raw);
  if (id === null || id < 1) throw new HttpError(422, 'unit_id must be a positive whole number or null');
  return { sql: 'AND f.unit_id = ?', args: [id] };
}

function fileOf(ctx, row) {
  return {
    id: row.id, agent_id: row.agent_id, property_id: row.property_id, property_name: row.property_name,
    unit_id: row.unit_id, unit_label: row.unit_label, file_name: row.file_name, original_file_name: row.original_file_name,
    file_type: row.file_type, file_size: row.file_size, file_category: row.file_category, storage_key: row.storage_key,
    description: row.description, is_public: Boolean(row.is_public), is_profile_photo: Boolean(row.is_profile_photo),
    uploaded_by: row.uploaded_by, uploaded_by_name: row.uploaded_by_name, created_at: row.created_at,
    updated_at: row.updated_at, view_url: storage.signedViewUrl(ctx, row.storage_key),
  };
}

// The file row with the names the list answers carry.
function fileRow(db, id) {
  return db.prepare(`SELECT f.*, p.name AS property_name, u.unit_label,
      TRIM(COALESCE(us.first_name, '') || ' ' || COALESCE(us.last_name, '')) AS uploaded_by_name
    FROM property_files f JOIN properties p ON p.id = f.property_id LEFT JOIN units u ON u.id = f.unit_id
    LEFT JOIN users us ON us.id = f.uploaded_by WHERE f.id = ?`).get(id);
}

function optionalFlag(body, key) {
  const value = body[key];
  if (value === undefined) return null;
  if (typeof value !== 'boolean') throw new HttpError(422, `${key} must be true or false`);
  return value;
}

// One profile photo per level: the property's own files, or one unit's.
function clearProfilePhoto(db, file, now) {
  db.prepare(`UPDATE property_files SET is_profile_photo = 0, updated_at = ?
    WHERE property_id = ? AND unit_id IS ? AND is_profile_photo = 1 AND deleted_at IS NULL AND id != ?`)
    .run(now, file.property_id, file.unit_id, file.id);
}

// Upload, confirm, delete, flags and download of a property's files (before the /:id routes).
function propertyFileRoutes(r, ctx) {
  const { db } = ctx;
  const ownFile = (req) => {
    const id = v.pathId(req.params.fileId, 'File ID');
    const f = db.prepare('SELECT * FROM property_files WHERE id = ? AND agent_id = ? AND deleted_at IS NULL').get(id, req.user.agent_id);
    if (!f) throw new HttpError(404, 'File not found');
    return f;
  };

  r.post('/files/generate-upload-url', route(async (req, res) => {
    const body = v.body(req);
    const propertyId = v.requiredInt(body, 'property_id', 'Property');
    const fileName = v.requiredText(body, 'file_name', 'File name', { max: 255 });
    const fileType = v.requiredText(body, 'file_type', 'File type', { max: 150 }).toLowerCase();
    const fileSize = v.requiredInt(body, 'file_size', 'File size');
    const isPublic = optionalFlag(body, 'is_public') ?? false;
    const isProfilePhoto = optionalFlag(body, 'is_profile_photo') ?? false;
    const description = v.optionalText(body, 'description', 'Description', { max: 1000 });
    const p = db.prepare('SELECT * FROM properties WHERE id = ? AND agent_id = ? AND archived_at IS NULL')
      .get(propertyId, req.user.agent_id);
    if (!p) throw new HttpError(404, 'Property not found');
    let unitId = null;
    if (body.unit_id !== undefined && body.unit_id !== null) {
      unitId = v.requiredInt(body, 'unit_id', 'Unit');
      const unit = db.prepare('SELECT id FROM units WHERE id = ? AND property_id = ? AND archived_at IS NULL').get(unitId, p.id);
      if (!unit) throw new HttpError(422, 'Unit does not belong to this property');
    }
    if (fileSize < 1) throw new HttpError(422, 'The file is empty');
    if (fileSize > storage.MAX_PROPERTY_FILE_BYTES) throw new HttpError(422, 'File must not exceed 25 MB');
    if (isProfilePhoto && !fileType.startsWith('image/')) throw new HttpError(422, 'Only an image can be the profile photo');
    const uploadId = crypto.randomUUID();
    const safeName = fileName.replace(/[^\w.-]+/g, '_').slice(-120) || 'file';
    const key = `property-files/${p.id}/${unitId || 'property'}/${uploadId}/${safeName}`;
    const expires = Date.now() + storage.UPLOAD_TTL_SECONDS * 1000;
    db.prepare(`INSERT INTO uploads (id, user_id, object_key, file_name, file_type, file_size, expires_at)
      VALUES (?, ?, ?, ?, ?, ?, ?)`).run(uploadId, req.user.id, key, fileName, fileType, fileSize, expires);
    db.prepare(`INSERT INTO property_file_uploads (upload_id, agent_id, property_id, unit_id, is_public, is_profile_photo, description)
      VALUES (?, ?, ?, ?, ?, ?, ?)`).run(uploadId, req.user.agent_id, p.id, unitId, isPublic ? 1 : 0, isProfilePhoto ? 1 : 0, description);
    return ok(res, {
      signed_url: storage.signedPutUrl(ctx, key, uploadId, expires),
      expires_in: storage.UPLOAD_TTL_SECONDS,
      data_to_send_to_confirm_upload: { upload_id: uploadId, s3_key: key },
    }, 'Upload URL generated');
  }));

  // The confirmation names the storage key only; the pending upload holds the rest.
  r.post('/files/confirm-upload', route(async (req, res) => {
    const body = v.body(req);
    const key = v.requiredText(body, 's3_key', 'Storage key', { max: 400 });
    const u = db.prepare(`SELECT u.*, pu.property_id, pu.unit_id, pu.is_public, pu.is_profile_photo, pu.description, pu.used_at
      FROM uploads u JOIN property_file_uploads pu ON pu.upload_id = u.id
      WHERE u.object_key = ? AND pu.agent_id = ? AND u.user_id = ?`).get(key, req.user.agent_id, req.user.id);
    if (!u || u.used_at) throw new HttpError(404, 'Upload not found');
    if (!u.uploaded_at) throw new HttpError(400, 'The file has not been uploaded yet');
    const now = new Date().toISOString();
    const id = db.transaction(() => {
      db.prepare('UPDATE uploads SET confirmed_at = ? WHERE id = ?').run(now, u.id);
      db.prepare('UPDATE property_file_uploads SET used_at = ? WHERE upload_id = ?').run(now, u.id);
      const info = db.prepare(`INSERT INTO property_files (agent_id, property_id, unit_id, file_name, original_file_name, file_type,
          file_size, file_category, storage_key, description, is_public, is_profile_photo, uploaded_by, created_at, updated_at)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(req.user.agent_id, u.property_id, u.unit_id, u.file_name,
        u.file_name, u.file_type, u.file_size, storage.fileCategoryOf(u.file_type), key, u.description, u.is_public,
        u.is_profile_photo, req.user.id, now, now);
      const fileId = Number(info.lastInsertRowid);
      if (u.is_profile_photo) clearProfilePhoto(db, { id: fileId, property_id: u.property_id, unit_id: u.unit_id }, now);
      return fileId;
    })();
    return ok(res, fileOf(ctx, fileRow(db, id)), 'File uploaded');
  }));

  r.delete('/files/delete-file/:fileId', route(async (req, res) => {
    const f = ownFile(req);
    db.prepare('UPDATE property_files SET deleted_at = ?, updated_at = ? WHERE id = ?').run(new Date().toISOString(), new Date().toISOString(), f.id);
    storage.deleteObject(ctx, f.storage_key);
    return ok(res, { id: f.id }, 'File deleted');
  }));

  r.put('/files/toggle/:fileId', route(async (req, res) => {
    const f = ownFile(req);
    const body = v.body(req);
    const isPublic = optionalFlag(body, 'is_public');
    const isProfilePhoto = optionalFlag(body, 'is_profile_photo');
    if (isProfilePhoto === true && f.file_category !== 'image') throw new HttpError(422, 'Only an image can be the profile photo');
    const now = new Date().toISOString();
    db.transaction(() => {
      if (isPublic !== null) db.prepare('UPDATE property_files SET is_public = ?, updated_at = ? WHERE id = ?').run(isPublic ? 1 : 0, now, f.id);
      if (isProfilePhoto !== null) {
        db.prepare('UPDATE property_files SET is_profile_photo = ?, updated_at = ? WHERE id = ?').run(isProfilePhoto ? 1 : 0, now, f.id);
        if (isProfilePhoto) clearProfilePhoto(db, f, now);
      }
    })();
    return ok(res, fileOf(ctx, fileRow(db, f.id)), 'File updated');
  }));

  r.get('/files/download-file/:fileId', route(async (req, res) => {
    const f = ownFile(req);
    const raw = req.query.expires_in;
    const ttl = raw === undefined ? 3600 : v.toInt(raw);
    if (ttl === null || ttl < 60 || ttl > 86400) throw new HttpError(422, 'expires_in must be between 60 and 86400 seconds');
    return ok(res, { download_url: storage.signedDownloadUrl(ctx, f.storage_key, ttl), expires_in: ttl }, 'Download link ready');
  }));
}

function propertiesRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const { db } = ctx;

  r.get('/', route(async (req, res) => {
    const where = listFilters(req).search(SEARCHED, searchText(req.query));
    if (v.queryFlag(req.query.dropdown)) {
      const result = sqlPage(db, {
        select: 'p.id, p.name AS property_name, p.property_code, p.name AS name', from: 'properties p', where,
        orderBy: 'p.name COLLATE NOCASE',
      }, 'all');
      return ok(res, { data: result.rows }, 'Properties loaded');
    }
    const paging = readPaging(req.query, { defaultLimit: 10 });
    const result = sqlPage(db, { select: LIST_COLUMNS, from: 'properties p', where, orderBy: 'p.id' }, paging);
    return ok(res, keyed('properties', result), 'Properties loaded');
  }));

  r.get('/export', route(async (req, res) => {
    const format = formatParam(req.query);
    const where = listFilters(req).raw('u.archived_at IS NULL');
    const rows = db.prepare(`SELECT p.property_code, p.name AS property_name, COALESCE(l.company_name, l.contact_name) AS landlord_name,
        p.county, p.city, p.status AS property_status, u.unit_code, u.unit_label, u.unit_type, u.status, u.bedrooms,
        u.rent_amount, u.deposit_amount
      FROM units u JOIN properties p ON p.id = u.property_id LEFT JOIN landlords l ON l.id = p.landlord_id
      ${where.sql()} ORDER BY p.id, u.unit_code`).all(...where.args);
    const day = nairobiDay();
    return sendExport(res, format, { baseName: `property-units-${day}`, title: 'Property Units', columns: EXPORT_COLUMNS, rows, sheet: 'Units' });
  }));

  r.get('/unoccupied', route(async (req, res) => {
    const rows = db.prepare(`SELECT p.id, p.name AS property_name, p.property_code, p.name AS name,
        (SELECT COUNT(*) FROM units u WHERE u.property_id = p.id AND u.archived_at IS NULL AND u.status = 'vacant') AS vacant_units
      FROM properties p WHERE p.agent_id = ? AND p.archived_at IS NULL
        AND EXISTS (SELECT 1 FROM units u WHERE u.property_id = p.id AND u.archived_at IS NULL AND u.status = 'vacant')
      ORDER BY p.name COLLATE NOCASE`).all(req.user.agent_id);
    return ok(res, { data: rows }, 'Properties loaded');
  }));


  // Before the /:id routes.
  r.get('/files/get-property-files', route(async (req, res) => {
    const propertyId = v.requiredInt(req.query, 'property_id', 'property_id');
    const p = db.prepare('SELECT * FROM properties WHERE id = ? AND agent_id = ? AND archived_at IS NULL')
      .get(propertyId, req.user.agent_id);
    if (!p) throw new HttpError(404, 'Property not found');
    const unit = fileUnitFilter(req.query);
    const category = v.optionalText(req.query, 'file_category', 'file_category', { max: 32 });
    const rows = db.prepare(`SELECT f.*, p.name AS property_name, u.unit_label,
        TRIM(COALESCE(us.first_name, '') || ' ' || COALESCE(us.last_name, '')) AS uploaded_by_name
      FROM property_files f JOIN properties p ON p.id = f.property_id LEFT JOIN units u ON u.id = f.unit_id
      LEFT JOIN users us ON us.id = f.uploaded_by
      WHERE f.property_id = ? AND f.deleted_at IS NULL ${unit.sql} ${category ? 'AND f.file_category = ?' : ''}
      ORDER BY f.id`).all(p.id, ...unit.args, ...(category ? [category] : []));
    const files = rows.map((row) => fileOf(ctx, row));
    return res.status(200).json({ success: true, message: 'Files loaded', count: files.length, data: files });
  }));
  propertyFileRoutes(r, ctx);

  r.get('/:id', route(async (req, res) => {
    const p = ownProperty(db, req);
    return ok(res, fullProperty(db, p.id), 'Property loaded');
  }));

  // The pick-list of one property's units (id, name, unit_label).
  r.get('/:id/units', route(async (req, res) => {
    const p = ownProperty(db, req);
    const rows = db.prepare(`SELECT u.id, u.unit_label AS name, u.unit_label, u.unit_code, u.status FROM units u
      WHERE u.property_id = ? AND u.archived_at IS NULL ORDER BY u.unit_code`).all(p.id);
    return ok(res, { data: rows }, 'Units loaded');
  }));

  r.get('/:id/unoccupied-units', route(async (req, res) => {
    const p = ownProperty(db, req);
    const rows = db.prepare(`SELECT ${UNIT_COLUMNS} FROM units u WHERE u.property_id = ? AND u.archived_at IS NULL
      AND u.status = 'vacant' ORDER BY u.unit_code`).all(p.id).map(unitOf);
    return ok(res, { data: rows }, 'Units loaded');
  }));

  r.get('/:id/units/:unitId', route(async (req, res) => {
    const p = ownProperty(db, req);
    const unit = ownUnit(db, p, req);
    return ok(res, unitDetails(db, p, unit), 'Unit loaded');
  }));

  r.post('/:id/units', route(async (req, res) => {
    const p = ownProperty(db, req);
    const body = unitBody(req, { withCommission: true });
    if (body.status !== 'vacant') {
      throw new HttpError(422, 'All new units must initially be set to Vacant. You can update the status later once the unit is ready for occupancy.');
    }
    const now = new Date().toISOString();
    const id = db.transaction(() => {
      const n = db.prepare('SELECT COUNT(*) AS n FROM units WHERE property_id = ?').get(p.id).n + 1;
      const info = db.prepare(`INSERT INTO units (agent_id, property_id, unit_code, unit_label, unit_type, status, bedrooms,
          bathrooms, floor_label, square_feet, rent_amount, deposit_amount, agent_commission_rate, notes, created_by,
          created_at, updated_at)
        VALUES (@agent_id, @property_id, @unit_code, @unit_label, @unit_type, @status, @bedrooms, @bathrooms, @floor_label,
          @square_feet, @rent_amount, @deposit_amount, @agent_commission_rate, @notes, @created_by, @now, @now)`)
        .run({ ...body, unit_code: body.unit_code || `U-${p.id}-${String(n).padStart(3, '0')}`, agent_id: p.agent_id,
          property_id: p.id, created_by: req.user.id, now });
      recountUnits(db, p.id);
      return Number(info.lastInsertRowid);
    })();
    return created(res, unitRow(db, id), 'Unit created successfully');
  }));

  r.put('/:id/units/:unitId', route(async (req, res) => {
    const p = ownProperty(db, req);
    const unit = ownUnit(db, p, req);
    const body = unitBody(req, { withCommission: false });
    if (unit.status === 'occupied' && body.status !== 'occupied') {
      throw new HttpError(422, 'This unit is currently occupied. Please relocate or vacate the existing tenant before changing its status.');
    }
    if (unit.status !== 'occupied' && body.status === 'occupied') {
      throw new HttpError(422, 'Units cannot be manually set to Occupied. Please go to the Tenant module to allocate a tenant to this unit.');
    }
    db.transaction(() => {
      db.prepare(`UPDATE units SET unit_label = @unit_label, unit_code = COALESCE(@unit_code, unit_code), unit_type = @unit_type,
          status = @status, bedrooms = @bedrooms, bathrooms = @bathrooms, floor_label = @floor_label, square_feet = @square_feet,
          rent_amount = @rent_amount, deposit_amount = @deposit_amount, notes = @notes, updated_at = @now WHERE id = @id`)
        .run({ ...body, id: unit.id, now: new Date().toISOString() });
      recountUnits(db, p.id);
    })();
    return ok(res, unitRow(db, unit.id), 'Unit updated successfully');
  }));

  r.delete('/:id/units/:unitId', route(async (req, res) => {
    const p = ownProperty(db, req);
    const unit = ownUnit(db, p, req);
    if (unit.status === 'occupied') throw new HttpError(409, 'Unit is occupied: relocate or vacate its tenant first');
    const now = new Date().toISOString();
    db.transaction(() => {
      db.prepare('UPDATE units SET archived_at = ?, updated_at = ? WHERE id = ?').run(now, now, unit.id);
      recountUnits(db, p.id);
    })();
    return ok(res, null, 'Unit archived successfully');
  }));

  r.post('/', route(async (req, res) => {
    const agentId = req.user.agent_id;
    const body = propertyBody(db, req);
    const code = body.property_code || nextCode(db, agentId);
    if (codeTaken(db, agentId, code)) throw new HttpError(422, 'Property code is already in use');
    const now = new Date().toISOString();
    const info = db.prepare(`INSERT INTO properties (agent_id, landlord_id, name, town, units_total, units_occupied,
        rent_per_unit, property_code, description, property_type, status, address_line1, address_line2, city, county,
        postal_code, country, gps_latitude, gps_longitude, created_at, updated_at)
      VALUES (@agent_id, @landlord_id, @name, @city, @total_units, 0, 0, @code, @description, @property_type, @status,
        @address_line1, @address_line2, @city, @county, @postal_code, @country, @gps_latitude, @gps_longitude, @now, @now)`)
      .run({ total_units: 0, ...body, agent_id: agentId, code, now });
    return created(res, fullProperty(db, Number(info.lastInsertRowid)), 'Property created successfully');
  }));

  r.put('/:id', route(async (req, res) => {
    const p = ownProperty(db, req);
    const body = propertyBody(db, req);
    const code = body.property_code || p.property_code || nextCode(db, p.agent_id);
    if (codeTaken(db, p.agent_id, code, p.id)) throw new HttpError(422, 'Property code is already in use');
    db.prepare(`UPDATE properties SET landlord_id = @landlord_id, name = @name, town = COALESCE(@city, town),
        property_code = @code, description = @description, property_type = @property_type, status = @status,
        address_line1 = @address_line1, address_line2 = @address_line2, city = @city, county = @county,
        postal_code = @postal_code, country = @country, gps_latitude = @gps_latitude, gps_longitude = @gps_longitude,
        units_total = COALESCE(@total_units, units_total), updated_at = @now WHERE id = @id`)
      .run({ total_units: null, ...body, code, id: p.id, now: new Date().toISOString() });
    return ok(res, fullProperty(db, p.id), 'Property updated successfully');
  }));

  r.delete('/:id', route(async (req, res) => {
    const p = ownProperty(db, req);
    const now = new Date().toISOString();
    db.transaction(() => {
      db.prepare('UPDATE units SET archived_at = ?, updated_at = ? WHERE property_id = ? AND archived_at IS NULL').run(now, now, p.id);
      db.prepare('UPDATE properties SET archived_at = ?, updated_at = ? WHERE id = ?').run(now, now, p.id);
    })();
    return ok(res, null, 'Property archived successfully');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/properties', propertiesRouter));

// The record, row and file shapes the landlord and tenant portals answer with too.
Object.assign(module.exports, { fullProperty, fileOf, fileUnitFilter, LIST_COLUMNS });
