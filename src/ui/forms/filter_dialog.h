#pragma once

#include "ui/forms/searchable_pick_list.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DateField;
class QComboBox;
class QPushButton;
class QVBoxLayout;

// The filter panel of a list: choices are pending while it is open and take
// effect only with "Apply" (the caller applies the answered values); Cancel,
// the close button, an outside click or Esc drop them. The clear button
// answers Cleared. A centred box on wide windows, a panel sliding up from
// the bottom on mobile widths.
//
// Pending values are keyed like the list's filters; a key without a value is
// "all". Controls added with the helpers read and write them; custom
// controls use pendingValue / setPending.
class FilterDialog : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title = QStringLiteral("Filters");
        QString applyLabel = QStringLiteral("Apply Filters");
        QString clearLabel = QStringLiteral("Clear All");
        int width = 480;
        QString objectName = QStringLiteral("FilterDialog");
    };
    struct Choice {
        QString label{};
        QVariant value{};
    };
    enum class Outcome { Dismissed, Applied, Cleared };
    struct Result {
        Outcome outcome = Outcome::Dismissed;
        QVariantMap values; // the pending values for Applied; empty otherwise
    };
    // The layer's close code for the clear button.
    static constexpr int clearedCode = 2;

    FilterDialog(const QVariantMap& applied, const Options& options, const QWidget* context);

    QVariantMap pending() const { return _pending; }
    QVariant pendingValue(const QString& key) const { return _pending.value(key); }
    // An invalid or empty value removes the key ("all").
    void setPending(const QString& key, const QVariant& value);

    QVBoxLayout* body() const { return _body; }
    // A labelled control of the caller's own.
    void addSection(const QString& label, QWidget* control);
    // A drop-down whose first entry is `allLabel` (no value).
    QComboBox* addChoice(const QString& key, const QString& label, const QString& allLabel, const QList<Choice>& choices);
    // A pick-list field; the chosen row's text is kept under `labelKey` too
    // (when given), so the field can show it when the dialog opens again.
    PickField* addPick(const QString& key, const QString& labelKey, const QString& label,
                       SearchablePickList::Loader loader, SearchablePickList::Options options);
    // "Start Date" and "End Date" side by side, kept as "yyyy-MM-dd"; the
    // start can never be set after the end.
    void addDateRange(const QString& startKey, const QString& endKey, const QString& label,
                      QDate firstDate = QDate(2020, 1, 1), QDate lastDate = QDate::currentDate().addDays(365));

    QPushButton* applyButton() const { return _apply; }
    QPushButton* clearButton() const { return _clear; }

    // Shows the dialog over the window of `context` and completes with what
    // the user decided.
    static QCoro::Task<Result> open(FilterDialog* dialog, QWidget* context);

Q_SIGNALS:
    // A pending value changed (for callers that show the effect at once).
    void pendingChanged(const QString& key, const QVariant& value);
    // Apply, clear or close was pressed; the layer is closing.
    void decided(int code, const QVariantMap& pending);

private:
    void finish(int code);
    QString fieldName(const QString& key) const;

    Options _options;
    QVariantMap _pending;
    bool _asPanel = false;
    QVBoxLayout* _body;
    QPushButton* _apply;
    QPushButton* _clear;
};
