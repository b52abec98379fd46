'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

let sb;
let admin;
let landlord;
before(async () => { ({ sb, admin, landlord } = await startSignedIn(['admin', 'landlord'])); });
after(() => sb.stop());

const BASE = '/api/agent/properties/files';
const call = (method, path, body, token = admin.accessToken) => request(sb, method, path, { token, body });
const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c633811a001440c100a00258e0501a93371c80000000049454e44ae426082', 'hex');
const PDF = Buffer.from('%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n', 'latin1');

async function propertyNamed(name) {
  const res = await call('GET', `/api/agent/properties?dropdown=true&search=${encodeURIComponent(name)}`);
  const p = res.body.data.data.find((row) => row.property_name === name);
  const detail = await call('GET', `/api/agent/properties/${p.id}`);
  return detail.body.data;
}
const list = async (query) => {
  const res = await call('GET', `${BASE}/get-property-files?${new URLSearchParams(query)}`);
  assert.equal(res.status, 200, res.text);
  return res.body.data;
};
const ask = (body) => call('POST', `${BASE}/generate-upload-url`, body);

async function upload(propertyId, name, type, bytes, extra = {}) {
  const gen = await ask({ property_id: propertyId, file_name: name, file_type: type, file_size: bytes.length,
    is_public: false, is_profile_photo: false, ...extra });
  assert.equal(gen.status, 200, gen.text);
  assert.equal(gen.body.data.expires_in, 900);
  const put = await request(sb, 'PUT', gen.body.data.signed_url, { raw: bytes, headers: { 'content-type': type } });
  assert.equal(put.status, 200, put.text);
  const confirm = await call('POST', `${BASE}/confirm-upload`, { property_id: propertyId, file_name: name, original_file_name: name,
    s3_key: gen.body.data.data_to_send_to_confirm_upload.s3_key, file_size: bytes.length, file_type: type });
  assert.equal(confirm.status, 200, confirm.text);
  return confirm.body.data;
}

describe('demo files', () => {
  it('keeps sixty more files over twelve properties in Nairobi and Mombasa, with one of today and one of yesterday', async () => {
    const props = await call('GET', '/api/agent/properties?dropdown=true');
    let total = 0;
    const counties = new Set();
    const days = new Set();
    for (const p of props.body.data.data) {
      const files = await list({ property_id: p.id });
      total += files.length;
      if (files.some((f) => f.storage_key.includes('/seed-'))) counties.add(p.id);
      files.forEach((f) => days.add(f.created_at.slice(0, 10)));
    }
    assert.ok(total >= 75, `only ${total} files`);
    assert.equal(counties.size, 12);
    // Relative to when the demo database was built: its newest day and the one before it.
    const [newest, before] = [...days].sort().reverse();
    assert.equal(Date.parse(newest) - Date.parse(before), 24 * 3600 * 1000);
    assert.ok(Date.now() - Date.parse(newest) < 2 * 24 * 3600 * 1000);
    const kilimani = await propertyNamed('Kilimani Heights');
    const videos = await list({ property_id: kilimani.id, file_category: 'video' });
    assert.equal(videos.length, 1);
    assert.equal(videos[0].file_type, 'video/mp4');
    assert.ok((await list({ property_id: kilimani.id, file_category: 'archive' })).length >= 1);
  });

  it('keeps the unit rule: null for the property, a unit for its own, none for all', async () => {
    const kilimani = await propertyNamed('Kilimani Heights');
    const all = await list({ property_id: kilimani.id });
    const own = await list({ property_id: kilimani.id, unit_id: 'null' });
    const unit = all.find((f) => f.unit_id !== null).unit_id;
    const ofUnit = await list({ property_id: kilimani.id, unit_id: unit });
    assert.ok(own.every((f) => f.unit_id === null));
    assert.ok(ofUnit.every((f) => f.unit_id === unit));
    assert.equal(own.length + all.filter((f) => f.unit_id !== null).length, all.length);
  });
});

describe('uploads', () => {
  it('asks, puts and confirms; the new file is listed with its category and a view address', async () => {
    const p = await propertyNamed('Kilimani Heights');
    const unit = p.units[0];
    const file = await upload(p.id, 'Lease "A".pdf', 'application/pdf', PDF, { unit_id: unit.id, description: 'Signed' });
    assert.equal(file.file_category, 'document');
    assert.equal(file.unit_id, unit.id);
    assert.equal(file.description, 'Signed');
    assert.ok(file.view_url.includes('/storage/property-files/'));
    const listed = await list({ property_id: p.id, unit_id: unit.id, file_category: 'document' });
    assert.ok(listed.some((f) => f.id === file.id));
    // A PDF view is shown in place.
    const view = await request(sb, 'GET', file.view_url);
    assert.equal(view.status, 200);
    assert.equal(view.headers.get('content-disposition'), null);
  });

  it('refuses a wrong type header, a wrong size, an expired or altered signature and a second confirmation', async () => {
    const p = await propertyNamed('Westlands Court');
    const gen = await ask({ property_id: p.id, file_name: 'plan.pdf', file_type: 'application/pdf', file_size: PDF.length });
    const url = gen.body.data.signed_url;
    assert.equal((await request(sb, 'PUT', url, { raw: PDF, headers: { 'content-type': 'text/plain' } })).status, 400);
    assert.equal((await request(sb, 'PUT', url, { raw: Buffer.concat([PDF, PDF]), headers: { 'content-type': 'application/pdf' } })).status, 400);
    const alteredUrl = new URL(url);
    const sig = alteredUrl.searchParams.get('signature');
    alteredUrl.searchParams.set('signature', (sig[0] === 'A' ? 'B' : 'A') + sig.slice(1));
    const altered = alteredUrl.toString();
    assert.equal((await request(sb, 'PUT', altered, { raw: PDF, headers: { 'content-type': 'application/pdf' } })).status, 403);
    const expired = url.replace(/expires=\d+/, 'expires=1000');
    assert.equal((await request(sb, 'PUT', expired, { raw: PDF, headers: { 'content-type': 'application/pdf' } })).status, 403);
    const key = gen.body.data.data_to_send_to_confirm_upload.s3_key;
    // Nothing arrived yet.
    assert.equal((await call('POST', `${BASE}/confirm-upload`, { s3_key: key })).status, 400);
    assert.equal((await request(sb, 'PUT', url, { raw: PDF, headers: { 'content-type': 'application/pdf' } })).status, 200);
    assert.equal((await call('POST', `${BASE}/confirm-upload`, { s3_key: key })).status, 200);
    assert.equal((await call('POST', `${BASE}/confirm-upload`, { s3_key: key })).status, 404);
  });

  it('refuses another property\'s unit, a profile photo that is no image, sizes out of range and another property', async () => {
    const kilimani = await propertyNamed('Kilimani Heights');
    const westlands = await propertyNamed('Westlands Court');
    const cases = [
      [{ unit_id: westlands.units[0].id }, 422, 'Unit does not belong to this property'],
      [{ is_profile_photo: true }, 422, 'Only an image can be the profile photo'],
      [{ file_size: 25 * 1024 * 1024 + 1 }, 422, 'File must not exceed 25 MB'],
      [{ file_size: 0 }, 422, 'The file is empty'],
      [{ property_id: 999999 }, 404, 'Property not found'],
      [{ is_public: 'yes' }, 422, 'is_public must be true or false'],
    ];
    for (const [extra, status, message] of cases) {
      const res = await ask({ property_id: kilimani.id, file_name: 'a.pdf', file_type: 'application/pdf', file_size: PDF.length, ...extra });
      assert.equal(res.status, status, JSON.stringify(extra));
      assert.equal(res.body.message, message);
    }
    const refused = await call('POST', `${BASE}/generate-upload-url`, { property_id: kilimani.id }, landlord.accessToken);
    assert.equal(refused.status, 403);
  });
});

describe('flags, download and delete', () => {
  it('swaps the profile photo of one level only', async () => {
    const p = await propertyNamed('Kilimani Heights');
    const first = await upload(p.id, 'front-a.png', 'image/png', PNG, { is_profile_photo: true });
    const second = await upload(p.id, 'front-b.png', 'image/png', PNG);
    const unitPhotoBefore = (await list({ property_id: p.id })).filter((f) => f.unit_id !== null && f.is_profile_photo).length;
    const set = await call('PUT', `${BASE}/toggle/${second.id}`, { is_profile_photo: true });
    assert.equal(set.status, 200, set.text);
    assert.equal(set.body.data.is_profile_photo, true);
    const own = await list({ property_id: p.id, unit_id: 'null' });
    assert.deepEqual(own.filter((f) => f.is_profile_photo).map((f) => f.id), [second.id]);
    assert.equal(own.find((f) => f.id === first.id).is_profile_photo, false);
    const unitPhotoAfter = (await list({ property_id: p.id })).filter((f) => f.unit_id !== null && f.is_profile_photo).length;
    assert.equal(unitPhotoAfter, unitPhotoBefore);

    const pdf = own.find((f) => f.file_category === 'document');
    assert.equal((await call('PUT', `${BASE}/toggle/${pdf.id}`, { is_profile_photo: true })).status, 422);
    assert.equal((await call('PUT', `${BASE}/toggle/${pdf.id}`, { is_public: 'true' })).status, 422);
    const unchanged = await call('PUT', `${BASE}/toggle/${pdf.id}`, {});
    assert.equal(unchanged.body.data.is_public, pdf.is_public);
    const pub = await call('PUT', `${BASE}/toggle/${pdf.id}`, { is_public: true });
    assert.equal(pub.body.data.is_public, true);
    assert.equal((await call('PUT', `${BASE}/toggle/abc`, {})).status, 400);
    assert.equal((await call('PUT', `${BASE}/toggle/999999`, {})).status, 404);
  });

  it('hands out download links that expire, cannot be altered and always download', async () => {
    const p = await propertyNamed('Kilimani Heights');
    const file = await upload(p.id, 'Mäin plan: v2.pdf', 'application/pdf', PDF);
    for (const bad of ['59', '86401', 'x']) {
      assert.equal((await call('GET', `${BASE}/download-file/${file.id}?expires_in=${bad}`)).status, 422, bad);
    }
    const link = await call('GET', `${BASE}/download-file/${file.id}?expires_in=3600`);
    assert.equal(link.status, 200, link.text);
    assert.equal(link.body.data.expires_in, 3600);
    const url = link.body.data.download_url;
    const got = await request(sb, 'GET', url);
    assert.equal(got.status, 200);
    assert.equal(got.text, PDF.toString('latin1'));
    assert.match(got.headers.get('content-disposition'), /^attachment; filename="M_in plan_ v2.pdf"; filename\*=UTF-8''M%C3%A4in%20plan%3A%20v2.pdf$/);
    assert.equal(got.headers.get('x-content-type-options'), 'nosniff');
    assert.equal(got.headers.get('content-security-policy'), "default-src 'none'");
    assert.equal((await request(sb, 'GET', url.replace(/expires=\d+/, 'expires=1000'))).status, 403);
    assert.equal((await request(sb, 'GET', url.replace('disposition=attachment&', ''))).status, 403);
    // A view signature does not pass for a download, nor the other way round.
    assert.equal((await request(sb, 'GET', url.replace('disposition=attachment', 'disposition=inline'))).status, 403);

    // A zip is never shown in place, even through its view address.
    const zip = (await list({ property_id: p.id, file_category: 'archive' }))[0];
    const view = await request(sb, 'GET', zip.view_url);
    assert.match(view.headers.get('content-disposition'), /^attachment;/);
  });

  it('deletes softly and removes the stored object', async () => {
    const p = await propertyNamed('Westlands Court');
    const file = await upload(p.id, 'old.pdf', 'application/pdf', PDF);
    const del = await call('DELETE', `${BASE}/delete-file/${file.id}`);
    assert.equal(del.status, 200);
    assert.deepEqual(del.body.data, { id: file.id });
    assert.ok(!(await list({ property_id: p.id })).some((f) => f.id === file.id));
    assert.equal((await request(sb, 'GET', file.view_url)).status, 404);
    assert.equal((await call('DELETE', `${BASE}/delete-file/${file.id}`)).status, 404);
    assert.equal((await call('DELETE', `${BASE}/delete-file/1.5`)).status, 400);
    assert.equal((await call('DELETE', `${BASE}/delete-file/${file.id}`, undefined, landlord.accessToken)).status, 403);
  });
});
