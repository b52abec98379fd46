/*
 * Presents a property's files in a modal dialog where the viewer can only choose a level and a
 * unit. A choice updates the fields, syncChoices copies them into the pickers, and loadFiles asks
 * the loader supplied by the caller. The result is kept in the loading flag, the error and the
 * file list, from which rebuildPanel draws the panel. Loads may overlap, so a result is used only
 * if the dialog still exists and no later load has begun.
 */
#include "property_files/screens/read_only_property_files_dialog.h"

#include "foundation/async.h"
#include "property_files/screens/read_only_property_files.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kReadOnlyFilesTag = QStringLiteral("ReadOnlyPropertyFilesDialog");

// Returns the wrapper, so syncChoices can hide the unit picker together with its label.
QWidget* labelledPicker(const QString& label, QComboBox* box)
{
    auto* w = new QWidget();
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(4);
    c->addWidget(PlainLabel::make(label, 12, 500, Material::grey600));
    box->setAccessibleName(label);
    box->setStyleSheet(UiKit::fieldStyle(10, QStringLiteral("6px")));
    box->setMinimumWidth(200);
    c->addWidget(box);
    return w;
}
}

// Skips units whose id cannot be read instead of stopping at them: ids "x" and 5 give 5. No units,
// or none with a readable id, gives none.
std::optional<qint64> ReadOnlyPropertyFilesDialog::firstUnitId(const QJsonArray& units)
{
    for (const QJsonValue& unit : units)
        if (const auto id = ReadOnlyFiles::toInt(unit.toObject().value(QStringLiteral("id"))))
            return id;
    return std::nullopt;
}

ReadOnlyPropertyFilesDialog::ReadOnlyPropertyFilesDialog(QString title, QJsonArray units, Loader fetchFiles,
                                                         QWidget* parent)
    : QWidget(parent), _units(std::move(units)), _fetchFiles(std::move(fetchFiles))
{
    const AppTheme theme = ThemeController::current();
    UiKit::dialogSurface(this, QStringLiteral("readOnlyPropertyFilesDialog"), QStringLiteral("Property Files"));
    setFixedWidth(860);
    setMaximumHeight(680);
    setMinimumHeight(480);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 24);
    col->setSpacing(16);

    auto* heading = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(PlainLabel::make(QStringLiteral("Property Files"), 20, 700, theme.textPrimary, QStringLiteral("dialogHeading")));
    titles->addWidget(PlainLabel::make(title, 13, 400, Material::grey600, QStringLiteral("dialogTitle")));
    heading->addLayout(titles, 1);
    QToolButton* closeButton = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    heading->addWidget(closeButton, 0, Qt::AlignTop);
    col->addLayout(heading);

    auto* choices = new QHBoxLayout();
    choices->setSpacing(12);
    _levelPicker = new QComboBox();
    _levelPicker->setObjectName(QStringLiteral("levelPicker"));
    _levelPicker->addItem(QStringLiteral("Property Level"), QStringLiteral("property"));
    _levelPicker->addItem(QStringLiteral("Unit Level"), QStringLiteral("unit"));
    choices->addWidget(labelledPicker(QStringLiteral("Select Level"), _levelPicker));
    _unitPicker = new QComboBox();
    _unitPicker->setObjectName(QStringLiteral("unitPicker"));
    for (const QJsonValue& value : _units) {
        const QJsonObject unit = value.toObject();
        // Accepts either spelling of the key. A missing or non-text value reads as empty, so the
        // next choice is tried, ending with "Unit".
        QString label = unit.value(QStringLiteral("unit_label")).toString();
        if (label.isEmpty())
            label = unit.value(QStringLiteral("unitLabel")).toString();
        if (label.isEmpty())
            label = QStringLiteral("Unit");
        // A unit without a readable id is still listed but carries invalid data; choosing it
        // clears the selected unit, and the loader is then called without one.
        const auto id = ReadOnlyFiles::toInt(unit.value(QStringLiteral("id")));
        _unitPicker->addItem(label, id ? QVariant(*id) : QVariant());
    }
    _unitBox = labelledPicker(QStringLiteral("Select Unit"), _unitPicker);
    choices->addWidget(_unitBox);
    choices->addStretch(1);
    col->addLayout(choices);

    QVBoxLayout* cardCol = nullptr;
    Card* card = UiKit::card(&cardCol, 16);
    card->setObjectName(QStringLiteral("filesPanel"));
    auto* body = new QWidget();
    // The layout inside the scroll area, emptied and refilled by rebuildPanel; the card and scroll
    // area around it stay for the dialog's whole life.
    _panel = new QVBoxLayout(body);
    _panel->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = UiKit::transparentScroll(body);
    scroll->setObjectName(QStringLiteral("filesScroll"));
    cardCol->addWidget(scroll);
    col->addWidget(card, 1);

    connect(closeButton, &QToolButton::clicked, this, &ReadOnlyPropertyFilesDialog::close);
    // The activated signal ignores changes made by code, so syncChoices can set both pickers
    // without causing another load.
    connect(_levelPicker, &QComboBox::activated, this,
            [this](int i) { setLevel(_levelPicker->itemData(i).toString()); });
    connect(_unitPicker, &QComboBox::activated, this, [this](int i) {
        const QVariant v = _unitPicker->itemData(i);
        setUnit(v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt);
    });
    PageFocus::setFirst(this, _levelPicker);

    // The first unit is chosen in advance, so a later switch to unit level has one ready. This
    // needs the pickers to exist already, because syncChoices writes to them.
    _selectedUnitId = firstUnitId(_units);
    syncChoices();
    fireAndForget(loadFiles(), kReadOnlyFilesTag);
}

// Finishes when the dialog is closed. There is no result to hand back, since nothing is changed in
// it.
QCoro::Task<void> ReadOnlyPropertyFilesDialog::open(ReadOnlyPropertyFilesDialog* dialog, QWidget* context)
{
    ModalHost::Options options;
    co_await DialogUtils::showDialog(dialog, options, context);
}

// Without a modal host around the dialog, this does nothing.
void ReadOnlyPropertyFilesDialog::close()
{
    if (ModalHost* host = ModalHost::hostOf(this))
        host->finish(ModalHost::Dismissed);
}

// Any other text is ignored and starts no load. The unit is kept when going back to property
// level, so returning to unit level restores the earlier choice.
void ReadOnlyPropertyFilesDialog::setLevel(const QString& level)
{
    if (level != QLatin1String("property") && level != QLatin1String("unit"))
        return;
    _level = level;
    if (_level == QLatin1String("unit") && !_selectedUnitId)
        _selectedUnitId = firstUnitId(_units);
    syncChoices();
    fireAndForget(loadFiles(), kReadOnlyFilesTag);
}

// None is allowed and leaves the picker blank; the load then asks without a unit.
void ReadOnlyPropertyFilesDialog::setUnit(std::optional<qint64> unitId)
{
    _selectedUnitId = unitId;
    syncChoices();
    fireAndForget(loadFiles(), kReadOnlyFilesTag);
}

void ReadOnlyPropertyFilesDialog::syncChoices()
{
    _levelPicker->setCurrentIndex(_level == QLatin1String("unit") ? 1 : 0);
    _unitBox->setVisible(_level == QLatin1String("unit"));
    // Stored and searched ids are both qint64, so they compare equal; an id that is not listed
    // gives -1, meaning no selection.
    const int at = _selectedUnitId ? _unitPicker->findData(QVariant(*_selectedUnitId)) : -1;
    _unitPicker->setCurrentIndex(at);
}

QCoro::Task<void> ReadOnlyPropertyFilesDialog::loadFiles()
{
    // Each choice loads at once; only the newest load fills the panel.
    const LatestRequest::Ticket ticket = _latest.begin();
    // The loader may outlast the dialog, so this pointer is the only thing to test first after the
    // await.
    QPointer<ReadOnlyPropertyFilesDialog> self(this);
    // Set before the await, so the spinner appears at once. The previous files stay in memory but
    // are not drawn while loading is true.
    _isLoading = true;
    _error.reset();
    rebuildPanel();
    // Property level always asks without a unit, even though the remembered one is still held.
    const std::optional<qint64> unitId = _level == QLatin1String("property") ? std::nullopt : _selectedUnitId;
    std::optional<PropertyFileListResponse> answer;
    std::exception_ptr failure;
    // The exception is stored instead of handled here, so success and failure both pass the same
    // check for an outdated load.
    try {
        answer = co_await _fetchFiles(unitId);
    } catch (...) {
        failure = std::current_exception();
    }
    // The dialog is tested before anything else. An outdated load leaves the loading flag alone
    // because the newer one still needs it: if A is overtaken by B, A returns here and B clears
    // the flag.
    if (!self || !ticket.isCurrent())
        co_return;
    // On failure the old files remain in the field, but rebuildPanel tests the error first, so
    // they are not shown.
    if (answer)
        _files = answer->files;
    else
        _error = ReadOnlyFiles::failureText(failure);
    _isLoading = false;
    rebuildPanel();
    // Sent after the panel is redrawn, and only by the load that counted; overtaken loads end
    // silently.
    Q_EMIT loadSettled();
}

// Shows one state, tested in order: loading, error, empty, list. The order matters, because an old
// list can still be held during a load or after a failure.
void ReadOnlyPropertyFilesDialog::rebuildPanel()
{
    UiKit::clearLayout(_panel);
    const AppTheme theme = ThemeController::current();
    // Equal stretches above and below keep a single widget in the middle of the panel's height.
    auto centred = [this](QWidget* w) {
        _panel->addStretch(1);
        _panel->addWidget(w, 0, Qt::AlignCenter);
        _panel->addStretch(1);
    };
    if (_isLoading) {
        auto* spin = new DotSpinner(theme.primary, 28);
        spin->setObjectName(QStringLiteral("filesSpinner"));
        centred(spin);
    } else if (_error) {
        auto* text = PlainLabel::make(*_error, 14, 400, Material::red600, QStringLiteral("filesError"))->wrapped();
        text->setAlignment(Qt::AlignCenter);
        centred(text);
    } else if (_files.isEmpty()) {
        centred(PlainLabel::make(QStringLiteral("No files found for this selection."), 14, 400, Material::grey600,
                                 QStringLiteral("filesEmpty")));
    } else {
        // The stretch after the list takes the leftover height, so a short list stays at the top
        // instead of spreading out.
        _panel->addWidget(ReadOnlyFiles::fileList(_files, {170, 120}));
        _panel->addStretch(1);
    }
}
