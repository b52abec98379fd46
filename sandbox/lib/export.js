'use strict';

const { HttpError } = require('./http');

// Exported files of the list pages: CSV, a PDF table and an Excel workbook,
// written with Node alone, and the answer that carries them as an attachment.
//
// Columns are {key, header, value?: (row) => any, align?: 'right'}; a cell is
// value(row) when given, else row[key]. Numbers stay numbers in the workbook
// and are right-aligned in the PDF.

const FORMATS = {
  excel: { extension: 'xlsx', contentType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' },
  pdf: { extension: 'pdf', contentType: 'application/pdf' },
  csv: { extension: 'csv', contentType: 'text/csv; charset=utf-8' },
};

function cellOf(column, row) {
  return column.value ? column.value(row) : row[column.key];
}

function cellText(v) {
  if (v === null || v === undefined) return '';
  if (typeof v === 'number') return Number.isFinite(v) ? String(v) : '';
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? '' : v.toISOString();
  if (typeof v === 'object') return JSON.stringify(v);
  return String(v);
}

// --- CSV -------------------------------------------------------------------

// A text cell that a spreadsheet would run as a formula is kept as text.
const FORMULA_START = /^[=+\-@\t\r]/;

function csvCell(v) {
  let s = cellText(v);
  if (typeof v !== 'number' && FORMULA_START.test(s)) s = `'${s}`;
  return /[",\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
}

function toCsv(columns, rows, { bom = false } = {}) {
  const lines = [columns.map((c) => csvCell(c.header)).join(',')];
  for (const row of rows) lines.push(columns.map((c) => csvCell(cellOf(c, row))).join(','));
  return Buffer.from(`${bom ? '\uFEFF' : ''}${lines.join('\r\n')}\r\n`, 'utf8');
}

// --- PDF -------------------------------------------------------------------

// Advance widths of Helvetica for the characters 32 to 126, in 1/1000 em.
const HELVETICA = [
  278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
  556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
  1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
  667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
  333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
  556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,
];
const BOLD_FACTOR = 1.1;

// Characters of Windows-1252 outside Latin-1, by code point.
const WIN_ANSI = new Map([
  [0x20ac, 0x80], [0x201a, 0x82], [0x0192, 0x83], [0x201e, 0x84], [0x2026, 0x85], [0x2020, 0x86], [0x2021, 0x87],
  [0x02c6, 0x88], [0x2030, 0x89], [0x0160, 0x8a], [0x2039, 0x8b], [0x0152, 0x8c], [0x017d, 0x8e], [0x2018, 0x91],
  [0x2019, 0x92], [0x201c, 0x93], [0x201d, 0x94], [0x2022, 0x95], [0x2013, 0x96], [0x2014, 0x97], [0x02dc, 0x98],
  [0x2122, 0x99], [0x0161, 0x9a], [0x203a, 0x9b], [0x0153, 0x9c], [0x017e, 0x9e], [0x0178, 0x9f],
]);

// One line of text as WinAnsi codes: line breaks and controls become blanks,
// characters the standard fonts lack become "?".
function winAnsiCodes(text) {
  const out = [];
  for (const ch of String(text)) {
    const cp = ch.codePointAt(0);
    if (cp < 0x20 || cp === 0x7f || (cp >= 0x80 && cp < 0xa0)) out.push(0x20);
    else if (cp < 0x100) out.push(cp);
    else out.push(WIN_ANSI.get(cp) || 0x3f);
  }
  return out;
}

function codeWidth(code) {
  return code >= 32 && code <= 126 ? HELVETICA[code - 32] : 556;
}

function textWidth(codes, size, bold) {
  return (codes.reduce((s, c) => s + codeWidth(c), 0) * size * (bold ? BOLD_FACTOR : 1)) / 1000;
}

// Cuts the codes to fit the width, ending them with "..." when cut.
function fitCodes(codes, width, size, bold) {
  const room = width + 0.01; // widths are sums of fractions
  if (textWidth(codes, size, bold) <= room) return codes;
  const dots = [0x2e, 0x2e, 0x2e];
  let used = textWidth(dots, size, bold);
  let n = 0;
  while (n < codes.length) {
    const next = used + textWidth([codes[n]], size, bold);
    if (next > room) break;
    used = next;
    n += 1;
  }
  return used <= room ? [...codes.slice(0, n), ...dots] : [];
}

// A PDF string literal; bytes outside printable ASCII are written as octal escapes.
function pdfString(codes) {
  let s = '(';
  for (const c of codes) {
    if (c === 0x28 || c === 0x29 || c === 0x5c) s += `\\${String.fromCharCode(c)}`;
    else if (c >= 0x20 && c <= 0x7e) s += String.fromCharCode(c);
    else s += `\\${c.toString(8).padStart(3, '0')}`;
  }
  return `${s})`;
}

// Text for the document information: UTF-16BE with its byte-order mark.
function pdfUnicodeString(text) {
  const s = String(text);
  let hex = 'FEFF';
  for (let i = 0; i < s.length; i += 1) hex += s.charCodeAt(i).toString(16).padStart(4, '0').toUpperCase();
  return `<${hex}>`;
}

const fmt = (n) => (Math.round(n * 100) / 100).toString();

// Shares the table width out: columns narrower than an even share keep their
// width, the others split what is left in proportion to what they want.
function columnWidths(natural, available) {
  const widths = natural.slice();
  let open = natural.map((_, i) => i);
  let left = available;
  for (;;) {
    const share = left / open.length;
    const small = open.filter((i) => natural[i] <= share);
    if (small.length === 0) break;
    for (const i of small) left -= natural[i];
    open = open.filter((i) => natural[i] > share);
    if (open.length === 0) return widths;
  }
  const wanted = open.reduce((s, i) => s + natural[i], 0);
  for (const i of open) widths[i] = (natural[i] / wanted) * left;
  return widths;
}

const PAGE = { width: 842, height: 595, margin: 36 };
const SIZES = { title: 16, subtitle: 9, cell: 8, row: 14, pad: 4, footer: 8 };

// A table on A4 landscape pages in Helvetica: the title and the optional
// subtitle lines on the first page, the header row on every page, "Page i of n" at the foot.
function toPdf({ title, subtitle = [], columns, rows, now = new Date() }) {
  const tableWidth = PAGE.width - 2 * PAGE.margin;
  const header = columns.map((c) => winAnsiCodes(cellText(c.header)));
  const cells = rows.map((row) => columns.map((c) => {
    const v = cellOf(c, row);
    // No cell is shown wider than about 200 characters; the rest is never measured.
    return { codes: winAnsiCodes(cellText(v).slice(0, 400)), right: c.align === 'right' || (c.align === undefined && typeof v === 'number') };
  }));
  const natural = columns.map((_, i) => {
    let w = textWidth(header[i], SIZES.cell, true);
    for (const r of cells) w = Math.max(w, textWidth(r[i].codes, SIZES.cell, false));
    return Math.min(w, tableWidth * 0.45) + 2 * SIZES.pad;
  });
  const widths = columns.length ? columnWidths(natural, tableWidth) : [];
  const xs = widths.reduce((acc, w, i) => [...acc, acc[i] + w], [PAGE.margin]);

  const top = PAGE.height - PAGE.margin;
  const firstTableTop = top - SIZES.title - 10 - subtitle.length * (SIZES.subtitle + 4) - 6;
  const bottom = PAGE.margin + SIZES.footer + 8;
  const rowsOn = (tableTop) => Math.max(1, Math.floor((tableTop - bottom) / SIZES.row) - 1);
  const pages = [];
  let at = 0;
  do {
    const tableTop = pages.length === 0 ? firstTableTop : top;
    pages.push({ tableTop, rows: cells.slice(at, at + rowsOn(tableTop)) });
    at += rowsOn(tableTop);
  } while (at < cells.length);

  const text = (font, size, x, y, codes) => `BT /${font} ${size} Tf ${fmt(x)} ${fmt(y)} Td ${pdfString(codes)} Tj ET`;
  const right = xs[xs.length - 1];
  const rule = (y, grey) => `${grey} G 0.5 w ${fmt(PAGE.margin)} ${fmt(y)} m ${fmt(right)} ${fmt(y)} l S`;
  const streams = pages.map((page, p) => {
    const ops = [];
    let y = top - SIZES.title;
    if (p === 0) {
      ops.push(text('F2', SIZES.title, PAGE.margin, y, fitCodes(winAnsiCodes(title), tableWidth, SIZES.title, true)));
      y -= 10;
      for (const line of subtitle) {
        y -= SIZES.subtitle + 4;
        ops.push(text('F1', SIZES.subtitle, PAGE.margin, y, fitCodes(winAnsiCodes(line), tableWidth, SIZES.subtitle, false)));
      }
    }
    let base = page.tableTop - SIZES.row + 4;
    header.forEach((codes, i) => {
      ops.push(text('F2', SIZES.cell, xs[i] + SIZES.pad, base, fitCodes(codes, widths[i] - 2 * SIZES.pad, SIZES.cell, true)));
    });
    ops.push(rule(page.tableTop - SIZES.row, '0.3'));
    if (cells.length === 0) ops.push(text('F1', SIZES.cell, PAGE.margin + SIZES.pad, base - SIZES.row, winAnsiCodes('No records')));
    for (const r of page.rows) {
      base -= SIZES.row;
      r.forEach((cell, i) => {
        const codes = fitCodes(cell.codes, widths[i] - 2 * SIZES.pad, SIZES.cell, false);
        const x = cell.right ? xs[i] + widths[i] - SIZES.pad - textWidth(codes, SIZES.cell, false) : xs[i] + SIZES.pad;
        ops.push(text('F1', SIZES.cell, x, base, codes));
      });
      ops.push(rule(base - 4, '0.85'));
    }
    const foot = winAnsiCodes(`Page ${p + 1} of ${pages.length}`);
    ops.push(text('F1', SIZES.footer, PAGE.width - PAGE.margin - textWidth(foot, SIZES.footer, false), PAGE.margin, foot));
    return ops.join('\n');
  });

  // Objects: 1 catalog, 2 page tree, 3 and 4 fonts, 5 information, then a page and its contents per page.
  const pageIds = pages.map((_, i) => 6 + 2 * i);
  const stamp = now.toISOString().replace(/[-:T]/g, '').slice(0, 14);
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    `<< /Type /Pages /Kids [${pageIds.map((id) => `${id} 0 R`).join(' ')}] /Count ${pages.length} >>`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>',
    `<< /Title ${pdfUnicodeString(title)} /Producer (Quorvel sandbox) /CreationDate (D:${stamp}Z) >>`,
  ];
  streams.forEach((content, i) => {
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${PAGE.width} ${PAGE.height}] `
      + `/Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents ${pageIds[i] + 1} 0 R >>`);
    objects.push(`<< /Length ${Buffer.byteLength(content, 'latin1')} >>\nstream\n${content}\nendstream`);
  });

  // The header's second line holds bytes above 127 so tools treat the file as binary.
  let out = '%PDF-1.4\n%\xe2\xe3\xcf\xd3\n';
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(Buffer.byteLength(out, 'latin1'));
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = Buffer.byteLength(out, 'latin1');
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const o of offsets) out += `${String(o).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R /Info 5 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

// --- XLSX (a zip of stored parts) -------------------------------------------

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (let i = 0; i < buf.length; i += 1) c = CRC_TABLE[(c ^ buf[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function dosTime(d) {
  return {
    time: (d.getUTCHours() << 11) | (d.getUTCMinutes() << 5) | Math.floor(d.getUTCSeconds() / 2),
    date: ((Math.max(d.getUTCFullYear(), 1980) - 1980) << 9) | ((d.getUTCMonth() + 1) << 5) | d.getUTCDate(),
  };
}

// A zip archive whose entries are stored without compression.
function storedZip(entries, now = new Date()) {
  const { time, date } = dosTime(now);
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data } of entries) {
    const nameBuf = Buffer.from(name, 'utf8');
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6);
    local.writeUInt16LE(0, 8);
    local.writeUInt16LE(time, 10);
    local.writeUInt16LE(date, 12);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(nameBuf.length, 26);
    local.writeUInt16LE(0, 28);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt16LE(0, 10);
    central.writeUInt16LE(time, 12);
    central.writeUInt16LE(date, 14);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(data.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBuf.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBuf, data);
    centrals.push(central, nameBuf);
    offset += local.length + nameBuf.length + data.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// XML text: the five special characters escaped, characters XML cannot hold dropped.
function xmlText(s) {
  return String(s)
    .replace(/[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '')
    .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&apos;');
}

function columnLetters(index) {
  let n = index + 1;
  let s = '';
  while (n > 0) {
    const r = (n - 1) % 26;
    s = String.fromCharCode(65 + r) + s;
    n = Math.floor((n - 1) / 26);
  }
  return s;
}

function sheetCell(ref, v) {
  if (typeof v === 'number' && Number.isFinite(v)) return `<c r="${ref}"><v>${v}</v></c>`;
  const s = cellText(v);
  if (s === '') return '';
  const space = /^\s|\s$/.test(s) ? ' xml:space="preserve"' : '';
  return `<c r="${ref}" t="inlineStr"><is><t${space}>${xmlText(s)}</t></is></c>`;
}

// A sheet name Excel accepts: none of : \ / ? * [ ], at most 31 characters.
function sheetName(name) {
  const clean = String(name || '').replace(/[:\\/?*[\]]/g, ' ').replace(/^'+|'+$/g, '').trim().slice(0, 31);
  return clean || 'Sheet1';
}

const XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const NS_MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const NS_REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const NS_PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships';

function toXlsx({ columns, rows, sheet = 'Sheet1', now = new Date() }) {
  const rowXml = (r, values) => `<row r="${r}">${values.map((v, i) => sheetCell(`${columnLetters(i)}${r}`, v)).join('')}</row>`;
  const dataRows = [rowXml(1, columns.map((c) => c.header))];
  rows.forEach((row, i) => dataRows.push(rowXml(i + 2, columns.map((c) => cellOf(c, row)))));
  const widths = columns.map((c) => {
    let w = cellText(c.header).length;
    for (const row of rows.slice(0, 500)) w = Math.max(w, cellText(cellOf(c, row)).length);
    return Math.min(Math.max(w + 2, 8), 60);
  });
  const cols = columns.length
    ? `<cols>${widths.map((w, i) => `<col min="${i + 1}" max="${i + 1}" width="${w}" customWidth="1"/>`).join('')}</cols>` : '';
  const freeze = '<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>';
  const parts = [
    ['[Content_Types].xml', `${XML_HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">`
      + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
      + '<Default Extension="xml" ContentType="application/xml"/>'
      + '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
      + '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
      + '</Types>'],
    ['_rels/.rels', `${XML_HEAD}<Relationships xmlns="${NS_PKG_REL}">`
      + `<Relationship Id="rId1" Type="${NS_REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>`],
    ['xl/workbook.xml', `${XML_HEAD}<workbook xmlns="${NS_MAIN}" xmlns:r="${NS_REL}">`
      + `<sheets><sheet name="${xmlText(sheetName(sheet))}" sheetId="1" r:id="rId1"/></sheets></workbook>`],
    ['xl/_rels/workbook.xml.rels', `${XML_HEAD}<Relationships xmlns="${NS_PKG_REL}">`
      + `<Relationship Id="rId1" Type="${NS_REL}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>`],
    ['xl/worksheets/sheet1.xml', `${XML_HEAD}<worksheet xmlns="${NS_MAIN}">${freeze}${cols}<sheetData>${dataRows.join('')}</sheetData></worksheet>`],
  ];
  return storedZip(parts.map(([name, xml]) => ({ name, data: Buffer.from(xml, 'utf8') })), now);
}

// --- the answer --------------------------------------------------------------

// Base name only: no folders, control characters or leading dots.
function safeFileName(name) {
  const base = String(name || '').split(/[/\\]/).pop().replace(/[\u0000-\u001F\u007F]/g, '').replace(/^[.\s]+/, '').trim();
  return base || 'export';
}

// attachment with an ASCII fallback name and the exact name as UTF-8.
function contentDisposition(fileName) {
  const name = safeFileName(fileName);
  const ascii = name.replace(/[^\x20-\x7E]/g, '_').replace(/["\\]/g, '_');
  const exact = encodeURIComponent(name).replace(/['()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
  return `attachment; filename="${ascii}"; filename*=UTF-8''${exact}`;
}

function isDownload(query) {
  return typeof query.download === 'string' && query.download.toLowerCase() === 'true';
}

// The `format` of a download request: "excel", "pdf" or "csv".
function formatParam(query, key = 'format') {
  const v = query[key];
  if (typeof v !== 'string' || !Object.hasOwn(FORMATS, v)) {
    throw new HttpError(422, `${key} must be one of: ${Object.keys(FORMATS).join(', ')}`);
  }
  return v;
}

function render(format, file) {
  if (format === 'csv') return toCsv(file.columns, file.rows, { bom: file.bom });
  if (format === 'pdf') return toPdf(file);
  if (format === 'excel') return toXlsx({ ...file, sheet: file.sheet || file.title });
  throw new HttpError(422, `format must be one of: ${Object.keys(FORMATS).join(', ')}`);
}

// Answers the file: `baseName` gets the format's extension.
function sendExport(res, format, { baseName, title, subtitle, columns, rows, sheet, bom, now }) {
  const body = render(format, { title: title || baseName, subtitle, columns, rows, sheet, bom, now });
  const { extension, contentType } = FORMATS[format];
  res.status(200);
  res.set('Content-Type', contentType);
  res.set('Content-Disposition', contentDisposition(`${baseName}.${extension}`));
  res.set('Content-Length', String(body.length));
  return res.end(body);
}

module.exports = {
  FORMATS, toCsv, csvCell, toPdf, toXlsx, storedZip, crc32, xmlText, columnLetters, sheetName,
  safeFileName, contentDisposition, isDownload, formatParam, sendExport,
};
