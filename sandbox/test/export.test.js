'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { spawnSync } = require('node:child_process');
const express = require('express');
const exp = require('../lib/export');
const { route, errorMiddleware } = require('../lib/http');
const { tempFolder } = require('./helpers');

const COLUMNS = [
  { key: 'description', header: 'Description' },
  { key: 'amount', header: 'Amount' },
  { key: 'type', header: 'Type', value: (r) => r.type.toUpperCase() },
];
const ROWS = [
  { description: 'Rent (unit A4) \\ Kilimani', amount: 65000, type: 'credit' },
  { description: 'Plumber <B2> & "sink"', amount: -4500.5, type: 'debit' },
];

describe('CSV', () => {
  it('quotes and guards cells as a table of cases', () => {
    const cases = [
      ['plain', 'plain'],
      ['a,b', '"a,b"'],
      ['say "hi"', '"say ""hi"""'],
      ['two\nlines', '"two\nlines"'],
      ['cr\rhere', '"cr\rhere"'],
      ['=SUM(A1:A9)', "'=SUM(A1:A9)"],
      ['+254712345678', "'+254712345678"],
      ['-5', "'-5"],
      ['@cmd', "'@cmd"],
      ['\tTab', "'\tTab"],
      ['=1,2', `"'=1,2"`],
      [' =not first', ' =not first'],
      ['a=b', 'a=b'],
      [-4500.5, '-4500.5'],
      [0, '0'],
      [Number.NaN, ''],
      [null, ''],
      [undefined, ''],
      [true, 'true'],
      ['Ksh 1,000', '"Ksh 1,000"'],
      ['Wanjirũ', 'Wanjirũ'],
    ];
    for (const [value, expected] of cases) assert.equal(exp.csvCell(value), expected, JSON.stringify(value));
  });

  it('writes a header row and one CRLF-ended record per row, with a byte-order mark only when asked', () => {
    const text = exp.toCsv(COLUMNS, ROWS).toString('utf8');
    assert.equal(text, 'Description,Amount,Type\r\nRent (unit A4) \\ Kilimani,65000,CREDIT\r\n"Plumber <B2> & ""sink""",-4500.5,DEBIT\r\n');
    const withBom = exp.toCsv(COLUMNS, [], { bom: true });
    assert.deepEqual([...withBom.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    assert.equal(withBom.subarray(3).toString('utf8'), 'Description,Amount,Type\r\n');
  });
});

// Finds each "N 0 obj" through the cross-reference table the way a reader does.
function readPdf(buf) {
  const text = buf.toString('latin1');
  const start = Number(/startxref\n(\d+)\n%%EOF\n$/.exec(text)[1]);
  assert.equal(text.slice(start, start + 5), 'xref\n');
  const [, first, count] = /^xref\n(\d+) (\d+)\n/.exec(text.slice(start));
  assert.equal(Number(first), 0);
  const table = start + `xref\n0 ${count}\n`.length;
  const objects = {};
  for (let i = 0; i < Number(count); i += 1) {
    const entry = text.slice(table + 20 * i, table + 20 * (i + 1));
    assert.match(entry, /^\d{10} \d{5} [nf] \n$/, `entry ${i}`);
    if (i === 0) { assert.equal(entry, '0000000000 65535 f \n'); continue; }
    const offset = Number(entry.slice(0, 10));
    assert.equal(text.slice(offset, offset + `${i} 0 obj\n`.length), `${i} 0 obj\n`, `object ${i} at ${offset}`);
    objects[i] = text.slice(offset, text.indexOf('\nendobj\n', offset));
  }
  const trailer = text.slice(text.indexOf('trailer', start));
  assert.match(trailer, new RegExp(`/Size ${count} `));
  return { text, objects };
}

describe('PDF', () => {
  it('is a PDF 1.4 file whose cross-reference offsets point at their objects and whose streams have their lengths', () => {
    const buf = exp.toPdf({ title: 'Bank Transactions', subtitle: ['Bank: Equity Bank Kenya'], columns: COLUMNS, rows: ROWS, now: new Date('2025-03-01T08:00:00Z') });
    assert.equal(buf.subarray(0, 9).toString('latin1'), '%PDF-1.4\n');
    const { objects } = readPdf(buf);
    assert.match(objects[1], /\/Type \/Catalog \/Pages 2 0 R/);
    assert.match(objects[2], /\/Kids \[6 0 R\] \/Count 1/);
    assert.match(objects[3], /\/BaseFont \/Helvetica \/Encoding \/WinAnsiEncoding/);
    assert.match(objects[4], /\/BaseFont \/Helvetica-Bold/);
    assert.match(objects[5], /\/CreationDate \(D:20250301080000Z\)/);
    const stream = objects[7];
    const [, length] = /<< \/Length (\d+) >>\nstream\n/.exec(stream);
    const body = stream.slice(stream.indexOf('stream\n') + 7, stream.lastIndexOf('\nendstream'));
    assert.equal(body.length, Number(length));
    assert.match(body, /\/F2 16 Tf 36 \d+(\.\d+)? Td \(Bank Transactions\) Tj/);
    assert.match(body, /\(Bank: Equity Bank Kenya\) Tj/);
    assert.match(body, /\(Rent \\\(unit A4\\\) \\\\ Kilimani\) Tj/, 'parentheses and backslashes are escaped');
    assert.match(body, /\(CREDIT\) Tj/);
    assert.match(body, /\(Page 1 of 1\) Tj/);
  });

  it('writes text beyond ASCII in WinAnsi, spreads long tables over pages and cuts cells that are too wide', () => {
    const rows = Array.from({ length: 95 }, (_, i) => ({ description: `Malipo ${i} – Nyeri € ✓`, amount: i, type: 'x' }));
    rows[3].description = 'W'.repeat(400);
    const buf = exp.toPdf({ title: 'Ripoti — Makao', columns: COLUMNS, rows });
    const { objects, text } = readPdf(buf);
    const kids = /\/Kids \[([^\]]*)\] \/Count (\d+)/.exec(objects[2]);
    assert.equal(Number(kids[2]), kids[1].split(' R').filter((s) => s.trim()).length);
    assert.ok(Number(kids[2]) >= 2, 'more rows than one page holds');
    assert.match(text, /\(Malipo 0 \\226 Nyeri \\200 \?\) Tj/);
    assert.match(text, new RegExp(`\\(Page ${kids[2]} of ${kids[2]}\\) Tj`));
    assert.match(text, /\(W+\.\.\.\) Tj/);
    assert.ok(!/\(W{400}\)/.test(text));
    const title = /\/Title <([0-9A-F]+)>/.exec(objects[5])[1];
    assert.equal(Buffer.from(title, 'hex').swap16().toString('utf16le'), '\uFEFFRipoti — Makao');
    for (let i = 0; i < 95; i += 1) if (i !== 3) assert.ok(text.includes(`(Malipo ${i} `), `row ${i} is on some page`);
  });

  it('says so when there are no rows', () => {
    const { text } = readPdf(exp.toPdf({ title: 'Empty', columns: COLUMNS, rows: [] }));
    assert.match(text, /\(No records\) Tj/);
    assert.match(text, /\(Page 1 of 1\) Tj/);
  });
});

// Reads a zip through its central directory and checks each local header against it.
function readZip(buf) {
  const end = buf.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  assert.ok(end >= 0 && end === buf.length - 22, 'end record at the very end');
  const count = buf.readUInt16LE(end + 10);
  const size = buf.readUInt32LE(end + 12);
  let at = buf.readUInt32LE(end + 16);
  assert.equal(at + size, end);
  const entries = {};
  for (let i = 0; i < count; i += 1) {
    assert.equal(buf.readUInt32LE(at), 0x02014b50);
    const method = buf.readUInt16LE(at + 10);
    const crc = buf.readUInt32LE(at + 16);
    const packed = buf.readUInt32LE(at + 20);
    const unpacked = buf.readUInt32LE(at + 24);
    const nameLen = buf.readUInt16LE(at + 28);
    const extraLen = buf.readUInt16LE(at + 30);
    const commentLen = buf.readUInt16LE(at + 32);
    const local = buf.readUInt32LE(at + 42);
    const name = buf.subarray(at + 46, at + 46 + nameLen).toString('utf8');
    assert.equal(method, 0, `${name} is stored`);
    assert.equal(packed, unpacked);
    assert.equal(buf.readUInt32LE(local), 0x04034b50, `${name} local header`);
    assert.equal(buf.readUInt32LE(local + 14), crc);
    assert.equal(buf.readUInt32LE(local + 18), packed);
    const localName = buf.subarray(local + 30, local + 30 + buf.readUInt16LE(local + 26)).toString('utf8');
    assert.equal(localName, name);
    const dataAt = local + 30 + buf.readUInt16LE(local + 26) + buf.readUInt16LE(local + 28);
    const data = buf.subarray(dataAt, dataAt + packed);
    assert.equal(zlib.crc32(data), crc, `${name} CRC`);
    entries[name] = data.toString('utf8');
    at += 46 + nameLen + extraLen + commentLen;
  }
  return entries;
}

describe('XLSX', () => {
  it('computes the standard CRC-32', () => {
    assert.equal(exp.crc32(Buffer.from('123456789')), 0xcbf43926);
    assert.equal(exp.crc32(Buffer.alloc(0)), 0);
    const random = Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 7919) & 0xff));
    assert.equal(exp.crc32(random), zlib.crc32(random));
  });

  it('is a stored zip of the workbook parts with matching CRCs and sizes', () => {
    const buf = exp.toXlsx({ columns: COLUMNS, rows: ROWS, sheet: 'Bank Transactions' });
    const parts = readZip(buf);
    assert.deepEqual(Object.keys(parts), [
      '[Content_Types].xml', '_rels/.rels', 'xl/workbook.xml', 'xl/_rels/workbook.xml.rels', 'xl/worksheets/sheet1.xml',
    ]);
    assert.match(parts['[Content_Types].xml'], /PartName="\/xl\/worksheets\/sheet1.xml" ContentType="application\/vnd.openxmlformats-officedocument.spreadsheetml.worksheet\+xml"/);
    assert.match(parts['_rels/.rels'], /Target="xl\/workbook.xml"/);
    assert.match(parts['xl/workbook.xml'], /<sheet name="Bank Transactions" sheetId="1" r:id="rId1"\/>/);
    assert.match(parts['xl/_rels/workbook.xml.rels'], /Id="rId1" [^>]*Target="worksheets\/sheet1.xml"/);
    const sheet = parts['xl/worksheets/sheet1.xml'];
    assert.ok(sheet.includes('<row r="1"><c r="A1" t="inlineStr"><is><t>Description</t></is></c>'));
    assert.ok(sheet.includes('<c r="A3" t="inlineStr"><is><t>Plumber &lt;B2&gt; &amp; &quot;sink&quot;</t></is></c><c r="B3"><v>-4500.5</v></c>'));
    assert.ok(sheet.includes('<c r="B2"><v>65000</v></c><c r="C2" t="inlineStr"><is><t>CREDIT</t></is></c></row>'));

    const unzip = spawnSync('unzip', ['-v'], { encoding: 'utf8' });
    if (unzip.status === 0) {
      const file = path.join(tempFolder('quorvel-xlsx-'), 'book.xlsx');
      fs.writeFileSync(file, buf);
      const tested = spawnSync('unzip', ['-t', file], { encoding: 'utf8' });
      assert.equal(tested.status, 0, tested.stdout + tested.stderr);
      assert.match(tested.stdout, /No errors detected/);
    }
  });

  it('names cells past Z, keeps edge blanks and drops characters XML cannot hold', () => {
    const letters = [[0, 'A'], [25, 'Z'], [26, 'AA'], [51, 'AZ'], [52, 'BA'], [701, 'ZZ'], [702, 'AAA']];
    for (const [i, s] of letters) assert.equal(exp.columnLetters(i), s);
    const columns = Array.from({ length: 28 }, (_, i) => ({ key: `c${i}`, header: `H${i}` }));
    const row = { c0: ' padded ', c1: 'bell\u0007 and \uD800 lone', c27: 'last', c2: null };
    const sheet = readZip(exp.toXlsx({ columns, rows: [row] }))['xl/worksheets/sheet1.xml'];
    assert.ok(sheet.includes('<c r="AB2" t="inlineStr"><is><t>last</t></is></c>'));
    assert.ok(sheet.includes('<t xml:space="preserve"> padded </t>'));
    assert.ok(sheet.includes('<t>bell and  lone</t>'));
    assert.ok(!sheet.includes('r="C2"'), 'an empty cell is left out');
    const names = [['Bank Transactions', 'Bank Transactions'], ['a/b:c*d?[e]', 'a b c d  e'], ['', 'Sheet1'], ['x'.repeat(40), 'x'.repeat(31)]];
    for (const [given, expected] of names) assert.equal(exp.sheetName(given), expected);
  });
});

describe('download answers', () => {
  it('names the attachment with an ASCII fallback and the exact UTF-8 name', () => {
    const cases = [
      ['Bank_Transactions_1700000000000.xlsx', `attachment; filename="Bank_Transactions_1700000000000.xlsx"; filename*=UTF-8''Bank_Transactions_1700000000000.xlsx`],
      ['Ripoti – Nyeri.pdf', `attachment; filename="Ripoti _ Nyeri.pdf"; filename*=UTF-8''Ripoti%20%E2%80%93%20Nyeri.pdf`],
      ['../../etc/passwd', `attachment; filename="passwd"; filename*=UTF-8''passwd`],
      ['C:\\temp\\a "b".csv', `attachment; filename="a _b_.csv"; filename*=UTF-8''a%20%22b%22.csv`],
      ['..hidden.csv', `attachment; filename="hidden.csv"; filename*=UTF-8''hidden.csv`],
      ["it's (1)*.csv", `attachment; filename="it's (1)*.csv"; filename*=UTF-8''it%27s%20%281%29%2A.csv`],
      ['bad\r\nname.csv', `attachment; filename="badname.csv"; filename*=UTF-8''badname.csv`],
      ['', `attachment; filename="export"; filename*=UTF-8''export`],
    ];
    for (const [name, expected] of cases) assert.equal(exp.contentDisposition(name), expected, name);
  });

  describe('over HTTP', () => {
    let server;
    let base;
    before(async () => {
      const app = express();
      app.get('/balances', route(async (req, res) => {
        if (!exp.isDownload(req.query)) return res.json({ rows: ROWS.length });
        return exp.sendExport(res, exp.formatParam(req.query), { baseName: 'Bank_Transactions_Test', title: 'Bank Transactions', columns: COLUMNS, rows: ROWS });
      }));
      app.use(errorMiddleware);
      server = app.listen(0, '127.0.0.1');
      await new Promise((resolve) => server.once('listening', resolve));
      base = `http://127.0.0.1:${server.address().port}`;
    });
    after(() => new Promise((resolve) => server.close(resolve)));

    it('answers each format with its type, attachment name and length', async () => {
      const cases = [
        ['excel', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'xlsx', (b) => assert.deepEqual([...b.subarray(0, 4)], [0x50, 0x4b, 0x03, 0x04])],
        ['pdf', 'application/pdf', 'pdf', (b) => assert.equal(b.subarray(0, 5).toString(), '%PDF-')],
        ['csv', 'text/csv; charset=utf-8', 'csv', (b) => assert.equal(b.toString().split('\r\n')[0], 'Description,Amount,Type')],
      ];
      for (const [format, type, extension, check] of cases) {
        const res = await fetch(`${base}/balances?download=true&format=${format}`);
        assert.equal(res.status, 200, format);
        assert.equal(res.headers.get('content-type'), type);
        assert.equal(res.headers.get('content-disposition'),
          `attachment; filename="Bank_Transactions_Test.${extension}"; filename*=UTF-8''Bank_Transactions_Test.${extension}`);
        const body = Buffer.from(await res.arrayBuffer());
        assert.equal(Number(res.headers.get('content-length')), body.length);
        check(body);
      }
    });

    it('refuses an unknown or missing format and serves the list without the download flag', async () => {
      for (const q of ['download=true&format=docx', 'download=true', 'download=TRUE&format=__proto__']) {
        const res = await fetch(`${base}/balances?${q}`);
        assert.equal(res.status, 422, q);
        assert.deepEqual(await res.json(), { success: false, message: 'format must be one of: excel, pdf, csv' });
      }
      assert.deepEqual(await (await fetch(`${base}/balances?download=false&format=pdf`)).json(), { rows: 2 });
    });
  });
});
