/*
 * Builds a full-page form, keeps its layout in step with the window width and takes it through
 * submitting and leaving. Fields come in directly or by key from a FieldSet, and the page's checks
 * and change test cover both. The three submit setters fill the same _run, so the last one called
 * counts; submitNow() runs it between setBusy(true) and setBusy(false), and leave() refuses
 * meanwhile. Both are coroutines that can outlast the page, so after an await they test a QPointer
 * before touching a member.
 */
#include "ui/forms/form_page.h"
#include "ui/forms/error_sight.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_submission.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/back_guard.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Called twice, for the bar over the page and for the card's header. The two share an object name,
// but applyLayout() shows only one of them at a time.
QToolButton* pageClose(QWidget* page)
{
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"),
                                    ThemeController::current().textPrimary, 22);
    close->setObjectName(QStringLiteral("closeButton"));
    QObject::connect(close, &QToolButton::clicked, page, [page = QPointer<QWidget>(page)] {
        if (auto* p = qobject_cast<FormPage*>(page.data()))
            fireAndForget(p->leave(), QStringLiteral("FormPage"));
    });
    return close;
}

} // namespace

FormPage::FormPage(const Options& options, QWidget* parent) : QWidget(parent), _options(options)
{
    setObjectName(options.objectName);
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    const AppTheme theme = ThemeController::current();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The title row over the page (narrow windows, or no card).
    _topBar = new QWidget();
    _topBar->setObjectName(QStringLiteral("formPageBar"));
    auto* bar = new QHBoxLayout(_topBar);
    bar->setContentsMargins(16, 12, 16, 12);
    auto* title = PlainLabel::make(options.title, 20, 700, theme.textPrimary, QStringLiteral("pageTitle"));
    _title = title;
    bar->addWidget(title, 1);
    _close = pageClose(this);
    bar->addWidget(_close);
    outer->addWidget(_topBar);

    _stack = new QStackedWidget();
    outer->addWidget(_stack, 1);

    _column = new QWidget();
    _column->setObjectName(QStringLiteral("formCard"));
    auto* col = new QVBoxLayout(_column);
    col->setSpacing(16);
    // The card's own title row (wide windows with a card).
    _cardHeader = new QWidget();
    auto* headerCol = new QVBoxLayout(_cardHeader);
    headerCol->setContentsMargins(0, 0, 0, 0);
    auto* headerRow = new QHBoxLayout();
    const QString wideTitle = options.wideTitle.isEmpty() ? options.title : options.wideTitle;
    auto* cardTitle = PlainLabel::make(wideTitle, 20, 700, options.wideTitleColor.value_or(theme.textPrimary),
                                       QStringLiteral("pageTitle"));
    _cardTitle = cardTitle;
    headerRow->addWidget(cardTitle, 1);
    _cardClose = pageClose(this);
    headerRow->addWidget(_cardClose);
    headerCol->addLayout(headerRow);
    headerCol->addWidget(UiKit::divider());
    col->addWidget(_cardHeader);

    // The fields get a widget of their own, so whatever is added to body() stays between the
    // header and the buttons.
    auto* fields = new QWidget();
    _body = new QVBoxLayout(fields);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(16);
    col->addWidget(fields);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    _cancel = new QPushButton(options.cancelLabel);
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    _cancel->setMinimumHeight(44);
    _cancel->setCursor(Qt::PointingHandCursor);
    _submit = new BusyButton(options.submitLabel);
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setMinimumHeight(44);
    _submit->setSpinner(20, Qt::white, 2);
    UiKit::styleFilledButton(_submit, theme.primary, 10, 14);
    // Equal stretch makes the two buttons equally wide, whatever their labels.
    buttons->addWidget(_cancel, 1);
    buttons->addWidget(_submit, 1);
    col->addLayout(buttons);
    // Takes up spare height, so a short form stays at the top of a tall window.
    col->addStretch();

    _plain = new QWidget();
    _plain->setObjectName(QStringLiteral("formPageBackground"));
    // Centred between two stretches, not by an alignment: an aligned widget
    // gets its preferred size, which is too low once its wrapped texts wrap
    // at the width it really has.
    _centre = new QHBoxLayout(_plain);
    _centre->setSpacing(0);
    _centre->addStretch(0);
    // The column takes the width first and the side stretches get what its maximum leaves over. On
    // a 1200 px page with 24 px card margins and a maximum of 800, that is 352 px, 176 on each
    // side.
    _centre->addWidget(_column, 1);
    _centre->addStretch(0);
    auto* scroll = UiKit::transparentScroll(_plain);
    scroll->setWidgetResizable(true);
    // The form must be page 0 and the progress page 1: syncProgress() and showsProgress() use
    // these numbers.
    _stack->addWidget(scroll);

    auto* progress = new QWidget();
    progress->setObjectName(options.progressName);
    auto* progressCol = new QVBoxLayout(progress);
    progressCol->addStretch();
    progressCol->addWidget(new DotSpinner(Material::blue, 40), 0, Qt::AlignCenter);
    progressCol->addStretch();
    _stack->addWidget(progress);

    connect(_submit, &QPushButton::clicked, this, &FormPage::submit);
    connect(_cancel, &QPushButton::clicked, this, [this] { fireAndForget(leave(), QStringLiteral("FormPage")); });
    // Esc and Alt+Left ask before the typed input goes, as Cancel does.
    BackGuard::hold(this, [self = QPointer<FormPage>(this)]() -> QCoro::Task<void> {
        if (self)
            co_await self->leave();
    });
    _follower = followWidth(this, [this] { applyLayout(); });
    // Needs _follower, which isWide() reads, so it comes after followWidth().
    applyLayout();
}

bool FormPage::isWide() const { return _follower->isWide(); }

void FormPage::applyLayout()
{
    const bool wide = isWide();
    // The card needs both a wide window and the option; a wide page without it keeps the top bar
    // but still gets the wide margins and maximum width.
    const bool card = wide && _options.cardWhenWide;
    const AppTheme theme = ThemeController::current();
    _topBar->setVisible(!card);
    _cardHeader->setVisible(card);
    _column->setAttribute(Qt::WA_StyledBackground, card);
    // The selector names this one widget, so the background and rounded corners do not spread to
    // the fields inside. An empty sheet takes the look away again.
    _column->setStyleSheet(card ? QStringLiteral("#formCard { background: %1; border-radius: 12px; }").arg(theme.cardColor.name())
                                : QString());
    _plain->setAttribute(Qt::WA_StyledBackground, card);
    _plain->setStyleSheet(card ? QStringLiteral("#formPageBackground { background: %1; }").arg(theme.pageBackground.name())
                               : QString());
    const int m = wide ? 24 : 16;
    // A card has margins of 24, 16, 24 and 24 px, a wide page without one 24 all round, and a
    // narrow page 16.
    _column->layout()->setContentsMargins(m, card ? 16 : m, m, m);
    // QWIDGETSIZE_MAX is Qt's value for no limit, needed to undo the maximum set while the window
    // was wide.
    _column->setMaximumWidth(wide ? int(_options.maxWidth) : QWIDGETSIZE_MAX);
    _centre->setContentsMargins(card ? QMargins(24, 24, 24, 24) : QMargins(0, 0, 0, 0));
    const bool sideBySide = wide || (_options.rowsSideBySideOnTablet && _follower->isTablet());
    // Only the direction changes, so the fields keep their widgets and values. A row destroyed in
    // the meantime has become null and is skipped.
    for (const QPointer<QBoxLayout>& row : _rows)
        if (row)
            row->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The first pass runs inside the constructor, before anyone can have connected, so the signal
    // is only for later passes.
    const bool first = !_wideLaidOut;
    _wideLaidOut = true;
    if (!first)
        Q_EMIT layoutChanged();
}

void FormPage::addField(FormField* field)
{
    // What it holds when placed is what the page opened with.
    field->markPristine();
    _fields << field;
    _body->addWidget(field);
}

void FormPage::addRow(const QList<FormField*>& fields)
{
    // The same test as in applyLayout(), which will not run again until the width changes; a row
    // added now has to start in the right direction.
    const bool sideBySide = isWide() || (_options.rowsSideBySideOnTablet && _follower->isTablet());
    auto* row = new QBoxLayout(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    row->setSpacing(16);
    for (FormField* f : fields) {
        f->markPristine();
        _fields << f;
        // Top alignment keeps neighbours level when a message makes one field taller.
        row->addWidget(f, 1, Qt::AlignTop);
    }
    _body->addLayout(row);
    _rows << QPointer<QBoxLayout>(row);
}

void FormPage::addHeading(const QString& text, const QString& objectName)
{
    _body->addWidget(PlainLabel::make(text, 18, 700, ThemeController::current().textPrimary, objectName));
}

// Call this before place() or placeRow(); without a field set they find no field for a key.
FieldSet* FormPage::setSchema(FormSchema::Schema schema)
{
    _fieldSet = new FieldSet(std::move(schema), this);
    return _fieldSet;
}

// Answers null for an unknown key and adds nothing, so callers must check the result before using
// it.
FormField* FormPage::place(const QString& key)
{
    FormField* f = _fieldSet ? _fieldSet->widget(key) : nullptr;
    if (f)
        addField(f);
    return f;
}

void FormPage::placeRow(const QStringList& keys)
{
    QList<FormField*> row;
    // Unknown keys are skipped and the fields found share the row.
    for (const QString& key : keys)
        if (FormField* f = _fieldSet ? _fieldSet->widget(key) : nullptr)
            row << f;
    addRow(row);
}

QJsonObject FormPage::requestBody() const { return _fieldSet ? _fieldSet->body() : QJsonObject(); }

void FormPage::setSubmit(Submit submit)
{
    // The wrapper answers true whenever submit() finishes, so a failure can reach the page only as
    // an exception.
    _run = [submit = std::move(submit)]() -> QCoro::Task<bool> {
        co_await submit();
        co_return true;
    };
}

void FormPage::setReportedSubmit(ReportedSubmit submit) { _run = std::move(submit); }

void FormPage::setBodySubmit(std::function<QCoro::Task<bool>(QJsonObject)> submit)
{
    // The body is collected when the submission starts, after the checks, so it holds the values
    // just checked. It is read before the await because the page may be gone afterwards.
    _run = [this, submit = std::move(submit)]() -> QCoro::Task<bool> {
        const QJsonObject body = requestBody();
        co_return co_await submit(body);
    };
}

bool FormPage::validate()
{
    bool ok = true;
    // Fields owned by the field set are left to its own validate() below, so they are not checked
    // twice.
    for (FormField* f : _fields)
        if (!_fieldSet || !_fieldSet->owns(f))
            ok = f->validate() && ok;
    if (_fieldSet)
        ok = _fieldSet->validate() && ok;
    return ok;
}

bool FormPage::hasChanges() const
{
    // The option silences only this comparison; the field set and the change check are still
    // asked.
    for (FormField* f : _fields)
        if (_options.fieldsTellChanges && f->isChanged())
            return true;
    if (_fieldSet && _fieldSet->hasChanges())
        return true;
    return _changeCheck && _changeCheck();
}

void FormPage::setWaiting(bool waiting)
{
    _waiting = waiting;
    syncProgress();
}

bool FormPage::showsProgress() const { return _stack->currentIndex() == 1; }

// Waiting and busy are separate flags, so when a submission ends while the page still waits for a
// list, the progress page stays.
void FormPage::syncProgress() { _stack->setCurrentIndex(_waiting || (_busy && _options.progressWhileBusy) ? 1 : 0); }

void FormPage::setBusy(bool busy)
{
    // Keeps busyChanged to real changes.
    if (_busy == busy)
        return;
    _busy = busy;
    _submit->setBusy(busy);
    syncProgress();
    Q_EMIT busyChanged(busy);
}

void FormPage::submit() { fireAndForget(submitNow(), QStringLiteral("FormPage")); }

void FormPage::keyPressEvent(QKeyEvent* event)
{
    if (FormSubmission::entersSubmission(this, event, _submit)) {
        // Accepted so that the key does not travel on to a parent widget and act a second time.
        event->accept();
        submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> FormPage::submitNow()
{
    if (_busy)
        co_return;
    // The form check runs only when the fields pass, so it can rely on valid values.
    if (!validate() || (_formCheck && !_formCheck())) {
        ErrorSight::reveal(this);
        co_return;
    }
    // Comes before the busy flag, so a page without a submission does not get stuck spinning.
    if (!_run)
        co_return;
    // The flag goes up before anything is awaited: a second press finds it set.
    setBusy(true);
    QPointer<FormPage> self(this);
    // Copies: the page may go while the submission runs on.
    const ReportedSubmit submission = _run;
    const QString fallback = _options.fallbackMessage;
    const FormSubmission::Outcome outcome = co_await FormSubmission::run(submission, fallback);
    if (!self)
        co_return;
    // Lowered before the signals, so a listener of submitted() or failed() finds the page idle and
    // may call leave(), which refuses while busy.
    setBusy(false);
    if (outcome.ok) {
        Q_EMIT submitted();
        goAway();
        co_return;
    }
    // Sent for every failure, but an empty message opens no dialog.
    Q_EMIT failed(outcome.message);
    if (!outcome.message.isEmpty())
        co_await DialogBridge::showErrorDialog(outcome.message, _options.errorTitle);
}

QCoro::Task<bool> FormPage::leave()
{
    // _asking stops a second press of Esc or Cancel from opening another question over the first.
    if (_asking || _busy)
        co_return false;
    QPointer<FormPage> self(this);
    if (_options.confirmLeave) {
        _asking = true;
        // Copied because the page, and its options with it, may be destroyed while the question is
        // open.
        const std::function<QCoro::Task<bool>()> ask = _options.confirmLeave;
        const bool go = co_await ask();
        if (!self)
            co_return go;
        _asking = false;
        // The page may have been left by other means during the question; navigating from a hidden
        // page would pull the user away from where they are now. The answer is returned either
        // way.
        if (go && isVisible())
            goAway();
        co_return go;
    }
    // Without a message or without changes, the page leaves at once. On a no, the flag is already
    // down, so the next attempt asks again.
    if (!_options.discardMessage.isEmpty() && hasChanges()) {
        _asking = true;
        const QString message = _options.discardMessage;
        const bool discard = co_await DialogUtils::confirmDiscardChanges(this, message);
        if (!self)
            co_return discard;
        _asking = false;
        if (!discard)
            co_return false;
    }
    goAway();
    co_return true;
}

void FormPage::goAway()
{
    // With no target the page stays where it is and leave() still answers true; moving on is then
    // up to the caller or a listener of submitted().
    if (_options.leaveTo.isEmpty())
        return;
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(_options.leaveTo);
}
