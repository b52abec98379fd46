/*
 * Runs two modal forms for a maintenance request: one picks its vendor, the other rates the job.
 * The entry functions check the ids, build a dialog and answer true when it closes as accepted. In
 * the vendor form the controller's pick-list goes through syncPick() into the combo box, the
 * selection goes into _chosen, and syncSubmit() turns that into the state of the "Assign" button.
 * In the rating form the slider drives setRating(), which keeps the stars, the label and the value
 * to send in step. Both dialogs hold the controller in a QPointer, which turns null when the
 * controller is destroyed.
 */
#include "maintenance/screens/maintenance_assignment_dialogs.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_rules.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rating_stars.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kAssignFailure = QStringLiteral("Assignment failed. Please try again.");
const QString kBadQuote = QStringLiteral("Please enter a valid quote amount");

// The fallback message is the same text that assign() throws, so a failure reads the same
// whichever of the two the form shows.
FormDialog::Options assignDialogOptions()
{
    FormDialog::Options o;
    o.title = QStringLiteral("Assign Vendor");
    o.submitLabel = QStringLiteral("Assign");
    o.cancelLabel = QStringLiteral("Cancel");
    o.maxWidth = 480;
    o.failureDisplay = FormDialog::FailureDisplay::Inline;
    o.fallbackMessage = kAssignFailure;
    o.lockFieldsWhileBusy = true;
    o.objectName = QStringLiteral("AssignVendorDialog");
    return o;
}

// Answers a box without a parent; the constructor's layout takes ownership when it adds it.
QWidget* assignmentWarning()
{
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("replaceVendorWarning"));
    // A bare QWidget does not reliably paint the background and border of a style sheet by itself;
    // this attribute makes it do so.
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one box. A rule without it would pass down to the icon and the text
    // and draw a border round each of them.
    box->setStyleSheet(QStringLiteral("#replaceVendorWarning { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(UiKit::css(Material::withOpacity(Material::amber, 0.12)),
                                UiKit::css(Material::withOpacity(Material::amber, 0.6))));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(UiKit::iconLabel(QStringLiteral("alert-triangle"), QStringLiteral("info-circle"), Material::orange, 20), 0,
                   Qt::AlignTop);
    row->addWidget(PlainLabel::make(QStringLiteral("Changing the vendor will automatically terminate the current assignment."),
                                    13, 500, Material::grey800, QStringLiteral("replaceVendorText"))
                       ->wrapped(),
                   1);
    return box;
}

// The texts are looked up each time a dialog is built, while the object name comes from the style,
// so the two pages' dialogs can be told apart.
FormDialog::Options ratingDialogOptions(const JobRatingDialog::Style& style)
{
    FormDialog::Options o;
    o.title = trKey(QStringLiteral("rate_job"));
    o.submitLabel = trKey(QStringLiteral("submit_rating"));
    o.cancelLabel = trKey(QStringLiteral("cancel"));
    o.maxWidth = 440;
    o.lockFieldsWhileBusy = true;
    o.objectName = style.objectName;
    return o;
}

} // namespace

// ---- vendor assignment ----

AssignVendorDialog::AssignVendorDialog(MaintenanceController* controller, const Maintenance& request, const QWidget* context)
    : FormDialog(assignDialogOptions(), context), _c(controller),
      _requestId(request.id ? QString::number(*request.id) : QString())
{
    // Only a replacement ends an existing assignment, so a request without a vendor gets no
    // warning.
    if (request.assignedVendorId)
        body()->addWidget(assignmentWarning());

    // The order in which the pages are added is fixed: 0 is the spinner, 1 the empty text, 2 the
    // box. syncPick(), syncSubmit() and pickState() all use these numbers.
    _pick = new QStackedWidget();
    _pick->setObjectName(QStringLiteral("vendorPick"));
    auto* loading = new QWidget();
    auto* spin = new QHBoxLayout(loading);
    spin->addStretch();
    spin->addWidget(new DotSpinner(Material::blue, 20));
    spin->addStretch();
    _pick->addWidget(loading);
    _pick->addWidget(PlainLabel::make(QStringLiteral("No active vendors found."), 13, 400, Material::grey600,
                                      QStringLiteral("noActiveVendors")));
    _vendorBox = new QComboBox();
    _vendorBox->setObjectName(QStringLiteral("vendorBox"));
    _vendorBox->setStyleSheet(UiKit::fieldStyle());
    _vendorBox->setPlaceholderText(QStringLiteral("Choose a vendor"));
    _pick->addWidget(new FormField(QStringLiteral("vendorBox"), QStringLiteral("Select Vendor"), _vendorBox));
    body()->addWidget(_pick);
    // Each item carries its vendor id as item data. Index -1 means that nothing is selected and
    // clears _chosen. Refills by syncPick() do not come through here, since that method blocks the
    // box's signals.
    connect(_vendorBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QVariant id = index >= 0 ? _vendorBox->itemData(index) : QVariant();
        _chosen = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
        syncSubmit();
    });

    TextField::Options quote;
    quote.placeholder = QStringLiteral("Enter estimated cost in KSh");
    quote.prefix = QStringLiteral("KSh ");
    _quote = addText(QStringLiteral("quoteAmount"), QStringLiteral("Quote Amount (Optional)"), quote);
    // The hint only suggests a keyboard to an input method and filters nothing; readQuote()
    // decides what is accepted.
    if (_quote->lineEdit())
        _quote->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    TextField::Options notes;
    notes.placeholder = QStringLiteral("Instructions for the vendor");
    notes.lines = 3;
    _notes = addText(QStringLiteral("assignmentNotes"), QStringLiteral("Assignment Notes (Optional)"), notes);

    // The amount is parsed here only to judge the text. assign() parses it again to get the value
    // it sends.
    setFormCheck([this] {
        std::optional<Money> ignored;
        if (readQuote(_quote->text(), &ignored))
            return true;
        showInlineError(kBadQuote);
        return false;
    });
    setReportedSubmit([this] { return assign(); });
    // syncSubmit() does nothing while the form is busy. Running it again when the busy state
    // changes applies a pick-list change that arrived in the meantime.
    connect(this, &FormDialog::busyChanged, this, [this] { syncSubmit(); });
    if (_c)
        connect(_c, &MaintenanceController::pickListsChanged, this, [this] { syncPick(); });
    // The pick-list may have been loaded before the connection above was made, and then no signal
    // would come, so the first fill is done by hand.
    syncPick();
}

// Blank text gives true and no quote; unreadable or negative text gives false and no quote; the
// rest gives true and the amount, with 0 allowed. The output is reset first, so a refused text
// cannot leave an older amount behind. `quote` must not be null.
bool AssignVendorDialog::readQuote(const QString& text, std::optional<Money>* quote)
{
    *quote = std::nullopt;
    if (text.trimmed().isEmpty())
        return true;
    const std::optional<Money> amount = FormRules::parseAmount(text);
    if (!amount || amount->isNegative())
        return false;
    *quote = amount;
    return true;
}

QString AssignVendorDialog::pickState() const
{
    switch (_pick->currentIndex()) {
    case 0:
        return QStringLiteral("loading");
    case 1:
        return QStringLiteral("empty");
    default:
        return QStringLiteral("list");
    }
}

// Carries the choice over by vendor id, not by position. With vendor 7 chosen at index 0 and a new
// list of 3 and 7, the selection moves to index 1; if 7 is no longer listed, nothing stays chosen.
// Without a controller the list counts as empty and not loading.
void AssignVendorDialog::syncPick()
{
    const bool loading = _c && _c->isLoadingVendorsForDropdown();
    const QList<MaintenanceVendor> vendors = _c ? _c->vendorsForDropdown() : QList<MaintenanceVendor>();
    // The list is rebuilt from the pick-list; a choice still in it stays chosen.
    const std::optional<qint64> keep = _chosen;
    {
        // Clearing and filling move the box's current index. Without the block the slot would run
        // halfway through and change _chosen, which is why _chosen is set by hand at the end of
        // this scope.
        const QSignalBlocker quiet(_vendorBox);
        _vendorBox->clear();
        int keepIndex = -1;
        for (const MaintenanceVendor& v : vendors) {
            // A vendor without an id could not be sent, so it is left out. A list holding only
            // such vendors ends up on the empty page, because the count is taken from the box.
            if (!v.id)
                continue;
            const QString label = v.name && !v.name->isEmpty() ? *v.name : QStringLiteral("Unknown Vendor");
            _vendorBox->addItem(label, QVariant::fromValue<qlonglong>(*v.id));
            if (keep && *keep == *v.id)
                keepIndex = _vendorBox->count() - 1;
        }
        // With -1 the box shows its placeholder instead of picking the first vendor for the user.
        _vendorBox->setCurrentIndex(keepIndex);
        _chosen = keepIndex >= 0 ? keep : std::nullopt;
    }
    // Loading wins over the contents: during a reload the spinner shows even if the box still has
    // vendors, and syncSubmit() keeps "Assign" off because page 2 is not showing.
    _pick->setCurrentIndex(loading ? 0 : _vendorBox->count() == 0 ? 1 : 2);
    syncSubmit();
}

void AssignVendorDialog::syncSubmit()
{
    // The busy button gives the enabled state back when the submission ends.
    if (!isBusy())
        submitButton()->setEnabled(_chosen.has_value() && _pick->currentIndex() == 2);
}

QCoro::Task<bool> AssignVendorDialog::assign()
{
    QPointer<MaintenanceController> c = _c;
    if (!c || !_chosen)
        co_return false;
    std::optional<Money> quote;
    // The result is not looked at because the form check has already refused bad text; a blank
    // text leaves the quote empty.
    readQuote(_quote->text(), &quote);
    const bool assigned = co_await c->assignVendor(_requestId, *_chosen, _notes->value(), quote);
    // The controller has shown its own error dialog; the dialog keeps its values and says so too.
    if (!assigned)
        throw AppException(kAssignFailure);
    co_return true;
}

// ---- job rating ----

JobRatingDialog::Style JobRatingDialog::requestPageStyle() { return Style{}; }

JobRatingDialog::Style JobRatingDialog::vendorPageStyle()
{
    Style s;
    s.halfSteps = false;
    s.starSize = 40;
    s.starsShowValue = true;
    s.objectName = QStringLiteral("VendorJobRatingDialog");
    return s;
}

JobRatingDialog::JobRatingDialog(MaintenanceController* controller, qint64 vendorId, qint64 requestId, const Style& style,
                                 const QWidget* context)
    : FormDialog(ratingDialogOptions(style), context), _c(controller), _vendorId(vendorId), _requestId(requestId), _style(style)
{
    auto* text = PlainLabel::make(trKey(QStringLiteral("rate_job_description")), 13, 400, Material::grey700,
                                  QStringLiteral("ratingDescription"));
    text->setAlignment(Qt::AlignCenter);
    body()->addWidget(text->wrapped());
    // _rating still has its initial 3.0 here, the same value the slider is given below.
    _stars = new RatingStars(_rating, style.starSize, style.starsShowValue);
    _stars->setObjectName(QStringLiteral("ratingPreview"));
    body()->addWidget(_stars, 0, Qt::AlignHCenter);

    // The slider counts steps: halves from 2 to 10, or whole numbers from 1 to 5.
    const int perUnit = style.halfSteps ? 2 : 1;
    auto* row = new QHBoxLayout();
    _slider = new QSlider(Qt::Horizontal);
    _slider->setObjectName(QStringLiteral("ratingSlider"));
    _slider->setAccessibleName(trKey(QStringLiteral("rating")));
    // The lowest position is one whole star, so a rating of 0 cannot be chosen. In half steps the
    // start value is 3 * 2 = 6 in a range of 2 to 10; in whole steps it is 3 in a range of 1 to 5.
    _slider->setRange(perUnit, 5 * perUnit);
    _slider->setSingleStep(1);
    // Qt's default page step is 10, which would jump across the whole range on one click beside
    // the handle.
    _slider->setPageStep(1);
    _slider->setTickPosition(QSlider::TicksBelow);
    _slider->setTickInterval(1);
    _slider->setValue(3 * perUnit);
    _slider->setStyleSheet(QStringLiteral("QSlider::handle:horizontal { background: %1; }").arg(UiKit::css(Material::amber)));
    row->addWidget(_slider, 1);
    _valueLabel = PlainLabel::make(QString(), 14, 700, Material::grey800, QStringLiteral("ratingValue"));
    row->addWidget(_valueLabel);
    body()->addLayout(row);
    // The cast keeps the division from being done in integers: 7 half steps give 3.5, not 3.
    connect(_slider, &QSlider::valueChanged, this, [this, perUnit](int steps) { setRating(double(steps) / perUnit); });
    // The slider got its value before the connection was made, so this call fills the label, which
    // was created empty.
    setRating(3.0);

    submitButton()->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: black; border-radius: 10px; padding: 8px 16px; }")
                                      .arg(UiKit::css(Material::amber)));
    setReportedSubmit([this] { return submitRating(); });
}

QString JobRatingDialog::valueLabelText() const { return _valueLabel->text(); }

void JobRatingDialog::setRating(double rating)
{
    _rating = rating;
    _stars->setRating(rating);
    _valueLabel->setText(_style.halfSteps ? QString::number(rating, 'f', 1) : QString::number(std::lround(rating)));
}

// An id of 0 or below is refused before the controller is called; otherwise the controller's
// answer is passed on unchanged.
QCoro::Task<bool> JobRatingDialog::submitRating()
{
    QPointer<MaintenanceController> c = _c;
    if (!c || _vendorId <= 0 || _requestId <= 0)
        co_return false;
    co_return co_await c->rateVendorAssignment(_vendorId, _requestId, _rating);
}

// ---- entry points ----

namespace MaintenanceAssignmentDialogs {

QCoro::Task<bool> showAssignVendorDialog(QWidget* context, MaintenanceController* c, const Maintenance& request)
{
    if (!request.id || !c)
        co_return false;
    // The request is copied before the first wait, because the caller's object may be gone when
    // the coroutine resumes.
    const Maintenance m = request;
    QPointer<QWidget> where(context);
    QPointer<MaintenanceController> controller(c);
    co_await c->fetchVendorsForDropdown();
    // The page or the controller can disappear while the vendors load. A null context also ends
    // here.
    if (!where || !controller)
        co_return false;
    auto* dialog = new AssignVendorDialog(controller, m, where);
    co_return co_await FormDialog::open(dialog, where) == ModalHost::Accepted;
}

// No copy of the request is needed, unlike in showAssignVendorDialog(): both ids are read before
// the first wait.
QCoro::Task<bool> showRatingDialog(QWidget* context, MaintenanceController* c, const Maintenance& request)
{
    if (!request.id || !request.assignedVendorId || !c || !context)
        co_return false;
    auto* dialog = new JobRatingDialog(c, *request.assignedVendorId, *request.id, JobRatingDialog::requestPageStyle(), context);
    co_return co_await FormDialog::open(dialog, context) == ModalHost::Accepted;
}

QPushButton* rateJobButton(QWidget* page, MaintenanceController* c, const Maintenance& request)
{
    // Exact, as the back end writes it: a "Completed" request gets no button.
    const QString status = request.status.value_or(QString());
    if (!request.assignedVendorId || !request.id || (status != QLatin1String("completed") && status != QLatin1String("closed")))
        return nullptr;
    auto* button = new QPushButton(UiKit::icon(QStringLiteral("star"), QStringLiteral("circle-check"), Material::orange, 18),
                                   trKey(request.jobRating ? QStringLiteral("change_rating") : QStringLiteral("rate_job")));
    button->setObjectName(QStringLiteral("rateJobButton"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 6px 8px; }")
                              .arg(UiKit::css(Material::orange)));
    QPointer<QWidget> where(page);
    QPointer<MaintenanceController> controller(c);
    // The click works on the request as it was when the button was built, so a changed request
    // needs a new button.
    const Maintenance m = request;
    // With the button as the connection's context, the handler goes away together with the button.
    QObject::connect(button, &QPushButton::clicked, button, [where, controller, m] {
        if (where && controller)
            fireAndForget(showRatingDialog(where, controller, m), QStringLiteral("MaintenanceDetailsScreen"));
    });
    // The button has no parent yet; the caller must place it in a layout, and must expect null
    // when none is offered.
    return button;
}

} // namespace MaintenanceAssignmentDialogs
