/*
 * Fills a form from one stored request and turns it back into an update body for the controller.
 * The constructor builds the fields from its own copy of the request, and a zero-delay timer then
 * starts a look-up that awaits the property list and the units, swapping in listed names unless
 * the agent has chosen meanwhile. Pressing Save runs the field rules, builds the body and awaits
 * the controller. Because the dialog can close during any wait, the coroutines watch it through a
 * QPointer and test that before touching members again.
 */
#include "maintenance/screens/edit_maintenance_request_dialog.h"

#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/request_form_parts.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rating_stars.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>




namespace {

// The list fills the drop-down and also decides which stored priorities are accepted, so a value
// added here becomes both choosable and valid.
const QStringList& editPriorities()
{
    static const QStringList v{"low", "medium", "high", "urgent"};
    return v;
}

// These are the values sent as "status"; their order is the order shown, and editSelect falls back
// to the first one.
const QStringList& editStatuses()
{
    static const QStringList v{"pending", "in_progress", "completed", "closed", "cancelled"};
    return v;
}

// Pairs of sent value and shown label. The labels are fixed English here, unlike priorities and
// statuses, which go through translation.
const QList<QPair<QString, QString>>& editAssignmentStatuses()
{
    static const QList<QPair<QString, QString>> v{{"assigned", "Assigned"},       {"acknowledged", "Acknowledged"},
                                                  {"in_progress", "In Progress"}, {"completed", "Completed"},
                                                  {"declined", "Declined"},       {"cancelled", "Cancelled"}};
    return v;
}

// Each value doubles as its own translation key, so a new priority or status needs a matching
// entry in the translations.
QList<QPair<QString, QString>> editTranslated(const QStringList& values)
{
    QList<QPair<QString, QString>> out;
    for (const QString& v : values)
        out.append({v, trKey(v)});
    return out;
}

// Takes the request by reference because it runs before the constructor moves it into the member.
// Without an id the title simply ends after the "#".
FormDialog::Options editDialogOptions(const Maintenance& request)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Edit Request #") + (request.id ? QString::number(*request.id) : QString());
    o.submitLabel = QStringLiteral("Save");
    o.objectName = QStringLiteral("EditMaintenanceRequestDialog");
    return o;
}

// findData gives -1 for a value the box lacks; clamping to 0 selects the first entry instead of
// leaving the box blank, which would send an empty string.
void editSelect(QComboBox* box, const QString& value)
{
    box->setCurrentIndex(std::max(0, box->findData(value)));
}

// An emptied text goes as an explicit JSON null, so the key is still present in the body.
QJsonValue editOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// An absent amount becomes null, which stays distinct from an amount of zero.
QJsonValue editAmount(const std::optional<Money>& v)
{
    return v ? v->toJson() : QJsonValue(QJsonValue::Null);
}

} // namespace

// A whole amount keeps one decimal place (1500 reads 1500.0).
QString EditMaintenanceRequestDialog::costText(const std::optional<Money>& amount) { return amount ? amount->shortest() : QString(); }

// A missing or unlisted priority reads as "medium". Matching is exact, so "High" with a capital
// also becomes "medium".
QString EditMaintenanceRequestDialog::normalisedPriority(const std::optional<QString>& priority)
{
    return priority && editPriorities().contains(*priority) ? *priority : QStringLiteral("medium");
}

// Missing and unlisted statuses read as "pending", and since the body carries the status on each
// save, that replacement is what gets sent.
QString EditMaintenanceRequestDialog::normalisedStatus(const std::optional<QString>& status)
{
    return status && editStatuses().contains(*status) ? *status : QStringLiteral("pending");
}

// "rejected" is read as "declined", the value the drop-down offers. A missing status becomes an
// empty string, matches no entry and ends as "assigned", as does any other unlisted value.
QString EditMaintenanceRequestDialog::normalisedAssignmentStatus(const std::optional<QString>& status)
{
    const QString read = status && *status == QLatin1String("rejected") ? QStringLiteral("declined") : status.value_or(QString());
    for (const auto& [value, label] : editAssignmentStatuses())
        if (value == read)
            return read;
    return QStringLiteral("assigned");
}

// The base class is initialised before the members, so the options read the request while it is
// still whole; from then on only _request may be used, as the parameter has been moved from.
EditMaintenanceRequestDialog::EditMaintenanceRequestDialog(Maintenance request, MaintenanceController* controller,
                                                           const QWidget* context)
    : FormDialog(editDialogOptions(request), context), _request(std::move(request)), _controller(controller)
{
    const QString idText = _request.id ? QString::number(*_request.id) : QString();
    body()->addWidget(agent::RequestFormParts::banner(QStringLiteral("editRequestBanner"), QStringLiteral("Edit Request #") + idText,
                                    QStringLiteral("Modify maintenance request details")));

    // The title is the one text field here given a required message, and its limit is 190
    // characters.
    TextField::Options titleOptions;
    titleOptions.requiredMessage = trKey(QStringLiteral("title_required"));
    titleOptions.maxLength = 190;
    titleOptions.maxLengthMessage = QStringLiteral("Must not exceed 190 characters");
    titleOptions.initialText = _request.title.value_or(QString());
    _title = addText(QStringLiteral("titleField"), trKey(QStringLiteral("title")) + QStringLiteral(" *"), titleOptions);
    TextField::Options areaOptions;
    areaOptions.lines = 3;
    areaOptions.initialText = _request.description.value_or(QString());
    _description = addText(QStringLiteral("descriptionField"), trKey(QStringLiteral("description")), areaOptions);

    // The stored value is normalised before selecting, so an unlisted priority lands on "medium"
    // and not on the first entry, "low".
    _priority = agent::RequestFormParts::combo(QStringLiteral("priorityField"), editTranslated(editPriorities()));
    editSelect(_priority, normalisedPriority(_request.priority));
    _status = agent::RequestFormParts::combo(QStringLiteral("statusField"), editTranslated(editStatuses()));
    editSelect(_status, normalisedStatus(_request.status));
    addRow({new FormField(QStringLiteral("priorityField"), trKey(QStringLiteral("priority")), _priority),
            new FormField(QStringLiteral("statusField"), trKey(QStringLiteral("status")), _status)});

    agent::RequestPickers::Options pickOptions;
    pickOptions.unitLabel = QStringLiteral("Unit");
    // No unassign call exists: while a vendor is assigned it can only be replaced.
    pickOptions.offerNoVendor = !_request.assignedVendorId.has_value();
    // The pickers own the property, unit and vendor choices; requestBody reads the ids from here,
    // so the fields below are only placed in the layout.
    _pickers = new agent::RequestPickers(_controller, pickOptions, this);
    addRow({_pickers->propertyField(), _pickers->unitField()});
    // A unit is preset only together with its property. Without a stored name the label is built
    // from the id, so unit 7 shows as "Unit #7" until the look-up finds better.
    if (_request.propertyId) {
        std::optional<QPair<qint64, QString>> unit;
        if (_request.unitId)
            unit = qMakePair(*_request.unitId, _request.unitLabel.value_or(QStringLiteral("Unit #") + QString::number(*_request.unitId)));
        _pickers->presetProperty(*_request.propertyId,
                                 _request.propertyName.value_or(QStringLiteral("Property #") + QString::number(*_request.propertyId)),
                                 unit);
    }

    // These starting amounts are what requestBody compares against to tell whether the agent
    // changed a cost, so they must not be updated while the dialog is open.
    _startEstimate = _request.costEstimate;
    _startActual = _request.actualCost;
    TextField::Options estimateOptions;
    estimateOptions.initialText = costText(_request.costEstimate);
    TextField::Options actualOptions;
    actualOptions.initialText = costText(_request.actualCost);
    _costEstimate = new TextField(QStringLiteral("costEstimateField"), QStringLiteral("Cost Estimate"), estimateOptions);
    // The rule reads the field when it is checked, not now, so it can refer to the member that was
    // assigned just above.
    _costEstimate->addRule([this] {
        return agent::RequestFormParts::costMessage(_costEstimate->text(), trKey(QStringLiteral("invalid_cost_estimate")));
    });
    _actualCost = new TextField(QStringLiteral("actualCostField"), trKey(QStringLiteral("actual_cost")), actualOptions);
    _actualCost->addRule([this] { return agent::RequestFormParts::costMessage(_actualCost->text(), QStringLiteral("Please enter a valid actual cost")); });
    addRow({_costEstimate, _actualCost});

    add(_pickers->vendorField());
    // The vendor is chosen by id with an empty label, and the name is supplied separately; a
    // request without a stored vendor name shows, for id 12, "Vendor #12".
    if (_request.assignedVendorId) {
        _pickers->chooseVendor(QVariant::fromValue(*_request.assignedVendorId), QString());
        _pickers->setKnownVendor(*_request.assignedVendorId,
                                 _request.vendorName.value_or(QStringLiteral("Vendor #") + QString::number(*_request.assignedVendorId)));
    }

    _assignment = agent::RequestFormParts::combo(QStringLiteral("assignmentStatusField"), editAssignmentStatuses());
    // Selecting before the signal is connected keeps the pre-fill from running the handler, which
    // needs the slider and the stars box created further down.
    editSelect(_assignment, normalisedAssignmentStatus(_request.vendorAssignmentStatus));
    add(new FormField(QStringLiteral("assignmentStatusField"), QStringLiteral("Vendor Assignment Status"), _assignment));
    connect(_assignment, &QComboBox::currentIndexChanged, this, [this] {
        // Leaving "completed" drops the rating; coming back starts without one.
        setVendorRating(std::nullopt);
        syncRatingSection();
    });

    // The section is built whatever the status is and only shown or hidden later, so the rating
    // code can rely on its widgets existing.
    _ratingSection = new QWidget;
    _ratingSection->setObjectName(QStringLiteral("ratingSection"));
    auto* ratingColumn = new QVBoxLayout(_ratingSection);
    ratingColumn->setContentsMargins(0, 0, 0, 0);
    ratingColumn->addWidget(PlainLabel::make(QStringLiteral("Rate Vendor Performance"), 14, QFont::Bold, ThemeController::current().textPrimary));
    auto* ratingRow = new QHBoxLayout;
    auto* starsHolder = new QWidget;
    _starsBox = new QVBoxLayout(starsHolder);
    _starsBox->setContentsMargins(0, 0, 0, 0);
    ratingRow->addWidget(starsHolder);
    _slider = new QSlider(Qt::Horizontal);
    _slider->setObjectName(QStringLiteral("vendorRatingSlider"));
    _slider->setAccessibleName(QStringLiteral("Rate Vendor Performance"));
    _slider->setRange(0, 5);
    _slider->setSingleStep(1);
    _slider->setPageStep(1);
    _slider->setTickPosition(QSlider::TicksBelow);
    _slider->setTickInterval(1);
    ratingRow->addWidget(_slider, 1);
    ratingColumn->addLayout(ratingRow);
    body()->addWidget(_ratingSection);
    // Any move of the slider counts as a rating, including a move back to 0, which stores 0.0 and
    // not "no rating".
    connect(_slider, &QSlider::valueChanged, this, [this](int v) { setVendorRating(double(v)); });
    // Both calls need the slider and stars box in place. They start the form without a rating even
    // when the stored assignment is already completed.
    setVendorRating(std::nullopt);
    syncRatingSection();

    TextField::Options notesOptions;
    notesOptions.lines = 3;
    notesOptions.initialText = _request.notes.value_or(QString());
    _notes = addText(QStringLiteral("notesField"), QStringLiteral("Notes"), notesOptions);

    // The base form calls this when it submits; the task's result tells it whether the save
    // succeeded.
    setReportedSubmit([this]() { return _submit(); });
    // Save depends on two states, the controller's loading and the form's own busy state, so a
    // change in either one re-evaluates the button.
    connect(_controller, &MaintenanceController::isLoadingChanged, this, [this] { syncSave(); });
    connect(this, &FormDialog::busyChanged, this, [this] { syncSave(); });
    syncSave();

    // The flag is true only while the controller holds no vendors yet. The call is not awaited, so
    // the form can open before the list arrives.
    fireAndForget(_controller->fetchVendorsForDropdown(_controller->vendorsForDropdown().isEmpty()), QStringLiteral("maintenance"));
    // The property and unit look-up waits for the first frame.
    QTimer::singleShot(0, this, [this] { fireAndForget(matchPlace(), QStringLiteral("maintenance")); });
}

QCoro::Task<bool> EditMaintenanceRequestDialog::open(QWidget* context, MaintenanceController* controller, Maintenance request)
{
    auto* dialog = new EditMaintenanceRequestDialog(std::move(request), controller, context);
    co_return co_await FormDialog::open(dialog, context) == ModalHost::Accepted;
}

// While the form is busy the button is left alone, because the form manages it then. The
// busyChanged connection calls this again afterwards, which picks up a loading change that came in
// between.
void EditMaintenanceRequestDialog::syncSave()
{
    if (!isBusy())
        submitButton()->setEnabled(!_controller->isLoading());
}

// Stores the rating and replaces the stars widget with a new one. No rating draws as 0 stars, yet
// _vendorRating stays empty so that requestBody can leave it out. The slider's position is not
// moved here.
void EditMaintenanceRequestDialog::setVendorRating(std::optional<double> rating)
{
    _vendorRating = rating;
    // Deletion is deferred to the event loop, so the old stars are not destroyed in the middle of
    // the signal handling that led here.
    if (_stars)
        _stars->deleteLater();
    _stars = new RatingStars(rating.value_or(0), 24, true);
    _stars->setObjectName(QStringLiteral("vendorRatingStars"));
    _starsBox->addWidget(_stars);
    _slider->setToolTip(RatingStars::valueText(rating.value_or(0)));
}

// Brings the slider and the section's visibility in line with the stored rating and the chosen
// assignment status.
void EditMaintenanceRequestDialog::syncRatingSection()
{
    const bool completed = _assignment->currentData().toString() == QLatin1String("completed");
    // Without blocking, resetting the slider from 4 to 0 would emit valueChanged and store a
    // rating of 0.0 in place of the empty one.
    _slider->blockSignals(true);
    _slider->setValue(int(std::lround(_vendorRating.value_or(0))));
    _slider->blockSignals(false);
    _ratingSection->setVisible(completed);
}

// Needs a visible dialog: run straight from the constructor it would find the dialog hidden and
// stop at once, hence the timer. Each early exit goes through finish, so startUpFinished is
// emitted as long as the dialog still exists.
QCoro::Task<void> EditMaintenanceRequestDialog::matchPlace()
{
    QPointer<EditMaintenanceRequestDialog> self(this);
    QPointer<MaintenanceController> c(_controller);
    const std::function<void()> finish = [&self] {
        if (!self)
            return;
        self->_startUpDone = true;
        Q_EMIT self->startUpFinished();
    };
    // True when the dialog is destroyed or merely hidden. The tests below put it first so that
    // short-circuiting keeps them off members of a destroyed dialog.
    const std::function<bool()> closed = [&self] { return !self || !self->isVisible(); };
    if (closed() || !c) {
        finish();
        co_return;
    }
    co_await c->fetchPropertiesForDropdown(c->propertiesForDropdown().isEmpty());
    // The agent may have picked another property during the wait; that choice wins and the look-up
    // ends.
    if (closed() || !c || !_request.propertyId || _pickers->agentChoseProperty()) {
        finish();
        co_return;
    }
    const qint64 propertyId = *_request.propertyId;
    std::optional<QJsonObject> match;
    for (const QJsonObject& p : c->propertiesForDropdown())
        if (agent::RequestPickers::intId(p.value(QStringLiteral("id"))) == propertyId) {
            match = p;
            break;
        }
    // Not among the active properties: the request's own stays chosen.
    if (!match) {
        finish();
        co_return;
    }
    // The unit is passed along with the property so that re-presetting the property under its
    // listed name keeps the request's unit.
    std::optional<QPair<qint64, QString>> keptUnit;
    if (_request.unitId && !_pickers->agentChoseUnit())
        keptUnit = qMakePair(*_request.unitId, _request.unitLabel.value_or(QStringLiteral("Unit #") + QString::number(*_request.unitId)));
    if (!_pickers->agentChoseUnit())
        _pickers->presetProperty(propertyId, agent::RequestPickers::propertyDisplay(*match), keptUnit);
    co_await c->fetchUnitsForPropertyDropdown(QString::number(propertyId));
    // Everything is tested again because the second wait gives the agent another chance to choose
    // or close. Only an untouched place gets its unit selected from the fetched list.
    if (closed() || !c || !_request.unitId || _pickers->agentChoseProperty() || _pickers->agentChoseUnit()) {
        finish();
        co_return;
    }
    _pickers->selectUnit(*_request.unitId);
    finish();
}

// Builds the body from the current field state without changing anything. The eleven base keys are
// present each time, with null for empty ones; the vendor amounts and the rating are added only
// under the conditions below.
QJsonObject EditMaintenanceRequestDialog::requestBody() const
{
    const std::optional<Money> estimate = agent::RequestFormParts::costValue(_costEstimate->text());
    const std::optional<Money> actual = agent::RequestFormParts::costValue(_actualCost->text());
    const std::optional<qint64> propertyId = _pickers->propertyId();
    const std::optional<qint64> unitId = _pickers->unitId();
    const std::optional<qint64> vendorId = _pickers->vendorId();
    const QString assignment = _assignment->currentData().toString();
    QJsonObject body{
        {QStringLiteral("title"), _title->text().trimmed()},
        {QStringLiteral("description"), editOrNull(_description->text().trimmed())},
        {QStringLiteral("priority"), _priority->currentData().toString()},
        {QStringLiteral("status"), _status->currentData().toString()},
        {QStringLiteral("property_id"), propertyId ? QJsonValue(*propertyId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("unit_id"), unitId ? QJsonValue(*unitId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("cost_estimate"), editAmount(estimate)},
        {QStringLiteral("actual_cost"), editAmount(actual)},
        {QStringLiteral("notes"), editOrNull(_notes->text().trimmed())},
        {QStringLiteral("vendor_id"), vendorId ? QJsonValue(*vendorId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("vendor_assignment_status"), assignment},
    };
    // A vendor's own quote or final amount is replaced only by a cost the agent changed here.
    if (estimate != _startEstimate)
        body.insert(QStringLiteral("vendor_quote_amount"), editAmount(estimate));
    // Amounts are compared as optionals, so emptying a cost that had a value counts as a change
    // and sends null here, while a field empty from the start adds no key.
    if (actual != _startActual)
        body.insert(QStringLiteral("vendor_final_amount"), editAmount(actual));
    // The rating goes only when one was set during this edit; saving a completed assignment
    // without touching the slider sends no vendor_rating key.
    if (assignment == QLatin1String("completed") && _vendorRating)
        body.insert(QStringLiteral("vendor_rating"), *_vendorRating);
    return body;
}

// Reads everything it needs before the wait and returns false if the dialog is gone afterwards,
// even when the update itself went through.
QCoro::Task<bool> EditMaintenanceRequestDialog::_submit()
{
    QPointer<EditMaintenanceRequestDialog> self(this);
    const QString id = _request.id ? QString::number(*_request.id) : QString();
    // The vendor this request has now: the page's fresher copy of this same request, else the one edited.
    const std::optional<Maintenance> shown = _controller->selectedMaintenanceFor(id);
    // When a fresher copy exists its vendor is taken even if empty; the edited request's vendor is
    // used only when there is no such copy.
    const std::optional<qint64> assigned = shown ? shown->assignedVendorId : _request.assignedVendorId;
    const QJsonObject body = requestBody();
    const bool ok = co_await _controller->updateMaintenanceRequest(id, body, assigned);
    if (!self)
        co_return false;
    co_return ok;
}
