'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body) => request(sb, method, path, { token: admin.accessToken, body });
const unmapped = () => call('GET', '/api/agent/billing/payments/unmapped?page=1&limit=5');

describe('channel inbox development route', () => {
  it('adds a payment that then waits in the unmapped list', async () => {
    const before = (await unmapped()).body.data;
    const account = (await call('GET', '/api/agent/banking/accounts?page=1&limit=1')).body.data;
    const accounts = Array.isArray(account) ? account : (account.data || account.items || []);
    const body = {
      provider_transaction_code: 'QWE1RTY2UI', transaction_amount: 4200.5, customer_name: 'Otieno Juma',
      customer_mobile_number: '254711222333', narration: 'UNIT B9 RENT', reason_details: 'The account reference matches no tenant',
    };
    if (accounts.length > 0) body.bank_account_id = accounts[0].id;
    const added = await request(sb, 'POST', '/__sandbox/unmapped-payments', { body });
    assert.equal(added.status, 201, added.text);
    const after = (await unmapped()).body.data;
    assert.equal(after.pagination.total, before.pagination.total + 1);
    const first = after.data[0];
    assert.equal(first.provider_transaction_code, 'QWE1RTY2UI');
    assert.equal(first.transaction_amount, 4200.5);
    assert.equal(first.inbox_payment_id, added.body.data.inbox_payment_id);
    if (accounts.length > 0) assert.equal(first.bank_account_id, accounts[0].id);
  });

  it('refuses an amount of 0 or less and an unknown agency', async () => {
    for (const amount of [0, -5, 'abc']) {
      const r = await request(sb, 'POST', '/__sandbox/unmapped-payments', { body: { transaction_amount: amount } });
      assert.equal(r.status, 422, String(amount));
    }
    const r = await request(sb, 'POST', '/__sandbox/unmapped-payments', { body: { transaction_amount: 10, agent_id: 999999 } });
    assert.equal(r.status, 404);
  });
});
