'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const express = require('express');
const { HttpError, ok, created, route, fail } = require('../lib/http');
const { FailureLimiter } = require('../lib/limiter');
const { sixDigitCode, hmac, safeEqual } = require('../lib/secrets');
const storage = require('../lib/storage');

// The public listings: the vacant units of the demo agency, their filters, a
// light lookup for the vacancy-alert form, vacancy alerts and unsubscribing
// with a one-time code. No account is needed and the Authorization header is
// never read, so a stale token in a signed-in client never answers 401.

const COUNTIES = ['Mombasa', 'Kwale', 'Kilifi', 'Tana River', 'Lamu', 'Taita-Taveta', 'Garissa', 'Wajir', 'Mandera',
  'Marsabit', 'Isiolo', 'Meru', 'Tharaka-Nithi', 'Embu', 'Kitui', 'Machakos', 'Makueni', 'Nyandarua', 'Nyeri', 'Kirinyaga',
  "Murang'a", 'Kiambu', 'Turkana', 'West Pokot', 'Samburu', 'Trans Nzoia', 'Uasin Gishu', 'Elgeyo-Marakwet', 'Nandi',
  'Baringo', 'Laikipia', 'Nakuru', 'Narok', 'Kajiado', 'Kericho', 'Bomet', 'Kakamega', 'Vihiga', 'Bungoma', 'Busia',
  'Siaya', 'Kisumu', 'Homa Bay', 'Migori', 'Kisii', 'Nyamira', 'Nairobi'];
const SORTS = [
  { value: 'rent_asc', label: 'Rent: Low to High' },
  { value: 'rent_desc', label: 'Rent: High to Low' },
  { value: 'newest', label: 'Newest' },
  { value: 'vacancies_desc', label: 'Most Vacant Units' },
];
const ALERT_UNIT_TYPES = ['apartment', 'house', 'shop', 'office'];
const CHANNELS = ['email', 'sms', 'both'];
const BOUNDS = ['min_rent', 'max_rent', 'min_deposit', 'max_deposit', 'min_bedrooms', 'max_bedrooms', 'min_bathrooms', 'max_bathrooms'];
const CODE_TTL_SECONDS = 180;
const MAX_CODE_ATTEMPTS = 5;
const FILE_URL_TTL_SECONDS = 3600;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

// "07..", "01..", "+254.." and "254.." mobile numbers in the 254 form; null for anything else.
function kenyanMobile(text) {
  const digits = String(text).replace(/[\s-]/g, '');
  let n = null;
  if (/^0[17]\d{8}$/.test(digits)) n = `254${digits.slice(1)}`;
  else if (/^\+254[17]\d{8}$/.test(digits)) n = digits.slice(1);
  else if (/^254[17]\d{8}$/.test(digits)) n = digits;
  return n;
}

function mask(contact, channel) {
  if (channel === 'sms') return `${contact.slice(0, 4)}*****${contact.slice(-3)}`;
  const [name, domain] = contact.split('@');
  return `${name.slice(0, 1)}${'*'.repeat(Math.max(1, name.length - 1))}@${domain}`;
}

const text = (q, key) => (typeof q[key] === 'string' ? q[key].trim() : '');

function listingsRouter(ctx) {
  const r = express.Router();
  const db = ctx.db;
  const resendLimiter = new FailureLimiter({ max: 3, windowMs: 15 * 60_000 });
  const agency = () => db.prepare('SELECT id, name, trading_name FROM agencies ORDER BY id LIMIT 1').get();

  const publicFiles = (propertyId, now) => db.prepare(`SELECT id, unit_id, storage_key, file_type, file_category,
      original_file_name, file_name, is_profile_photo FROM property_files
      WHERE property_id = ? AND is_public = 1 AND deleted_at IS NULL ORDER BY id`).all(propertyId)
    .map((f) => ({
      id: f.id, unit_id: f.unit_id, url: storage.signedViewUrl(ctx, f.storage_key, now, FILE_URL_TTL_SECONDS),
      file_type: f.file_type, file_category: f.file_category, original_file_name: f.original_file_name,
      file_name: f.file_name, is_profile_photo: f.is_profile_photo === 1,
    }));
  const photoOf = (files) => {
    const f = files.find((x) => x.is_profile_photo && String(x.file_type).startsWith('image/'));
    return f ? f.url : null;
  };

  // Every listing matching the filters, or a 422 naming the first bad value.
  function listings(q) {
    const sortBy = text(q, 'sort_by') || 'rent_asc';
    if (!SORTS.some((s) => s.value === sortBy)) throw new HttpError(422, `sort_by must be one of ${SORTS.map((s) => s.value).join(', ')}`);
    const bounds = {};
    for (const key of BOUNDS) {
      const raw = text(q, key);
      if (raw === '') continue;
      const n = Number(raw);
      if (!/^-?\d+(\.\d+)?$/.test(raw) || !Number.isFinite(n)) throw new HttpError(422, `${key} must be a number`);
      bounds[key] = n;
    }
    const a = agency();
    if (!a) return [];
    const where = ["p.agent_id = ?", "p.status = 'active'", 'p.archived_at IS NULL'];
    const args = [a.id];
    const city = text(q, 'city');
    const county = text(q, 'county');
    const propertyType = text(q, 'property_type');
    if (city) { where.push('lower(p.city) = lower(?)'); args.push(city); }
    if (county) { where.push('lower(p.county) = lower(?)'); args.push(county); }
    if (propertyType) { where.push('p.property_type = ?'); args.push(propertyType); }
    const unitWhere = ["u.status = 'vacant'", 'u.archived_at IS NULL'];
    const unitArgs = [];
    const unitType = text(q, 'unit_type');
    if (unitType) { unitWhere.push('u.unit_type = ?'); unitArgs.push(unitType); }
    const bound = (key, column, op) => {
      if (bounds[key] === undefined) return;
      unitWhere.push(`${column} IS NOT NULL AND ${column} ${op} ?`);
      unitArgs.push(bounds[key]);
    };
    bound('min_rent', 'u.rent_amount', '>='); bound('max_rent', 'u.rent_amount', '<=');
    bound('min_deposit', 'u.deposit_amount', '>='); bound('max_deposit', 'u.deposit_amount', '<=');
    bound('min_bedrooms', 'u.bedrooms', '>='); bound('max_bedrooms', 'u.bedrooms', '<=');
    bound('min_bathrooms', 'u.bathrooms', '>='); bound('max_bathrooms', 'u.bathrooms', '<=');
    const units = db.prepare(`SELECT u.* FROM units u WHERE u.property_id = ? AND ${unitWhere.join(' AND ')} ORDER BY u.rent_amount, u.id`);
    const now = Date.now();
    const out = [];
    for (const p of db.prepare(`SELECT p.* FROM properties p WHERE ${where.join(' AND ')} ORDER BY p.id`).all(...args)) {
      const vacant = units.all(p.id, ...unitArgs);
      if (!vacant.length) continue;
      const files = publicFiles(p.id, now);
      const rents = vacant.map((u) => u.rent_amount).filter((x) => x !== null);
      const deposits = vacant.map((u) => u.deposit_amount).filter((x) => x !== null);
      const unitRows = vacant.map((u) => {
        const own = files.filter((f) => f.unit_id === u.id);
        return {
          id: u.id, code: u.unit_code, label: u.unit_label, type: u.unit_type, bedrooms: u.bedrooms, bathrooms: u.bathrooms,
          status: u.status, description: u.notes || null, rent_amount: u.rent_amount, deposit: u.deposit_amount,
          profile_photo: photoOf(own), public_files: own,
        };
      });
      out.push({
        id: p.id,
        created_at: p.created_at,
        property: {
          id: p.id, name: p.name, type: p.property_type, description: p.description || null,
          profile_photo: photoOf(files.filter((f) => f.unit_id === null)),
          address: { line1: p.address_line1 || null, city: p.city || null, county: p.county || null },
          public_files: files,
        },
        availability: { vacant_units: unitRows.length, units: unitRows },
        pricing: { starting_rent: rents.length ? Math.min(...rents) : null, deposit: deposits.length ? Math.min(...deposits) : null },
        agent: { name: a.trading_name || a.name },
      });
    }
    const rent = (l) => (l.pricing.starting_rent === null ? Infinity : l.pricing.starting_rent);
    const order = {
      rent_asc: (x, y) => rent(x) - rent(y) || x.id - y.id,
      rent_desc: (x, y) => rent(y) - rent(x) || x.id - y.id,
      newest: (x, y) => String(y.created_at || '').localeCompare(String(x.created_at || '')) || y.id - x.id,
      vacancies_desc: (x, y) => y.availability.vacant_units - x.availability.vacant_units || x.id - y.id,
    }[sortBy];
    return out.sort(order).map(({ created_at: _, ...l }) => l);
  }

  r.get('/', route(async (req, res) => ok(res, { data: listings(req.query) }, 'Available listings')));

  r.get('/filter-options', route(async (_req, res) => {
    const all = listings({});
    const distinct = (values) => [...new Set(values.filter((x) => typeof x === 'string' && x))].sort();
    return ok(res, {
      sort_options: SORTS,
      property_types: distinct(all.map((l) => l.property.type)),
      unit_types: distinct(all.flatMap((l) => l.availability.units.map((u) => u.type))),
    }, 'Filter options');
  }));

  r.get('/properties-lookup', route(async (_req, res) => {
    const all = listings({});
    return ok(res, {
      properties: all.map((l) => ({ id: l.property.id, name: l.property.name, county: l.property.address.county, city: l.property.address.city })),
      units: all.flatMap((l) => l.availability.units.map((u) => ({ id: u.id, label: u.label, property_id: l.property.id }))),
    }, 'Properties lookup');
  }));

  r.post('/vacancy-subscriptions', route(async (req, res) => {
    const b = req.body && typeof req.body === 'object' && !Array.isArray(req.body) ? req.body : {};
    const channel = b.notificationChannel;
    if (!CHANNELS.includes(channel)) throw new HttpError(422, 'notificationChannel must be one of email, sms, both');
    let email = null;
    let phone = null;
    if (channel !== 'sms') {
      email = typeof b.email === 'string' ? b.email.trim() : '';
      if (!email) throw new HttpError(422, 'Email is required');
      if (!EMAIL.test(email) || email.length > 254) throw new HttpError(422, 'Invalid email address');
    }
    if (channel !== 'email') {
      const raw = typeof b.phone === 'string' ? b.phone.trim() : '';
      if (!raw) throw new HttpError(422, 'Phone number is required');
      phone = kenyanMobile(raw);
      if (!phone) throw new HttpError(422, 'Phone number must be a Kenyan mobile number (07..., 01... or 254...)');
    }
    const unitType = b.unitType === undefined || b.unitType === null ? null : b.unitType;
    if (unitType !== null && !ALERT_UNIT_TYPES.includes(unitType)) throw new HttpError(422, 'unitType must be one of apartment, house, shop, office');
    const minBedrooms = b.minBedrooms === undefined || b.minBedrooms === null ? null : b.minBedrooms;
    if (minBedrooms !== null && !(Number.isInteger(minBedrooms) && minBedrooms >= 0 && minBedrooms <= 20)) {
      throw new HttpError(422, 'minBedrooms must be a whole number from 0 to 20');
    }
    const county = b.county === undefined || b.county === null ? null : b.county;
    if (county !== null && !COUNTIES.includes(county)) throw new HttpError(422, 'county must be one of the 47 counties');
    const city = typeof b.city === 'string' && b.city.trim() ? b.city.trim().slice(0, 100) : null;
    const propertyId = b.propertyId === undefined || b.propertyId === null ? null : b.propertyId;
    const unitId = b.unitId === undefined || b.unitId === null ? null : b.unitId;
    const listed = listings({});
    const property = propertyId === null ? null : listed.find((l) => l.property.id === propertyId);
    if (propertyId !== null && !property) throw new HttpError(422, 'propertyId must be a listed property');
    if (unitId !== null && (!property || !property.availability.units.some((u) => u.id === unitId))) {
      throw new HttpError(422, 'unitId must be a unit of the chosen property');
    }
    const name = typeof b.subscriberName === 'string' ? b.subscriberName.trim().slice(0, 200) : '';
    const a = agency();
    db.prepare(`INSERT INTO vacancy_subscriptions (agent_id, subscriber_name, email, phone, notification_channel, property_id,
      unit_id, county, city, unit_type, min_bedrooms, status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'active', ?)`)
      .run(a.id, name, email, phone, channel, propertyId, unitId, county, city, unitType, minBedrooms, new Date().toISOString());
    return created(res, null, 'You will be notified when a matching unit becomes available.');
  }));

  // The one contact of an unsubscribe body: exactly one of email and phone.
  function contactOf(body) {
    const b = body && typeof body === 'object' && !Array.isArray(body) ? body : {};
    const hasEmail = typeof b.email === 'string' && b.email.trim() !== '';
    const hasPhone = typeof b.phone === 'string' && b.phone.trim() !== '';
    if (hasEmail === hasPhone) throw new HttpError(400, 'Send exactly one of email and phone');
    if (hasEmail) return { channel: 'email', contact: b.email.trim().toLowerCase() };
    const raw = b.phone.trim();
    return { channel: 'sms', contact: kenyanMobile(raw) || raw.replace(/[\s-]/g, '') };
  }
  const codeHash = (contact, code) => hmac(ctx.secret, `vacancy-unsubscribe:${contact}:${code}`);
  const pending = (contact) => db.prepare(`SELECT * FROM vacancy_codes WHERE contact = ? AND consumed_at IS NULL
    ORDER BY id DESC LIMIT 1`).get(contact);
  const active = (who) => db.prepare(`SELECT s.id, s.county, s.city, s.unit_type, p.name AS property_name,
      u.unit_label AS exact_unit_type FROM vacancy_subscriptions s
      LEFT JOIN properties p ON p.id = s.property_id LEFT JOIN units u ON u.id = s.unit_id
      WHERE s.status = 'active' AND ${who.channel === 'email' ? 'lower(s.email) = ?' : 's.phone = ?'} ORDER BY s.id`).all(who.contact);
  // The newest code of the contact when `code` matches it; counts a wrong try.
  function checkCode(who, code) {
    const typed = typeof code === 'string' ? code.trim() : '';
    const row = pending(who.contact);
    if (!row) throw new HttpError(400, 'No verification code is pending. Please request a new one.');
    if (row.attempts >= MAX_CODE_ATTEMPTS) throw new HttpError(429, 'Too many incorrect codes. Please request a new one.');
    if (row.expires_at <= Date.now()) throw new HttpError(400, 'Verification code has expired. Please request a new one.');
    if (!/^\d{6}$/.test(typed) || !safeEqual(codeHash(who.contact, typed), row.code_hash)) {
      const attempts = row.attempts + 1;
      db.prepare('UPDATE vacancy_codes SET attempts = ? WHERE id = ?').run(attempts, row.id);
      if (attempts >= MAX_CODE_ATTEMPTS) throw new HttpError(429, 'Too many incorrect codes. Please request a new one.');
      throw new HttpError(400, 'Invalid verification code');
    }
    return row;
  }

  r.post('/vacancy-subscriptions/request-unsubscribe', route(async (req, res) => {
    const who = contactOf(req.body);
    if (req.body.isResend === true) {
      const wait = resendLimiter.retryAfter(who.contact);
      if (wait) {
        res.set('Retry-After', String(wait));
        return fail(res, 429, `Too many new codes. Please try again in ${wait} seconds.`, { retryAfter: wait });
      }
      resendLimiter.fail(who.contact);
    }
    const code = sixDigitCode();
    const now = Date.now();
    const stamp = new Date(now).toISOString();
    db.transaction(() => {
      db.prepare('UPDATE vacancy_codes SET consumed_at = ? WHERE contact = ? AND consumed_at IS NULL').run(stamp, who.contact);
      db.prepare('INSERT INTO vacancy_codes (contact, code_hash, expires_at, created_at) VALUES (?, ?, ?, ?)')
        .run(who.contact, codeHash(who.contact, code), now + CODE_TTL_SECONDS * 1000, stamp);
    })();
    // The same answer with or without subscriptions: nobody learns who subscribed.
    ctx.lastCodes.set(who.contact, {
      [who.channel === 'email' ? 'email' : 'phone']: who.contact, code, purpose: 'vacancy_unsubscribe',
      created_at: stamp, expires_at: new Date(now + CODE_TTL_SECONDS * 1000).toISOString(),
    });
    ctx.log(`[sandbox] vacancy unsubscribe code for ${who.contact}: ${code} (valid ${CODE_TTL_SECONDS / 60} min)`);
    return ok(res, { target: mask(who.contact, who.channel), channel: who.channel }, 'Verification code sent');
  }));

  r.post('/vacancy-subscriptions/confirm-unsubscribe', route(async (req, res) => {
    const who = contactOf(req.body);
    const row = checkCode(who, req.body.code);
    db.prepare('UPDATE vacancy_codes SET verified_at = COALESCE(verified_at, ?) WHERE id = ?').run(new Date().toISOString(), row.id);
    return ok(res, { subscriptions: active(who) }, 'Code verified');
  }));

  r.post('/vacancy-subscriptions/execute-unsubscribe', route(async (req, res) => {
    const who = contactOf(req.body);
    const row = checkCode(who, req.body.code);
    if (!row.verified_at) throw new HttpError(400, 'Please verify the code first');
    const ids = req.body.subscriptionIds;
    if (!Array.isArray(ids) || !ids.length || !ids.every((x) => Number.isInteger(x))) {
      throw new HttpError(422, 'subscriptionIds must be a non-empty list of subscription ids');
    }
    const mine = new Set(active(who).map((s) => s.id));
    if (!ids.every((x) => mine.has(x))) throw new HttpError(422, 'subscriptionIds must name active subscriptions of this contact');
    const stamp = new Date().toISOString();
    db.transaction(() => {
      const end = db.prepare("UPDATE vacancy_subscriptions SET status = 'unsubscribed', unsubscribed_at = ? WHERE id = ?");
      for (const id of new Set(ids)) end.run(stamp, id);
      db.prepare('UPDATE vacancy_codes SET consumed_at = ? WHERE id = ?').run(stamp, row.id);
    })();
    return ok(res, { unsubscribed: [...new Set(ids)].length }, 'Successfully unsubscribed');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/public/available-houses', listingsRouter));
module.exports.kenyanMobile = kenyanMobile;
