#pragma once

#include <QString>
#include <optional>

// How a payment's method reads in the payment lists: the colour family it is
// drawn in and its text.
namespace PaymentMethods {
// "green", "blue", "teal", "orange", "purple", "brown", "indigo" or "grey", for the method in any case.
QString family(const std::optional<QString>& method);
// "mpesa_manual" reads MPESA MANUAL; "N/A" when absent.
QString text(const std::optional<QString>& method);
} // namespace PaymentMethods
