'use strict';

const { defineSeed } = require('../lib/seed');

// The rest of the landlord register: individuals and companies across the
// five big towns, a few inactive, two archived, and payout records for about
// half of them (one primary each). The five core landlords keep their rows.
const COMPANY_WORDS = ['Holdings', 'Estates', 'Properties', 'Investments', 'Homes', 'Realty', 'Apartments', 'Developers'];
const COMPANY_NAMES = ['Baraka', 'Amani', 'Jamii', 'Tumaini', 'Upendo', 'Zawadi', 'Pwani', 'Mlima', 'Ziwa', 'Savanna', 'Nyota', 'Kilele'];
const STREETS = {
  Nairobi: ['Ngong Rd', 'Waiyaki Way', 'Kiambu Rd', 'Lang\'ata Rd', 'Thika Rd'],
  Mombasa: ['Moi Ave', 'Nyali Rd', 'Digo Rd'],
  Kisumu: ['Oginga Odinga St', 'Jomo Kenyatta Hwy', 'Nairobi Rd'],
  Nakuru: ['Kenyatta Ave', 'Kanu St', 'Oginga Odinga Rd'],
  Eldoret: ['Uganda Rd', 'Oloo St', 'Kenyatta St'],
};
const BANKS = [['KCB Bank', ['Moi Avenue', 'Kisumu', 'Nakuru West']], ['Equity Bank', ['Westlands', 'Nyali', 'Eldoret']],
  ['Co-operative Bank', ['Upper Hill', 'Mombasa Road']], ['NCBA Bank', ['Village Market', 'Nakuru']], ['Absa Bank Kenya', ['Kenyatta Avenue']]];
const MODES = ['phone', 'email', 'sms', 'whatsapp'];

module.exports = defineSeed({
  name: 'landlords',
  run({ db, kit, demo, insert }) {
    const agentId = demo.agentId;
    const taken = db.prepare('SELECT COUNT(*) AS n FROM landlords WHERE agent_id = ?').get(agentId).n;
    const towns = Object.keys(STREETS);
    const usedCompanies = new Set();
    const rows = [];
    for (let i = 0; i < 40; i += 1) {
      const person = kit.person();
      const town = towns[i % towns.length];
      let company = null;
      if (i % 3 !== 2) {
        do {
          company = `${kit.pick(COMPANY_NAMES)} ${kit.pick(COMPANY_WORDS)}${kit.chance(0.5) ? ' Ltd' : ''}`;
        } while (usedCompanies.has(company));
        usedCompanies.add(company);
      }
      const stamp = kit.at(-kit.int(60 * 24 * 20, 60 * 24 * 700));
      const archived = i === 17 || i === 33;
      const status = archived ? 'archived' : (i % 11 === 4 ? 'inactive' : 'active');
      rows.push({
        agent_id: agentId,
        user_id: null,
        landlord_code: kit.code('LL', taken + i + 1),
        company_name: company,
        contact_name: person.full_name,
        email: kit.email(person.first_name, person.last_name, company ? 'landlords.co.ke' : 'mail.co.ke'),
        phone: kit.phone(),
        alternate_phone: kit.chance(0.3) ? kit.phone() : null,
        identification_number: kit.nationalId(),
        preferred_contact_mode: kit.pick(MODES),
        physical_address: `${kit.int(1, 400)} ${kit.pick(STREETS[town])}, ${town}`,
        notes: kit.chance(0.25) ? 'Prefers settlements before the 5th of the month.' : null,
        status,
        archived_at: archived ? kit.at(-kit.int(60, 60 * 24 * 10)) : null,
        created_at: stamp,
        updated_at: stamp,
      });
    }
    const ids = insert('landlords', rows);

    const details = [];
    ids.forEach((landlordId, i) => {
      if (i % 2 === 1) return;
      const stamp = rows[i].created_at;
      const holder = rows[i].company_name || rows[i].contact_name;
      const base = { landlord_id: landlordId, status: 'active', notes: null, created_at: stamp, updated_at: stamp };
      const [bank, branches] = BANKS[i % BANKS.length];
      const kind = i % 10;
      if (kind === 0 || kind === 4) {
        details.push({ ...base, payment_method: 'bank_transfer', account_name: holder, account_number: `01${kit.int(10000000, 99999999)}`, bank_name: bank, bank_branch: kit.pick(branches), is_primary: 1 });
        details.push({ ...base, payment_method: 'mobile_money', mobile_money_number: rows[i].phone, is_primary: 0 });
      } else if (kind === 2) {
        details.push({ ...base, payment_method: 'mobile_money', mobile_money_number: rows[i].phone, is_primary: 1 });
      } else if (kind === 6) {
        details.push({ ...base, payment_method: 'paybill', paybill_number: String(kit.int(100000, 999999)), paybill_account_number: rows[i].landlord_code, is_primary: 1 });
      } else {
        details.push({ ...base, payment_method: 'bank_transfer', account_name: holder, account_number: `11${kit.int(10000000, 99999999)}`, bank_name: bank, bank_branch: kit.pick(branches), is_primary: 1 });
      }
    });
    // One cheque and one cash record among them.
    details.push({ landlord_id: ids[1], payment_method: 'cheque', account_name: rows[1].contact_name, account_number: '0099887766', bank_name: 'Family Bank', bank_branch: 'Nakuru', status: 'active', is_primary: 1, notes: 'Collect at the office', created_at: rows[1].created_at, updated_at: rows[1].created_at });
    details.push({ landlord_id: ids[3], payment_method: 'cash', status: 'active', is_primary: 1, notes: 'Paid at the Kisumu office', created_at: rows[3].created_at, updated_at: rows[3].created_at });
    insert('landlord_payment_details', details);
  },
});
