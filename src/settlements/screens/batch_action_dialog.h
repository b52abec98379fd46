#pragma once

#include "foundation/list/latest_request.h"
#include "foundation/money/money.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "settlements/models/batch_checks.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BankAccountPickers;
class CashApiService;
class FormDialog;
class PlainLabel;
class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// Approves or pays out many settlements with one request. It gathers every
// settlement matching the list's filters (all ticked), lets the user untick
// some or change the filters, checks the statuses against the action, asks
// for confirmation and sends the batch. Only the latest candidate load
// counts; "Continue" waits for it and does nothing while a batch runs. After
// a successful batch the list is reloaded, however the success dialog closes.
class BatchActionDialog : public QObject {
    Q_OBJECT
public:
    // How a refusal dialog came to be opened.
    enum class Trigger { Continue, ActionChoice };

    BatchActionDialog(FormDialog* dialog, LandlordSettlementsController* controller);

    static FormDialog* make(LandlordSettlementsController* controller, QWidget* context);
    // Opens it over `context`; completes when it (and a success dialog) has closed.
    static QCoro::Task<void> open(QWidget* context, LandlordSettlementsController* controller);

    FormDialog* dialog() const { return _dialog; }
    // ---- the state
    std::optional<QString> action() const { return _action; }
    std::optional<QString> paymentMethod() const { return _method; }
    const QList<QJsonObject>& batchRows() const { return _rows; }
    const QSet<qint64>& selection() const { return _selection; }
    bool batchLoaded() const { return _loaded; }
    bool batchLoading() const { return _loading; }
    std::optional<QString> batchError() const { return _error; }
    bool detailsShown() const { return _details; }
    bool cashLoading() const { return _cashLoading; }
    Money cashBalance() const { return _cash; }
    // The selected rows in batch order and their total.
    QList<QJsonObject> selectedRows() const;
    Money selectedTotal() const;
    bool canContinue() const;
    // One of its own dialogs (filters, a refusal, the confirmation) is open,
    // or its answer is still being applied.
    bool innerDialogOpen() const { return _inner > 0; }

    // ---- its widgets
    QToolButton* modifyFiltersButton() const { return _modify; }
    // Label and value of the five filter lines.
    QList<QPair<QString, QString>> filterSummary() const;
    QWidget* loadingPanel() const { return _loadingPanel; }
    QWidget* errorPanel() const { return _errorPanel; }
    PlainLabel* errorLine() const { return _errorLine; }
    QWidget* summaryPanel() const { return _summaryPanel; }
    PlainLabel* itemsValue() const { return _items; }
    PlainLabel* totalValue() const { return _total; }
    QPushButton* detailsButton() const { return _detailsButton; }
    QWidget* detailsList() const { return _detailsList; }
    // The details list's boxes, one per batch row in order.
    QList<QCheckBox*> rowBoxes() const { return _boxes; }
    QComboBox* actionBox() const { return _actionBox; }
    QWidget* paymentPanel() const { return _paymentPanel; }
    QComboBox* methodBox() const { return _methodBox; }
    BankAccountPickers* pickers() const { return _pickers; }
    QWidget* cashSpinner() const { return _cashSpinner; }
    PlainLabel* cashValue() const { return _cashValue; }
    QPushButton* continueButton() const;

    // ---- what the controls do
    // Loads the candidates afresh with the filters in force.
    void loadBatchData();
    void setDetailsShown(bool shown);
    // Ticks or unticks the row of `id` (an id the batch does not hold does nothing).
    void setSelected(qint64 id, bool selected);
    // The action pick-list's choice: checked first, put in force when it passes.
    void chooseAction(const QString& action);
    void chooseMethod(const QString& method);
    // "Continue": the check of the action in force, then the confirmation and
    // the batch. True after a successful batch.
    QCoro::Task<bool> continuePressed();
    // The "Modify Filters" sub-dialog; completes when it has closed.
    QCoro::Task<void> showFilterDialog();

    // The refusal dialog of a check; true when it removed the refused rows.
    static QCoro::Task<bool> showRefusal(QWidget* context, Trigger trigger, const QString& action,
                                         const BatchChecks::Result& result);
    // The refusal dialog's content (title, lead text, hint, cards, the box).
    static FormDialog* makeRefusal(QWidget* context, Trigger trigger, const QString& action, const BatchChecks::Result& result,
                                   QCheckBox** removeBox);

Q_SIGNALS:
    void changed();

private:
    void buildFilterPanel(QVBoxLayout* body);
    void buildSummary(QVBoxLayout* body);
    void buildActionPanel(QVBoxLayout* body);
    void buildPaymentPanel(QVBoxLayout* body);
    void fillDetails();
    void loadCash();
    void sync();
    // The confirmation; true for "Confirm & Process".
    QCoro::Task<bool> confirm();
    QCoro::Task<bool> submit();

    // What a successful batch left for the success dialog; outlives the dialog.
    struct Outcome {
        QString action;
        std::optional<LandlordSettlementsController::BatchResult> result;
    };
    std::shared_ptr<Outcome> _outcome = std::make_shared<Outcome>();

    QPointer<FormDialog> _dialog;
    QPointer<LandlordSettlementsController> _c;
    CashApiService* _cashApi;

    std::optional<QString> _action;
    std::optional<QString> _method;
    QList<QJsonObject> _rows;
    QSet<qint64> _selection;
    bool _loaded = false;
    bool _loading = false;
    std::optional<QString> _error;
    bool _details = false;
    bool _cashLoading = false;
    Money _cash;
    int _inner = 0;
    LatestRequest _candidates;
    LatestRequest _cashRead;

    QToolButton* _modify = nullptr;
    QList<PlainLabel*> _filterValues;
    QWidget* _loadingPanel = nullptr;
    QWidget* _errorPanel = nullptr;
    PlainLabel* _errorLine = nullptr;
    QWidget* _summaryPanel = nullptr;
    PlainLabel* _items = nullptr;
    PlainLabel* _total = nullptr;
    QPushButton* _detailsButton = nullptr;
    QWidget* _detailsList = nullptr;
    QVBoxLayout* _detailsRows = nullptr;
    QList<QCheckBox*> _boxes;
    QComboBox* _actionBox = nullptr;
    QWidget* _paymentPanel = nullptr;
    QComboBox* _methodBox = nullptr;
    BankAccountPickers* _pickers = nullptr;
    QWidget* _bankField = nullptr;
    QWidget* _accountField = nullptr;
    QWidget* _bankSpinner = nullptr;
    QWidget* _accountSpinner = nullptr;
    QWidget* _cashSpinner = nullptr;
    QWidget* _cashBox = nullptr;
    PlainLabel* _cashValue = nullptr;
};
