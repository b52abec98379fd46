/*
 * Builds the filter dialogs of the rentals list and turns a dialog into an awaitable answer. The
 * base constructor lays out title, empty body and buttons, and the derived constructors then fill
 * the body with text fields or chips. run() puts the dialog into a ModalHost, waits for it to
 * close and returns the map from result() if Apply was pressed. The button handlers and run()
 * share the applied flag, which separates an answer from a dismissal. Values stay text throughout;
 * nothing here parses or compares them.
 */
#include "guest/screens/widgets/rental_filter_dialogs.h"

#include "foundation/i18n/translations.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Runs before the derived constructors, so body() and field() are ready for them to use. The
// dialog gets no parent here; run() hands it to its host.
RentalFilterDialog::RentalFilterDialog(const QString& titleKey, const QString& objectName)
{
    const AppTheme theme = ThemeController::current();
    const QString title = trKey(titleKey);
    UiKit::dialogSurface(this, objectName, title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(16);
    column->addWidget(PlainLabel::make(title, 18, QFont::Bold, theme.textPrimary, QStringLiteral("dialogTitle")));
    auto* content = new QWidget;
    // Fixes the width of the inputs alone; the side margins of 24 come on top of it.
    content->setFixedWidth(300);
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(8);
    column->addWidget(content);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(trKey(QStringLiteral("cancel")));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    // "apply" has no entry in the tables: the button shows its English text.
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    apply->setObjectName(QStringLiteral("applyButton"));
    UiKit::styleFilledButton(apply, theme.primary, 8);
    apply->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(apply);
    column->addLayout(actions);
    // Leaves the applied flag false, so run() answers none whatever was typed. Without a host the
    // click has no effect.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (ModalHost* host = ModalHost::hostOf(this))
            host->finish(ModalHost::Rejected);
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        // Set before finish(), because the finished handler in run() reads this flag to decide
        // whether there is an answer.
        _applied = true;
        if (ModalHost* host = ModalHost::hostOf(this))
            host->finish(ModalHost::Accepted);
    });
}

// Stacks a label over an input and adds the pair to the given layout. Qt gives both widgets their
// parent once that layout belongs to a widget, so the returned pointer is for reading the text and
// must not be deleted by the caller.
QLineEdit* RentalFilterDialog::field(const QString& labelKey, const QString& hint, const QString& text,
                                     const QString& objectName, QVBoxLayout* into)
{
    const QString label = trKey(labelKey);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(PlainLabel::make(label, 13, QFont::Medium, ThemeController::current().textPrimary));
    auto* edit = new QLineEdit(text);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(label);
    edit->setStyleSheet(UiKit::fieldStyle(8));
    // A hint for on-screen keyboards, not a validator: letters can still be typed or pasted and
    // result() passes them on.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(edit);
    into->addLayout(column);
    return edit;
}

// The context must not be null, since its window carries the layer. A caller gets either the full
// map or none, never a partial result.
QCoro::Task<std::optional<RentalFilterDialog::Result>> RentalFilterDialog::run(RentalFilterDialog* dialog, QWidget* context)
{
    auto* host = new ModalHost(context->window(), dialog, ModalHost::Options{});
    // Read before the layer goes: the dialog is deleted with it.
    auto answer = std::make_shared<std::optional<Result>>();
    QPointer<RentalFilterDialog> self(dialog);
    // The map is taken while the dialog still exists, and the guarded pointer leaves the answer
    // empty if it does not. Handler and coroutine share the storage, so neither depends on the
    // other's lifetime. The finish code is ignored; the applied flag decides.
    QObject::connect(host, &ModalHost::finished, host, [self, answer](int) {
        if (self && self->_applied)
            *answer = self->result();
    });
    host->show();
    co_await ModalHost::closed(host);
    co_return *answer;
}

RentRangeDialog::RentRangeDialog(const QString& minRent, const QString& maxRent)
    : RentalFilterDialog(QStringLiteral("filter_by_rent_range"), QStringLiteral("RentRangeDialog"))
{
    // Replaces the default gap of 8, as each item in this body is a label and input pair rather
    // than a heading with its content.
    body()->setSpacing(16);
    _min = field(QStringLiteral("minimum_rent_ksh"), trKey(QStringLiteral("rent_example_min")), minRent, QStringLiteral("minField"), body());
    _max = field(QStringLiteral("maximum_rent_ksh"), trKey(QStringLiteral("rent_example_max")), maxRent, QStringLiteral("maxField"), body());
}

// Both keys are present even for a blank field: "5000" and nothing give minRent "5000" and maxRent
// "", an empty string and not a missing value.
RentalFilterDialog::Result RentRangeDialog::result() const
{
    return {{QStringLiteral("minRent"), _min->text()}, {QStringLiteral("maxRent"), _max->text()}};
}

// The input object names match those of the rent dialog, so a style or lookup has to go through
// the dialog's own name to tell them apart.
BedroomRangeDialog::BedroomRangeDialog(const QString& minBedrooms, const QString& maxBedrooms)
    : RentalFilterDialog(QStringLiteral("filter_by_bedrooms"), QStringLiteral("BedroomRangeDialog"))
{
    body()->setSpacing(16);
    _min = field(QStringLiteral("minimum_bedrooms"), trKey(QStringLiteral("bedroom_example_min")), minBedrooms,
                 QStringLiteral("minField"), body());
    _max = field(QStringLiteral("maximum_bedrooms"), trKey(QStringLiteral("bedroom_example_max")), maxBedrooms,
                 QStringLiteral("maxField"), body());
}

RentalFilterDialog::Result BedroomRangeDialog::result() const
{
    return {{QStringLiteral("minBedrooms"), _min->text()}, {QStringLiteral("maxBedrooms"), _max->text()}};
}

// The given choices are copied into members before the chips are built, because chips() receives
// pointers to those members and writes presses straight into them. A given value that is not among
// the options checks no chip, yet stays in the result until a chip is pressed.
UnitFeaturesDialog::UnitFeaturesDialog(const std::optional<QString>& propertyType, const std::optional<QString>& unitType,
                                       const QStringList& propertyTypes, const QStringList& unitTypes)
    : RentalFilterDialog(QStringLiteral("filter_by_unit_features"), QStringLiteral("UnitFeaturesDialog")),
      _propertyType(propertyType), _unitType(unitType)
{
    const QColor text = ThemeController::current().textPrimary;
    body()->addWidget(PlainLabel::make(trKey(QStringLiteral("property_type")), 14, QFont::Bold, text));
    body()->addWidget(chips(propertyTypes, &_propertyType, QStringLiteral("propertyTypeChip")));
    body()->addSpacing(12);
    body()->addWidget(PlainLabel::make(trKey(QStringLiteral("unit_type")), 14, QFont::Bold, text));
    body()->addWidget(chips(unitTypes, &_unitType, QStringLiteral("unitTypeChip")));
}

// One checkable chip per option; the group holds at most one choice, and
// pressing the chosen chip clears it.
QWidget* UnitFeaturesDialog::chips(const QStringList& options, std::optional<QString>* choice, const QString& group)
{
    const QColor primary = ThemeController::current().primary;
    auto* box = new QWidget;
    auto* flow = new FlowLayout(box, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<QPushButton*> buttons;
    for (const QString& option : options) {
        auto* chip = new QPushButton(option);
        // Chips of one group share this name; they differ by their text.
        chip->setObjectName(group);
        chip->setCheckable(true);
        chip->setChecked(choice->has_value() && **choice == option);
        chip->setAccessibleName(option);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 5px 12px; }"
                                           "QPushButton:checked { background: %1; color: white; }")
                                .arg(UiKit::css(primary)));
        buttons.append(chip);
        flow->addWidget(chip);
    }
    for (QPushButton* chip : buttons) {
        // Qt has already toggled the pressed chip, so the handler updates the stored choice and
        // then sets all chips from it. With "A" chosen, pressing "A" clears the choice and
        // pressing "B" moves it. The button list is captured by value because the local one is
        // gone by then. setChecked does not emit clicked, so the loop cannot call the handler
        // again.
        connect(chip, &QPushButton::clicked, this, [chip, buttons, choice] {
            const QString option = chip->text();
            if (choice->has_value() && **choice == option)
                choice->reset();
            else
                *choice = option;
            for (QPushButton* b : buttons)
                b->setChecked(choice->has_value() && **choice == b->text());
        });
    }
    return box;
}

// Unlike the text dialogs, an unset choice is a missing value under its key, not an empty string.
RentalFilterDialog::Result UnitFeaturesDialog::result() const
{
    return {{QStringLiteral("propertyType"), _propertyType}, {QStringLiteral("unitType"), _unitType}};
}

AdditionalFeaturesDialog::AdditionalFeaturesDialog(const QString& minBathrooms, const QString& maxBathrooms,
                                                   const QString& minDeposit, const QString& maxDeposit)
    : RentalFilterDialog(QStringLiteral("additional_filters"), QStringLiteral("AdditionalFeaturesDialog"))
{
    const QColor text = ThemeController::current().textPrimary;
    // Adds a heading and a row with two columns to the body, then returns the columns for the
    // minimum and maximum fields. The row joins the body first, so fields added later land in the
    // dialog at once.
    const auto pair = [this](const QString& heading, const QColor& color) {
        body()->addWidget(PlainLabel::make(trKey(heading), 14, QFont::Bold, color));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        row->addLayout(left);
        row->addLayout(right);
        body()->addLayout(row);
        return std::pair{left, right};
    };
    auto [bathLeft, bathRight] = pair(QStringLiteral("bathrooms"), text);
    // The hints are fixed figures, not translated.
    _minBathrooms = field(QStringLiteral("min"), QStringLiteral("1"), minBathrooms, QStringLiteral("minBathroomsField"), bathLeft);
    _maxBathrooms = field(QStringLiteral("max"), QStringLiteral("5"), maxBathrooms, QStringLiteral("maxBathroomsField"), bathRight);
    body()->addSpacing(8);
    // Both pairs reuse the labels "min" and "max"; the heading above and the object names
    // distinguish them.
    auto [depLeft, depRight] = pair(QStringLiteral("security_deposit"), text);
    _minDeposit = field(QStringLiteral("min"), QStringLiteral("5000"), minDeposit, QStringLiteral("minDepositField"), depLeft);
    _maxDeposit = field(QStringLiteral("max"), QStringLiteral("50000"), maxDeposit, QStringLiteral("maxDepositField"), depRight);
}

// Blank inputs are returned as empty strings, so all four keys are present after Apply.
RentalFilterDialog::Result AdditionalFeaturesDialog::result() const
{
    return {{QStringLiteral("minBathrooms"), _minBathrooms->text()},
            {QStringLiteral("maxBathrooms"), _maxBathrooms->text()},
            {QStringLiteral("minDeposit"), _minDeposit->text()},
            {QStringLiteral("maxDeposit"), _maxDeposit->text()}};
}
