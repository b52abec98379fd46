#pragma once

#include "lookups/api/lookups_api_service.h"
#include "ui/forms/bank_account_pickers.h"

// The bank pick-lists fed by the look-ups: the agency's banks, a bank's accounts.
inline BankAccountPickers::Source bankPickerSource(LookupsApiService* api = &LookupsApiService::registered())
{
    return {[api] { return api->banks(); }, [api](qint64 bank) { return api->bankAccounts(bank); }};
}
