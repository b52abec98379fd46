/*
 * Builds a searchable, filterable register page from a Spec and keeps it in step with a
 * ChoiceRegister. The constructor makes the model, frame, filters and "Reset" button and connects
 * the change signals of the list and the register to sync(), which copies rows, total and filter
 * state into the widgets. Subclasses then call placeStrip() and finally start(). Opening a row
 * goes the other way: the model's row index becomes a route for the router.
 */
#include "deposits/screens/deposits_choice_page.h"

#include "deposits/screens/deposits_register_parts.h"
#include "deposits/screens/deposits_section_nav.h"
#include "deposits/screens/deposits_text.h"
#include "foundation/async.h"
#include "foundation/list/choice_register.h"
#include "foundation/router/router_delegate.h"
#include "ui/list/choice_filters.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/widgets/plain_label.h"

#include <QPushButton>

// _c is initialised before the body runs, so reg() works from the first line on. Members are
// initialised in the order the class declares them: _spec, _c, _kept.
DepositsChoicePage::DepositsChoicePage(Spec spec, Kept controller, QWidget* parent)
    : QWidget(parent), _spec(std::move(spec)), _c(std::move(controller.get)), _kept(controller.kept)
{
    setObjectName(_spec.objectName);
    followTheme(this);
    ChoiceRegister* c = reg();
    _tag = c->list()->tag();

    // Copied out of _spec so that the model's callback holds its own function and needs nothing of
    // the page.
    const std::function<QString(const QJsonObject&)> tenant = _spec.tenant;
    _model = new ColumnTableModel<QJsonObject>(_spec.columns, [tenant](const QJsonObject& row) {
        RowAction view{.key = QStringLiteral("view"), .text = QStringLiteral("View details")};
        view.accessibleName = QStringLiteral("View details for ") + tenant(row);
        view.icon = QStringLiteral("eye");
        return QList<RowAction>{view};
    }, this);
    const DepositsRegister::Frame frame =
        DepositsRegister::frame(this, _spec.section, DepositsRegister::scaffoldOptions(_spec.section, _spec.emptyTitle), _model,
                                c->list(), {_spec.title, _spec.titleName, _spec.totalName}, _spec.card);
    _bar = frame.bar;
    _page = frame.page;
    _total = frame.total;

    _filters = new ChoiceFilters(c, {.prefix = _spec.prefix, .choiceLabel = _spec.choiceLabel, .choices = _spec.choices,
                                     .stripSpacing = _spec.stripSpacing},
                                 this);
    _reset = DepositsRegister::resetButton(_spec.prefix + QStringLiteral("Reset"));
    _filters->resetWith(_reset);
    _page->setSearchField(_filters->search());

    connect(_page, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(openFilterSheet(), _tag); });
    // The action key is ignored: the model gives a row one action, "view", and that opens the row.
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) { openRow(row); });
    connect(c->list(), &PagedListBase::rowsChanged, this, &DepositsChoicePage::sync);
    connect(c->list()->state(), &PagedListState::changed, this, &DepositsChoicePage::sync);
    connect(c, &ChoiceRegister::filtersChanged, this, &DepositsChoicePage::sync);
}

AccentCard DepositsChoicePage::card(const QColor& accent, const QString& title, const QString& subtitle,
                                    QList<AccentCard::Part> amounts, const QJsonObject& row)
{
    AccentCard card;
    card.accent = accent;
    card.title = title;
    card.subtitle = subtitle;
    card.panel = std::move(amounts);
    card.rows = {{QStringLiteral("Date"), DepositsText::requestDay(row.value(QStringLiteral("created_at")))}};
    card.trailingIcon = QStringLiteral("eye");
    return card;
}

DelayedSearchField* DepositsChoicePage::searchField() const { return _filters->search(); }

QWidget* DepositsChoicePage::filterSheet() const { return _filters->sheet(); }

void DepositsChoicePage::placeStrip(const QList<QWidget*>& trailing)
{
    DepositsRegister::setStrip(_page, _filters->strip(QList<QWidget*>{_reset} + trailing));
}

void DepositsChoicePage::start()
{
    // The rows the register already holds are shown at once. A kept register is then asked to
    // re-enter; a new one isn't, as its first lookup already loads page 1.
    sync();
    if (_kept)
        if (ChoiceRegister* c = reg())
            fireAndForget(c->reenter(), _tag);
}

void DepositsChoicePage::sync()
{
    // Without a register the widgets keep what they last showed.
    ChoiceRegister* c = reg();
    if (!c)
        return;
    _model->showRows(c->list()->rows()); // a next page keeps the cards' scroll
    _total->setText(_spec.totalText.arg(c->list()->state()->total()));
    _page->setFiltersActive(c->hasActiveFilters());
    _filters->sync();
}

void DepositsChoicePage::openRow(int row)
{
    // An index outside the model, such as -1 or one left from a longer list, is ignored before the
    // row is read.
    if (row < 0 || row >= _model->rowCount())
        return;
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(_spec.detailsRoute(_model->row(row)));
}

QCoro::Task<void> DepositsChoicePage::openFilterSheet() { return _filters->openSheet(); }
