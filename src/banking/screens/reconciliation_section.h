/*
 * Declares a list page whose rows open one of two dialogs, chosen by whether the record is open;
 * static builders make the dialogs, so these can be built without a section.
 */
#pragma once

#include "banking/models/banking_records.h"
#include "ui/list/column_table_model.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BankingController;
class FormDialog;
class ListPageScaffold;

using ReconciliationsModel = ColumnTableModel<ReconciliationRecord>;

// The agency's reconciliations: open ones can be completed, closed ones read.
class ReconciliationSection : public QWidget {
    Q_OBJECT
public:
    explicit ReconciliationSection(BankingController* controller, QWidget* parent = nullptr);

    ListPageScaffold* page() const { return _page; }
    ReconciliationsModel* model() const { return _model; }

    // The builders return a dialog that is not yet shown; the caller opens it.
    static FormDialog* makeCreateDialog(BankingController* controller, QWidget* context);
    static FormDialog* makeCompleteDialog(BankingController* controller, const ReconciliationRecord& record,
                                          QWidget* context);
    static QWidget* makeDetailsDialog(const ReconciliationRecord& record);
    // Complete for an open record, the details otherwise.
    void openRecord(const ReconciliationRecord& record);

private:
    // Weak, because the section does not own the controller and must test it before use.
    QPointer<BankingController> _controller;
    ReconciliationsModel* _model;
    ListPageScaffold* _page;
};
