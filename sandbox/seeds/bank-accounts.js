'use strict';

const { defineSeed } = require('../lib/seed');

// More banks and accounts for the demo agency, so the banking lists run to
// several pages: seven banks of their own (one with no accounts, one closed),
// accounts in Nairobi and Mombasa branches, a few inactive and one overdraft
// account in the red. The five banks of the core seed stay as they are.
module.exports = defineSeed({
  name: 'bank-accounts',
  run({ db, insert, kit, demo }) {
    const stamp = kit.at(-60 * 24 * 200);
    const banks = [
      { name: 'Standard Chartered Kenya', description: 'Corporate account for large landlords', is_active: 1 },
      { name: 'Absa Bank Kenya', description: 'Mombasa portfolio collections', is_active: 1 },
      { name: 'I&M Bank', description: 'Service charge and sinking funds', is_active: 1 },
      { name: 'Stanbic Bank Kenya', description: 'Landlord payouts', is_active: 1 },
      { name: 'Diamond Trust Bank', description: 'Deposits held in trust', is_active: 1 },
      { name: 'Sidian Bank', description: 'Petty cash top-ups', is_active: 1 },
      { name: 'Kingdom Bank', description: 'Former payroll bank', is_active: 0 },
    ];
    const ids = insert('banks', banks.map((b) => ({ agent_id: demo.agentId, created_at: stamp, updated_at: stamp, ...b })));
    const [stanchart, absa, im, stanbic, dtb, sidian] = ids;
    const accounts = [
      [stanchart, 'Makao Homes Corporate', '0102034455601', 'business', '02', 'Chiromo, Nairobi', 500000, 2415600],
      [stanchart, 'Makao Homes Service Charge', '0102034455602', 'current', '02', 'Chiromo, Nairobi', 0, 318250],
      [absa, 'Makao Homes Mombasa Collections', '2034567812', 'current', '017', 'Moi Avenue, Mombasa', 120000, 1187400],
      [absa, 'Makao Homes Nyali Deposits', '2034567813', 'savings', '017', 'Nyali, Mombasa', 80000, 640000],
      [im, 'Makao Homes Sinking Fund', '00512233441', 'savings', '057', 'Kenyatta Avenue, Nairobi', 200000, 905300],
      [im, 'Makao Homes Old Sinking Fund', '00512233400', 'savings', '057', 'Kenyatta Avenue, Nairobi', 0, 0, { is_active: 0 }],
      [stanbic, 'Makao Homes Payouts', '0100007788990', 'business', '001', 'Upper Hill, Nairobi', 0, -184500, { can_go_overdraft: 1, minimum_balance: 0 }],
      [stanbic, 'Makao Homes Payouts (Mombasa)', '0100007788991', 'current', '006', 'Nkrumah Road, Mombasa', 0, 215000],
      [dtb, 'Makao Homes Tenant Deposits', '0345612001', 'savings', '012', 'Westlands, Nairobi', 300000, 1962750],
      [dtb, 'Makao Homes Deposits 2019', '0345612000', 'savings', '012', 'Westlands, Nairobi', 0, 0, { is_active: 0 }],
      [sidian, 'Makao Homes Petty Cash', '01890045612', 'current', '003', 'Mombasa Road, Nairobi', 20000, 48300],
    ];
    insert('bank_accounts', accounts.map(([bank, name, number, type, code, branch, opening, current, extra]) => ({
      agent_id: demo.agentId, bank_id: bank, account_name: name, account_number: number, account_type: type,
      branch_code: code, branch_name: branch, currency: 'KES', opening_balance: opening, current_balance: current,
      minimum_balance: 0, can_go_overdraft: 0, is_active: 1, created_at: stamp, updated_at: stamp, ...(extra || {}),
    })));
  },
});
