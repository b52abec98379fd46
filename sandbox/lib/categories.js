'use strict';

// Notification categories each kind of account may switch per channel.
const CATEGORIES = {
  agent_staff: [
    'tenant_management', 'landlord_management', 'landlord_settlements', 'property_updates',
    'maintenance_requests', 'tenant_payments', 'billing_and_invoices', 'tenant_support',
    'system_and_broadcasts',
  ],
  landlord: ['account_updates', 'settlements', 'maintenance_updates', 'property_updates', 'support_messages'],
  tenant: [
    'account_updates', 'billing_reminders', 'payment_confirmations', 'maintenance_updates',
    'deposit_updates', 'support_messages',
  ],
  guest: [],
};

const CHANNELS = ['push', 'email', 'sms'];

function categoriesFor(userType) {
  return CATEGORIES[userType] || [];
}

module.exports = { CATEGORIES, CHANNELS, categoriesFor };
