/*
 * Shows a form in a frame that adapts to the window, runs its submission and decides when it may
 * close. The constructor builds the possible headers, the scrolling body and the footer; the
 * caller adds fields and a submission, then awaits open(). applyLayout picks the header for the
 * current width and placeButtons moves the two buttons. Submitting goes from submit() through
 * run() to finishWith(), leaving goes through leaving(), and _busy, _asking and _left keep the two
 * from crossing. Code that resumes after a wait checks a QPointer before it touches a member, as
 * the dialog may be gone.
 */
#include "ui/forms/form_dialog.h"
#include "ui/forms/error_sight.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/dismiss_guard.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_submission.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/fitting_scroll_area.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QAbstractSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// Without a context there is no window to measure or to watch, and metrics() falls back to the
// dialog itself.
FormDialog::FormDialog(const Options& options, const QWidget* context)
    : _options(options), _window(context ? context->window() : nullptr)
{
    setObjectName(options.objectName);
    setAccessibleName(options.title);
    const AppTheme theme = ThemeController::current();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const bool band = options.band.shown;
    auto* headerBox = new QWidget();
    auto* header = new QHBoxLayout(headerBox);
    _header = headerBox;
    if (band) {
        headerBox->setObjectName(QStringLiteral("formHeaderBand"));
        headerBox->setAttribute(Qt::WA_StyledBackground);
        headerBox->setStyleSheet(QStringLiteral("#formHeaderBand { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                                " stop:0 %1, stop:1 %2); }")
                                     .arg(UiKit::css(theme.primary), UiKit::css(Material::withOpacity(theme.primary, 0.8))));
        header->setContentsMargins(24, 20, 16, 20);
        header->setSpacing(14);
        if (!options.band.icon.isEmpty()) {
            auto* badge = UiKit::iconLabel(options.band.icon, options.band.fallbackIcon, Qt::white, 24);
            badge->setObjectName(QStringLiteral("formBadge"));
            badge->setFixedSize(48, 48);
            badge->setAlignment(Qt::AlignCenter);
            badge->setAttribute(Qt::WA_StyledBackground);
            badge->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.2); border-radius: 24px;"));
            header->addWidget(badge);
        }
        auto* titles = new QVBoxLayout();
        titles->setSpacing(2);
        _title = PlainLabel::make(options.title, 22, 700, Qt::white, QStringLiteral("formTitle"))->wrapped();
        titles->addWidget(_title);
        if (!options.band.subtitle.isEmpty())
            titles->addWidget(PlainLabel::make(options.band.subtitle, 13, 400, Material::withOpacity(Qt::white, 0.9),
                                               QStringLiteral("formSubtitle"))->wrapped());
        header->addLayout(titles, 1);
        _boxClose = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), Qt::white, 22);
    } else {
        header->setSpacing(12);
        _title = PlainLabel::make(options.title, 20, 700, options.titleColor.value_or(theme.textPrimary),
                                  QStringLiteral("formTitle"))->wrapped();
        header->addWidget(_title, 1);
        _boxClose = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20);
    }
    _boxClose->setObjectName(QStringLiteral("closeButton"));
    header->addWidget(_boxClose, 0, Qt::AlignTop);
    // _close is the close button in use out of up to three; applyLayout moves it when another
    // header shows.
    _close = _boxClose;
    outer->addWidget(headerBox);

    if (!band && options.pageWhenFullScreen) {
        // On full-screen layouts: a top bar with a back arrow before the title.
        _pageBar = new QWidget();
        _pageBar->setObjectName(QStringLiteral("formTopBar"));
        _pageBar->setAttribute(Qt::WA_StyledBackground);
        _pageBar->setStyleSheet(QStringLiteral("#formTopBar { border-bottom: 1px solid %1; }").arg(UiKit::css(theme.divider)));
        auto* bar = new QHBoxLayout(_pageBar);
        bar->setContentsMargins(8, 8, 16, 8);
        bar->setSpacing(8);
        _back = options.pageCloseButton
                    ? UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20)
                    : UiKit::backButton(theme.textPrimary);
        bar->addWidget(_back, 0, Qt::AlignVCenter);
        _pageTitle = PlainLabel::make(options.title, 20, 700, theme.textPrimary, QStringLiteral("formTitle"));
        bar->addWidget(_pageTitle, 1, Qt::AlignVCenter);
        // Stays hidden until applyLayout finds the form filling the window.
        _pageBar->hide();
        outer->addWidget(_pageBar);
    }
    if (!band && options.mobileBar) {
        _mobileBar = new QWidget();
        _mobileBar->setObjectName(QStringLiteral("formMobileBar"));
        _mobileBar->setAttribute(Qt::WA_StyledBackground);
        _mobileBar->setStyleSheet(QStringLiteral("#formMobileBar { background: %1; }").arg(UiKit::css(theme.primary)));
        auto* bar = new QHBoxLayout(_mobileBar);
        bar->setContentsMargins(16, 12, 8, 12);
        // The bar may have a title of its own; without one it repeats the form's.
        const QString shown = options.mobileTitle.isEmpty() ? options.title : options.mobileTitle;
        bar->addWidget(PlainLabel::make(shown, 18, 700, Qt::white, QStringLiteral("formMobileTitle")), 1);
        _barClose = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), Qt::white, 20);
        bar->addWidget(_barClose);
        _mobileBar->hide();
        outer->addWidget(_mobileBar);
    }
    if (options.dividers) {
        _topDivider = UiKit::divider();
        outer->addWidget(_topDivider);
    }

    auto* content = new QWidget();
    _content = content;
    _body = new QVBoxLayout(content);
    _body->setSpacing(12);
    // As high as the fields, up to the window; it scrolls only beyond.
    auto* scroll = new FittingScrollArea(content);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);

    _inlineError = PlainLabel::fieldMessage(QStringLiteral("formError"));
    _inlineError->setContentsMargins(24, 0, 24, 0);
    outer->addWidget(_inlineError);

    if (options.dividers) {
        _bottomDivider = UiKit::divider();
        outer->addWidget(_bottomDivider);
    }
    auto* footer = new QWidget();
    new QHBoxLayout(footer);
    if (band) {
        footer->setObjectName(QStringLiteral("formFooter"));
        footer->setAttribute(Qt::WA_StyledBackground);
        footer->setStyleSheet(QStringLiteral("#formFooter { background: %1; border-top: 1px solid %2; }")
                                  .arg(UiKit::css(theme.pageBackground), UiKit::css(theme.divider)));
    }
    // Labels are shown as written: an "&" is no shortcut marker ("Process & Vacate").
    const auto shownAsWritten = [](QString label) { return label.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    _cancel = new QPushButton(shownAsWritten(options.cancelLabel));
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    _cancel->setCursor(Qt::PointingHandCursor);
    _submit = new BusyButton(shownAsWritten(options.submitLabel));
    // Set from the label as written, because the text on the button now has its "&" doubled.
    _submit->setAccessibleName(options.submitLabel);
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setSpinner(18, Qt::white);
    UiKit::styleFilledButton(_submit, theme.primary, 10, 14);
    _submit->setDefault(true);
    outer->addWidget(footer);
    _footer = footer;
    // A height above 0 asks for stacked buttons; stackButtonsInBody can change it later.
    _stackHeight = options.stackButtonsWhenMobile;

    connect(_submit, &QPushButton::clicked, this, &FormDialog::submit);
    connect(_cancel, &QPushButton::clicked, this, &FormDialog::cancel);
    // The page's back button and the mobile bar's close button exist only when the options ask for
    // them.
    for (QToolButton* b : {_boxClose, _back, _barClose})
        if (b)
            connect(b, &QToolButton::clicked, this, &FormDialog::closePressed);
    // The first field that takes focus, else the submit button (a form of controls of its own: their first).
    PageFocus::setFirst(this, [this]() -> QWidget* {
        for (FormField* f : _fields)
            if (const QList<QWidget*> stops = PageFocus::tabStops(f); !stops.isEmpty())
                return stops.first();
        if (const QList<QWidget*> stops = PageFocus::tabStops(_content); !stops.isEmpty())
            return stops.first();
        return _submit;
    });
    // Has to follow everything above: it shows, hides and spaces the header, body and footer that
    // were just made.
    applyLayout();
    // Across a breakpoint the frame is laid out anew; every resize refits the box.
    followWidth(this, [this] { applyLayout(); });
    if (_window)
        _window->installEventFilter(this);
}

QWidget* FormDialog::metrics() const
{
    // Before it sits on its layer the window it was made for tells.
    if (parentWidget() || !_window)
        return const_cast<FormDialog*>(this);
    return _window;
}

// The order decides: alwaysBox wins over any width, a mobile width otherwise always fills the
// window, and a tablet width does so unless boxOnTablet is set. Anything wider is a box.
bool FormDialog::fullScreenNow() const
{
    const QWidget* m = metrics();
    if (_options.alwaysBox)
        return false;
    if (Responsive::isMobile(m))
        return true;
    return Responsive::isTablet(m) && !_options.boxOnTablet;
}

// With stackRowsOnlyOnMobile the width alone counts, so a full-screen tablet keeps its rows side
// by side. Reads _mobile and _fullScreen, so applyLayout must have set them before it asks.
bool FormDialog::rowsStacked() const
{
    if (_options.stackRowsOnlyOnMobile)
        return _mobile;
    return _fullScreen && _options.stackRowsWhenFullScreen;
}

bool FormDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The box's height limit depends on the window's height too, so each window resize refits it.
    // A full-screen form has no limits to refit. The event is only watched, never held back.
    if (watched == _window && event->type() == QEvent::Resize && !_fullScreen)
        fitBox();
    return QWidget::eventFilter(watched, event);
}

void FormDialog::fitBox()
{
    const QWidget* m = metrics();
    const double windowWidth = Responsive::screenWidth(m);
    const double windowHeight = Responsive::windowHeight(m).value_or(Responsive::fallbackHeight);
    // std::clamp needs its lower bound not to exceed the upper one; when minWidth is larger than
    // maxWidth, minWidth wins.
    const double widest = std::max(_options.minWidth, _options.maxWidth);
    // With a share of 0.5, a minimum of 400 and a maximum of 560, a window 1200 wide gives 600,
    // cut to 560. Without a share, windowRoom is taken off instead: 48 off a window 500 wide gives
    // 452.
    const double width = _options.widthShare > 0 ? std::clamp(double(int(windowWidth * _options.widthShare)), _options.minWidth, widest)
                                                 : std::clamp(windowWidth - _options.windowRoom, _options.minWidth, widest);
    setFixedWidth(int(width));
    // A height share fixes the height, so the box does not follow its content; maxHeight still
    // caps it when above 0.
    if (_options.heightShare > 0) {
        int height = int(windowHeight * _options.heightShare);
        if (_options.maxHeight > 0)
            height = std::min(height, _options.maxHeight);
        setFixedHeight(height);
        return;
    }
    // The box keeps the inset of 24 above and below.
    int limit = int(windowHeight - 48);
    // A window 800 high allows 752; a maxHeight of 600 brings that down to 600.
    if (_options.maxHeight > 0)
        limit = std::min(limit, _options.maxHeight);
    // Only the upper limit is set, so a short form stays as low as its content.
    setMinimumHeight(0);
    setMaximumHeight(limit);
}

void FormDialog::applyLayout()
{
    const bool full = fullScreenNow();
    const bool mobile = Responsive::isMobile(metrics());
    const bool page = full && _pageBar;
    // Compared before the members are overwritten below; the other way round no change would ever
    // be seen.
    const bool changed = !_laidOut || full != _fullScreen || mobile != _mobile || page != _page;
    _fullScreen = full;
    _mobile = mobile;
    _page = page;
    // Done even when nothing changed, because the window can grow or shrink without crossing a
    // breakpoint.
    if (!full) {
        fitBox();
    } else {
        setMinimumSize(0, 0);
        // Lifts the fixed width that fitBox set; with it in place the form could not fill the
        // window.
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (!changed) {
        _laidOut = true;
        return;
    }
    const AppTheme theme = ThemeController::current();
    // A negative radius means the theme's; 0 is a valid choice and gives square corners.
    const int boxRadius = _options.boxRadius >= 0 ? _options.boxRadius : theme.dialogRadius;
    UiKit::dialogSurface(this, _options.objectName, _options.title, full ? 0 : boxRadius);
    const bool bar = _mobileBar && mobile;
    if (_pageBar)
        _pageBar->setVisible(page);
    if (_mobileBar)
        _mobileBar->setVisible(bar);
    _header->setVisible(!page && !bar);
    if (_pageTitle)
        _pageTitle->styled(mobile ? 16 : 20, 700, theme.textPrimary);
    // setBusy switches this button on and off, so it has to be the one belonging to the header in
    // view.
    _close = page ? _back : bar ? _barClose : _boxClose;
    // The names go with what is shown: the close button and the title in use.
    for (QToolButton* b : {_boxClose, _barClose})
        if (b)
            b->setObjectName(b == _close ? QStringLiteral("closeButton") : QString());
    if (_back)
        _back->setObjectName(page ? QStringLiteral("backButton") : QString());
    _title->setObjectName(page ? QString() : QStringLiteral("formTitle"));
    if (_pageTitle)
        _pageTitle->setObjectName(page ? QStringLiteral("formTitle") : QString());
    if (!_options.band.shown)
        _header->layout()->setContentsMargins(full ? QMargins(20, 20, 20, 8) : QMargins(24, 20, 16, 8));
    for (QWidget* d : {_topDivider, _bottomDivider})
        if (d)
            d->setVisible(!full);
    _body->setContentsMargins(page ? QMargins(16, 16, 16, 12) : QMargins(24, 12, 24, 12));
    const bool stack = rowsStacked();
    // Turning the direction keeps the fields in their layout, so nothing is removed or added
    // again. The guarded pointers skip a row that has been deleted since.
    for (const QPointer<QBoxLayout>& row : _rows)
        if (row)
            row->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Comes after _fullScreen, _mobile and _page are set, as placeButtons reads all three.
    placeButtons();
    // While the constructor runs there is no host yet; open() passes the same wish in its options.
    if (ModalHost* host = ModalHost::hostOf(this))
        host->setFillWindow(full);
    // The first run happens inside the constructor, before anyone can be connected, so it sends no
    // signal.
    const bool first = !_laidOut;
    _laidOut = true;
    if (!first)
        Q_EMIT layoutChanged();
}

// Can run any number of times: it takes both buttons out of where they are and puts them where the
// current layout wants them. If stackButtonsWhenMobile is set, they are stacked on mobile widths
// only; if the height came from stackButtonsInBody alone, on every full-screen layout. So a
// full-screen tablet stacks them in the second case and not in the first.
void FormDialog::placeButtons()
{
    const AppTheme theme = ThemeController::current();
    // Stacked in the body on the layouts that ask for it.
    const bool stacked = _stackHeight > 0 && (_options.stackButtonsWhenMobile > 0 ? _mobile : _fullScreen);
    const bool cancelShown = _options.cancelWhenMobile || !_mobile;
    auto* row = static_cast<QHBoxLayout*>(_footer->layout());
    // Deletes the layout items, including the stretch, but not the buttons, which remain children
    // of their parent widget. Without this each run would add another stretch.
    while (QLayoutItem* item = row->takeAt(0))
        delete item;
    if (_buttonStack)
        for (QPushButton* b : {static_cast<QPushButton*>(_submit), _cancel})
            _buttonStack->layout()->removeWidget(b);
    // A page shows Cancel as an outlined button. The empty sheet otherwise takes that outline away
    // again.
    if (_page)
        _cancel->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; padding: 10px 16px;"
                                              " color: %1; background: transparent; }")
                                   .arg(UiKit::css(theme.primary)));
    else
        _cancel->setStyleSheet(QString());
    _cancel->setFlat(!_page);
    if (stacked) {
        // Made the first time it is needed and kept, so crossing the breakpoint back and forth
        // reuses it.
        if (!_buttonStack) {
            _buttonStack = new QWidget();
            _buttonStack->setObjectName(QStringLiteral("formButtonStack"));
            auto* column = new QVBoxLayout(_buttonStack);
            column->setContentsMargins(0, 4, 0, 4);
            column->setSpacing(8);
        }
        for (QPushButton* b : {static_cast<QPushButton*>(_submit), _cancel}) {
            // Clears the minimum of 140 that the footer row gives the submit button.
            b->setMinimumWidth(0);
            b->setFixedHeight(_stackHeight);
            // Adding a button here also moves it from the footer into the stack; the submit button
            // goes first and so sits on top.
            _buttonStack->layout()->addWidget(b);
        }
        // Taken out and added again so that it ends up below fields that were added since the last
        // run.
        _body->removeWidget(_buttonStack);
        _body->addWidget(_buttonStack);
        _buttonStack->setVisible(_buttonsShown);
        // Only once it has a parent: shown before, it would open as a window of its own.
        _cancel->setVisible(cancelShown);
        // open() also reads this hidden state to choose the tab order.
        _footer->hide();
        return;
    }
    if (_buttonStack)
        _buttonStack->hide();
    // Undoes the fixed height of the stack, which would otherwise follow the buttons back into the
    // footer.
    for (QPushButton* b : {static_cast<QPushButton*>(_submit), _cancel}) {
        b->setMinimumHeight(0);
        b->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    const bool band = _options.band.shown;
    row->setContentsMargins(_page ? QMargins(16, 12, 16, 16) : QMargins(24, 12, 24, band ? 16 : 20));
    row->setSpacing(12);
    // In a box the stretch pushes the buttons to the right; on a page they fill the row
    // themselves.
    if (!_page)
        row->addStretch(1);
    _submit->setMinimumWidth(_page ? 0 : 140);
    // A page's two buttons take half of the row each.
    row->addWidget(_cancel, _page ? 1 : 0);
    row->addWidget(_submit, _page ? 1 : 0);
    _cancel->setVisible(cancelShown);
    _footer->setVisible(_buttonsShown);
}

void FormDialog::keyPressEvent(QKeyEvent* event)
{
    // Alt+Left goes the same way as the Cancel button, question included. Accepting the event
    // keeps it from reaching the parent widget as well.
    if (_options.backKeyLeaves && event->key() == Qt::Key_Left && (event->modifiers() & Qt::AltModifier)) {
        event->accept();
        cancel();
        return;
    }
    if (FormSubmission::entersSubmission(this, event, _submit)) {
        event->accept();
        submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

// _fields keeps the order of adding, and that is the order in which the first focus is sought and
// the checks run.
void FormDialog::addField(FormField* field)
{
    _fields << field;
    _body->addWidget(field);
}

// The fields share the width equally and are aligned at the top, so a message under one does not
// move its neighbours. Each also enters _fields on its own, and the row is remembered so that
// applyLayout can turn it.
void FormDialog::addRow(const QList<FormField*>& fields)
{
    auto* row = new QBoxLayout(rowsStacked() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    row->setSpacing(12);
    for (FormField* f : fields) {
        _fields << f;
        row->addWidget(f, 1, Qt::AlignTop);
    }
    _body->addLayout(row);
    _rows << QPointer<QBoxLayout>(row);
}

// Makes the fields but shows none: place and placeRow put them in the body, and do nothing useful
// before this call.
FieldSet* FormDialog::setSchema(FormSchema::Schema schema)
{
    _fieldSet = new FieldSet(std::move(schema), this);
    return _fieldSet;
}

// Null, with nothing added, when there is no schema or the key has no widget.
FormField* FormDialog::place(const QString& key)
{
    FormField* f = _fieldSet ? _fieldSet->widget(key) : nullptr;
    if (f)
        addField(f);
    return f;
}

void FormDialog::placeRow(const QStringList& keys)
{
    QList<FormField*> row;
    // Keys without a widget are left out, and the rest still form the row.
    for (const QString& key : keys)
        if (FormField* f = _fieldSet ? _fieldSet->widget(key) : nullptr)
            row << f;
    addRow(row);
}

QJsonObject FormDialog::requestBody() const { return _fieldSet ? _fieldSet->body() : QJsonObject(); }

void FormDialog::setBodySubmit(std::function<QCoro::Task<bool>(QJsonObject)> submit)
{
    // A coroutine lambda reads its captures from the closure object, so the closure must outlive
    // the run; the copy of _run held in run() sees to that.
    _run = [this, submit = std::move(submit)]() -> QCoro::Task<bool> {
        // Taken before anything is awaited: the dialog may go while it runs.
        const QJsonObject body = requestBody();
        co_return co_await submit(body);
    };
}

// Goes just before the box header's close button, so it is seen only where that header shows.
void FormDialog::addHeaderWidget(QWidget* widget)
{
    if (auto* row = qobject_cast<QHBoxLayout*>(_header->layout()))
        row->insertWidget(row->indexOf(_boxClose), widget, 0, Qt::AlignVCenter);
}

// Leaves the showing to placeButtons, because what has to be hidden is either the footer or the
// stack.
void FormDialog::setButtonsShown(bool shown)
{
    _buttonsShown = shown;
    placeButtons();
}

void FormDialog::setTitleBadge(QWidget* badge)
{
    if (auto* row = qobject_cast<QHBoxLayout*>(_header->layout()))
        row->insertWidget(0, badge, 0, Qt::AlignVCenter);
}

// A height of 0 puts the buttons back into the footer. For a height above 0 without
// stackButtonsWhenMobile, the answer tells whether they are stacked right now.
bool FormDialog::stackButtonsInBody(int height)
{
    _stackHeight = height;
    placeButtons();
    return _fullScreen;
}

TextField* FormDialog::addText(const QString& name, const QString& label, const TextField::Options& options)
{
    return add(new TextField(name, label, options));
}

AmountField* FormDialog::addAmount(const QString& name, const QString& label, const FormRules::AmountRules& rules,
                                   const TextField::Options& options)
{
    return add(new AmountField(name, label, rules, options));
}

// A submission without an answer of its own counts as successful once it completes. This setter,
// setReportedSubmit and setBodySubmit all write _run, so the last one called holds.
void FormDialog::setSubmit(Submit submit)
{
    _run = [submit = std::move(submit)]() -> QCoro::Task<bool> {
        co_await submit();
        co_return true;
    };
}

void FormDialog::setReportedSubmit(ReportedSubmit submit) { _run = std::move(submit); }

bool FormDialog::validate()
{
    bool ok = true;
    // Each field's check is called before ok is looked at, so all messages show at once; with the
    // operands swapped, the checks would stop after the first failure. Fields of the schema are
    // skipped here because the field set checks them together below.
    for (FormField* f : _fields)
        if (!_fieldSet || !_fieldSet->owns(f))
            ok = f->validate() && ok;
    if (_fieldSet)
        ok = _fieldSet->validate() && ok;
    return ok;
}

// Any one source is enough: a field's own test, the schema's comparison with its baseline, or the
// caller's check for controls the form does not know.
bool FormDialog::hasChanges() const
{
    for (FormField* f : _fields)
        if (f->isChanged())
            return true;
    if (_fieldSet && _fieldSet->hasChanges())
        return true;
    return _changeCheck && _changeCheck();
}

// isHidden looks at the label's own state, so the text is also found while the dialog itself is
// not on screen.
QString FormDialog::inlineError() const { return _inlineError->isHidden() ? QString() : _inlineError->text(); }

void FormDialog::showInlineError(const QString& text) { _inlineError->showMessage(text); }

void FormDialog::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    _submit->setBusy(busy);
    // CancelAndClose leaves both ways out open during a submission, CloseButton only the close
    // button, and None neither.
    _cancel->setEnabled(!busy || _options.leaveWhileBusy == Options::LeaveWhileBusy::CancelAndClose);
    _close->setEnabled(!busy || _options.leaveWhileBusy != Options::LeaveWhileBusy::None);
    if (_options.lockFieldsWhileBusy)
        _content->setEnabled(!busy);
    Q_EMIT busyChanged(busy);
}

// The same rule as in setBusy, needed again because a key such as Alt+Left gets here without a
// button that could be disabled. close is true for the close button and false for Cancel.
bool FormDialog::mayLeave(bool close) const
{
    if (!_busy)
        return true;
    switch (_options.leaveWhileBusy) {
    case Options::LeaveWhileBusy::CancelAndClose:
        return true;
    case Options::LeaveWhileBusy::CloseButton:
        return close;
    case Options::LeaveWhileBusy::None:
        break;
    }
    return false;
}

void FormDialog::closePressed() { leave(true); }

void FormDialog::cancel() { leave(false); }

// A slot cannot wait, so the coroutine is started and left to run; cancelAsked offers the same way
// out to callers that can.
void FormDialog::leave(bool byClose) { fireAndForget(leaving(byClose), QStringLiteral("FormDialog")); }

QCoro::Task<void> FormDialog::cancelAsked() { return leaving(false); }

QCoro::Task<void> FormDialog::leaving(bool byClose)
{
    // A second press while a question is open ends here, so questions do not pile up.
    if (_asking || !mayLeave(byClose))
        co_return;
    QPointer<FormDialog> self(this);
    if (_options.confirmLeave) {
        _asking = true;
        // A copy: the dialog (and its options) may go while the question is open.
        const std::function<QCoro::Task<bool>()> ask = _options.confirmLeave;
        const bool go = co_await ask();
        if (!self)
            co_return;
        // Cleared on either answer, so a user who stays can be asked again later.
        _asking = false;
        if (go)
            finishWith(ModalHost::Rejected);
        co_return;
    }
    // The question needs all three: askOnCancel, a message to show and real changes. If one is
    // missing, the form closes at once.
    if (!_options.askOnCancel || _options.discardMessage.isEmpty() || !hasChanges()) {
        finishWith(ModalHost::Rejected);
        co_return;
    }
    _asking = true;
    const QString message = _options.discardMessage;
    const bool discard = co_await DialogUtils::confirmDiscardChanges(this, message);
    if (!self)
        co_return;
    _asking = false;
    if (discard)
        finishWith(ModalHost::Rejected);
}

void FormDialog::finishWith(int result)
{
    // Leaving while busy was allowed when it started: the running submission stays with its caller.
    if (_busy && result != ModalHost::Rejected)
        return;
    // Checked again although leaving() did so, because a submission may have started while the
    // question was open.
    if (_busy && _options.leaveWhileBusy == Options::LeaveWhileBusy::None)
        return;
    // Records that the form closed during a submission; run() then neither reports nor shows the
    // outcome. An earlier true is kept.
    _left = _left || _busy;
    if (ModalHost* host = ModalHost::hostOf(this))
        host->finish(result);
}

// For a submission that closes the form before it has finished itself. It goes past finishWith,
// which refuses Accepted while busy. Setting _left first makes a second call do nothing and keeps
// run() from emitting submitted again.
void FormDialog::closeSubmitted()
{
    if (_left)
        return;
    _left = true;
    Q_EMIT submitted();
    if (ModalHost* host = ModalHost::hostOf(this))
        host->finish(ModalHost::Accepted);
}

void FormDialog::submit()
{
    if (_busy)
        return;
    if (!validate()) {
        ErrorSight::reveal(this);
        return;
    }
    // The check over the whole form runs only once each field has passed, so it can rely on valid
    // fields.
    if (_formCheck && !_formCheck()) {
        ErrorSight::reveal(this);
        return;
    }
    // Without a submission nothing happens, and the form does not turn busy.
    if (!_run)
        return;
    // The flag goes up before anything is awaited: a second press finds it set.
    setBusy(true);
    // Removes the message of the previous attempt, so it does not stand there while the new one
    // runs.
    _inlineError->showMessage(QString());
    fireAndForget(run(), QStringLiteral("FormDialog"));
}

QCoro::Task<void> FormDialog::run()
{
    QPointer<FormDialog> self(this);
    // A copy: the dialog (and its member) may go while the submission runs on.
    const ReportedSubmit submission = _run;
    // Copied for the same reason: the options belong to the dialog.
    const QString fallback = _options.fallbackMessage;
    const FormSubmission::Outcome outcome = co_await FormSubmission::run(submission, fallback);
    if (!self)
        co_return;
    // Has to come before finishWith below, which ignores Accepted while _busy is set.
    setBusy(false);
    // Left while it ran: its outcome is its caller's, the dialog shows nothing more.
    if (_left)
        co_return;
    if (outcome.ok) {
        // Sent before the layer closes, and also when closeWhenSubmitted is off and the form stays
        // open.
        Q_EMIT submitted();
        if (_options.closeWhenSubmitted)
            finishWith(ModalHost::Accepted);
        co_return;
    }
    Q_EMIT failed(outcome.message);
    // An empty message means there is nothing to show; failed has still told the listeners.
    if (outcome.message.isEmpty())
        co_return;
    if (_options.failureDisplay == FailureDisplay::Inline)
        _inlineError->showMessage(outcome.message);
    else
        co_await DialogBridge::showErrorDialog(outcome.message, _options.errorTitle);
}

std::function<QCoro::Task<bool>()> FormDialog::Options::cancelQuestion(QString title)
{
    return [title]() -> QCoro::Task<bool> {
        const std::optional<bool> leave = co_await DialogBridge::showConfirmDialog(
            QStringLiteral("Yes, Cancel"), QStringLiteral("Are you sure you want to cancel? All entered information will be lost."), title,
            QStringLiteral("No, Continue"));
        // Only a clear yes leaves. An answer without a value compares unequal to true, so the form
        // stays open.
        co_return leave == true;
    };
}

QCoro::Task<int> FormDialog::open(FormDialog* dialog, QWidget* context)
{
    QPointer<FormDialog> self(dialog);
    ModalHost::Options options;
    options.barrierDismissible = false; // the guard stands in for it
    // applyLayout ran before there was a host to tell, so the layer learns here whether to fill
    // the window.
    options.fillWindow = dialog->isFullScreen();
    if (dialog->_options.barrierColor)
        options.barrierColor = *dialog->_options.barrierColor;
    // What the caller filled in before opening becomes the starting point, so it does not count as
    // an unsaved change.
    for (FormField* f : dialog->fields())
        f->markPristine();
    // The fields were added after the buttons were made: Tab reaches them first,
    // then the buttons in the order they show.
    const bool stacked = !dialog->_footer || dialog->_footer->isHidden();
    // Stacked, the submit button is on top; in the footer row Cancel comes first.
    PageFocus::placeLast(dialog, stacked ? QList<QWidget*>{dialog->_submit, dialog->_cancel}
                                         : QList<QWidget*>{dialog->_cancel, dialog->_submit});
    // Held rather than awaited at once: a QCoro task starts running when called, so the dialog is
    // already being shown while the guard is installed below. Awaiting here would delay the guard
    // until after the close.
    QCoro::Task<int> shown = DialogUtils::showDialog(dialog, options, context);
    if (self) {
        const QString discard = self->_options.discardMessage;
        // The checks hold a guarded pointer and test it on each call, so they answer false once
        // the dialog is gone.
        DismissGuard::Checks checks{[self] { return self && self->isBusy(); },
                                    [self, discard] { return !discard.isEmpty() && self && self->hasChanges(); },
                                    discard, self->_options.outsideClickCloses};
        // Hands the guard cancel(), so that the form's own question is asked instead of the one
        // about discarding changes.
        if (self->_options.confirmLeave)
            checks.instead = [self] {
                if (self)
                    self->cancel();
            };
        DismissGuard::install(self, checks);
    }
    co_return co_await std::move(shown);
}
