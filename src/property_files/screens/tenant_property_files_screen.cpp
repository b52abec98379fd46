/*
 * Shows a tenant's property files behind three choices: property, level and unit. One load fetches
 * the properties, keeps those with files, selects the first and then runs the second load, which
 * fetches the files for the current choice. The setters change the selection fields, start the
 * files load and call rebuild(), which clears the body and draws it again from the fields, so a
 * field has to be set before the rebuild that should show it. Both loads share _error and hold a
 * ticket and a QPointer across their await, so a late answer or a destroyed page changes nothing.
 */
#include "property_files/screens/tenant_property_files_screen.h"

#include "foundation/async.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "services/property_files/property_files_api_service.h"
#include "property_files/screens/read_only_property_files.h"
#include "tenant_portal/api/tenant_api_service.h"
#include "ui/dialogs/loading_card.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/icon_spin.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
const QString kTenantFilesTag = QStringLiteral("TenantPropertyFilesScreen");

QComboBox* labelledPicker(QVBoxLayout* into, const QString& label, const QString& objectName)
{
    into->addWidget(PlainLabel::make(label, 12, 500, Material::grey600));
    auto* box = new QComboBox();
    box->setObjectName(objectName);
    box->setAccessibleName(label);
    box->setStyleSheet(UiKit::fieldStyle(10, QStringLiteral("6px")));
    into->addWidget(box);
    return box;
}

qint64 fileCountOf(const QJsonObject& property)
{
    return ReadOnlyFiles::toInt(property.value(QStringLiteral("total_files"))).value_or(0);
}
}

// A blank name falls back to the id: id 7 with 3 files gives "Property 7 (3 files)". Trimming is
// for the test alone; a name that passes keeps its own spaces.
QString TenantPropertyFilesScreen::propertyLabel(const QJsonObject& property)
{
    QString name = property.value(QStringLiteral("property_name")).toString();
    if (name.trimmed().isEmpty()) {
        const auto id = ReadOnlyFiles::toInt(property.value(QStringLiteral("id")));
        name = QStringLiteral("Property ") + (id ? QString::number(*id) : QString());
    }
    return name + QStringLiteral(" (") + QString::number(fileCountOf(property)) + QStringLiteral(" files)");
}

// Tries the label, then the code, then the id, so id 12 with neither text gives "Unit 12". A label
// of blanks counts as missing, while a string code is returned as it stands.
QString TenantPropertyFilesScreen::unitLabel(const QJsonObject& unit)
{
    const QString label = unit.value(QStringLiteral("unit_label")).toString();
    if (!label.trimmed().isEmpty())
        return label;
    const QJsonValue code = unit.value(QStringLiteral("unit_code"));
    if (code.isString())
        return code.toString();
    const auto id = ReadOnlyFiles::toInt(unit.value(QStringLiteral("id")));
    return QStringLiteral("Unit ") + (id ? QString::number(*id) : QString());
}

TenantPropertyFilesScreen::TenantPropertyFilesScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TenantPropertyFilesScreen"));
    const AppTheme theme = ThemeController::current();
    _tenantApi = Registry::instance().tryFind<TenantApiService>();
    _filesApi = Registry::instance().tryFind<PropertyFilesApiService>();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget();
    bar->setObjectName(QStringLiteral("filesBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 12, 8);
    QToolButton* back = UiKit::backButton(theme.textPrimary);
    barRow->addWidget(back);
    barRow->addWidget(PlainLabel::make(QStringLiteral("Property Files"), 18, 600, theme.textPrimary, QStringLiteral("pageTitle")), 1);
    _refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"), theme.textPrimary, 20);
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    _spin = new IconSpin(_refresh);
    barRow->addWidget(_refresh);
    outer->addWidget(bar);

    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("filesBody"));
    _body = new QVBoxLayout(page);
    _body->setContentsMargins(16, 16, 16, 16);
    _body->setSpacing(16);
    QScrollArea* scroll = UiKit::transparentScroll(page);
    scroll->setObjectName(QStringLiteral("filesScroll"));
    outer->addWidget(scroll, 1);

    connect(back, &QToolButton::clicked, this, [] { UiKit::goBackOr(QStringLiteral("/tenant/dashboard")); });
    auto refresh = [this] { fireAndForget(_spin->during(loadFiles()), kTenantFilesTag); };
    connect(_refresh, &QToolButton::clicked, this, refresh);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 acts while the focus is on this page or a widget inside it. It does not depend on the
    // button being enabled, so loadFiles() itself has to turn away a press that comes too early.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, refresh);

    rebuild();
    fireAndForget(loadProperties(), kTenantFilesTag);
}

std::optional<QJsonObject> TenantPropertyFilesScreen::selectedProperty() const
{
    if (!_selectedPropertyId)
        return std::nullopt;
    for (const QJsonObject& p : _properties)
        if (ReadOnlyFiles::toInt(p.value(QStringLiteral("id"))) == _selectedPropertyId)
            return p;
    return std::nullopt;
}

// The list is a parameter because loadProperties() asks about its new list before that becomes
// _properties. The search stops at the first property with the id, and entries of "units" that are
// not objects are left out.
QList<QJsonObject> TenantPropertyFilesScreen::unitsOf(std::optional<qint64> propertyId,
                                                      const QList<QJsonObject>& properties) const
{
    QList<QJsonObject> units;
    if (!propertyId)
        return units;
    for (const QJsonObject& p : properties) {
        if (ReadOnlyFiles::toInt(p.value(QStringLiteral("id"))) != propertyId)
            continue;
        for (const QJsonValue& u : p.value(QStringLiteral("units")).toArray())
            if (u.isObject())
                units.append(u.toObject());
        break;
    }
    return units;
}

std::optional<qint64> TenantPropertyFilesScreen::firstUnitOf(std::optional<qint64> propertyId,
                                                             const QList<QJsonObject>& properties) const
{
    const QList<QJsonObject> units = unitsOf(propertyId, properties);
    if (units.isEmpty())
        return std::nullopt;
    return ReadOnlyFiles::toInt(units.first().value(QStringLiteral("id")));
}

QCoro::Task<void> TenantPropertyFilesScreen::loadProperties()
{
    // Taking a ticket makes an earlier load out of date, so its answer is dropped at the check
    // after the await.
    const LatestRequest::Ticket ticket = _propertiesLatest.begin();
    QPointer<TenantPropertyFilesScreen> self(this);
    _isLoadingProperties = true;
    _error.reset();
    _propertiesFailed = false;
    rebuild();
    QList<QJsonObject> kept;
    // The exception is stored rather than handled in the catch, so that success and failure both
    // pass the same check for a destroyed page or a newer load.
    std::exception_ptr failure;
    try {
        // The throw lands in the catch below, so a missing service ends in the same error view as
        // a failed request.
        if (!_tenantApi || !_filesApi) {
            logLine(QStringLiteral("TenantPropertyFilesScreen: the tenant or property files service is not registered"));
            throw std::runtime_error("An unexpected error occurred.");
        }
        const QJsonObject answer = co_await _tenantApi->getMyTenantPropertiesAndUnits();
        // With file counts of 3, 0 and 5, the first and third properties are kept, in the order of
        // the answer; a count that cannot be read is taken as 0.
        for (const QJsonValue& entry : answer.value(QStringLiteral("data")).toArray())
            if (entry.isObject() && fileCountOf(entry.toObject()) > 0)
                kept.append(entry.toObject());
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may be gone after the await, so self is tested before a member is used. An outdated
    // load leaves the flags alone and emits nothing, because the newer load now owns them.
    if (!self || !ticket.isCurrent())
        co_return;
    if (failure) {
        // Shown with "Retry", not as "no files": the tenant may well have some.
        _error = ReadOnlyFiles::failureText(failure);
        // Makes fillBody() show the retry view and loadFiles() return at once; a files load would
        // otherwise clear the shared _error.
        _propertiesFailed = true;
        _isLoadingProperties = false;
        rebuild();
        Q_EMIT loadSettled();
        co_return;
    }
    _selectedPropertyId = kept.isEmpty() ? std::nullopt : ReadOnlyFiles::toInt(kept.first().value(QStringLiteral("id")));
    _level = QStringLiteral("property");
    // Reads from kept because _properties holds the previous list until the next line. The unit is
    // prepared although the level is "property", so a switch to "unit" can load without a further
    // pick.
    _selectedUnitId = firstUnitOf(_selectedPropertyId, kept);
    _properties = kept;
    _isLoadingProperties = false;
    rebuild();
    // loadFiles() returns at once while _isLoadingProperties is set, so that flag is cleared
    // before this point. It emits loadSettled itself when its answer is shown, which leaves the
    // signal to this method when there is nothing to load.
    if (_selectedPropertyId)
        co_await loadFiles();
    else
        Q_EMIT loadSettled();
}

QCoro::Task<void> TenantPropertyFilesScreen::loadFiles()
{
    // This early return takes no ticket and draws nothing, which is why the setters call rebuild()
    // themselves.
    if (!_selectedPropertyId || !_filesApi || _isLoadingProperties || _propertiesFailed)
        co_return;
    // Each choice loads at once; only the newest load fills the list.
    const LatestRequest::Ticket ticket = _filesLatest.begin();
    QPointer<TenantPropertyFilesScreen> self(this);
    _isLoadingFiles = true;
    _error.reset();
    rebuild();
    // _selectedUnitId can hold a unit at property level too, so the level decides: with unit 12
    // selected, "property" asks with no unit and "unit" asks with 12.
    const std::optional<qint64> unitId = _level == QLatin1String("property") ? std::nullopt : _selectedUnitId;
    std::optional<PropertyFileListResponse> answer;
    std::exception_ptr failure;
    try {
        answer = co_await _filesApi->getTenantPropertyFiles(*_selectedPropertyId, unitId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !ticket.isCurrent())
        co_return;
    if (answer) {
        _files = answer->files;
    } else {
        // The old files came from an earlier load; dropping them keeps files() from reporting them
        // next to the new error.
        _files.clear();
        _error = ReadOnlyFiles::failureText(failure);
    }
    _isLoadingFiles = false;
    rebuild();
    Q_EMIT loadSettled();
}

// The unit selection restarts at the new property's first unit, and unit level falls back to
// property level when there is none. The fields are set before loadFiles() because it reads them
// as soon as it is called.
void TenantPropertyFilesScreen::setProperty(std::optional<qint64> propertyId)
{
    _selectedPropertyId = propertyId;
    _selectedUnitId = firstUnitOf(propertyId, _properties);
    if (_level == QLatin1String("unit") && !_selectedUnitId)
        _level = QStringLiteral("property");
    fireAndForget(loadFiles(), kTenantFilesTag);
    rebuild();
}

void TenantPropertyFilesScreen::setLevel(const QString& level)
{
    if (level != QLatin1String("property") && level != QLatin1String("unit"))
        return;
    _level = level;
    // A unit chosen earlier is kept, so going to "property" and back returns to it.
    if (_level == QLatin1String("unit") && !_selectedUnitId)
        _selectedUnitId = firstUnitOf(_selectedPropertyId, _properties);
    fireAndForget(loadFiles(), kTenantFilesTag);
    rebuild();
}

void TenantPropertyFilesScreen::setUnit(std::optional<qint64> unitId)
{
    _selectedUnitId = unitId;
    fireAndForget(loadFiles(), kTenantFilesTag);
    rebuild();
}

// Builds the card from the fields as they stand; the pickers are locals because the next rebuild()
// replaces them. Preselecting an index starts no load, since QComboBox emits activated for a
// user's pick and not for setCurrentIndex().
QWidget* TenantPropertyFilesScreen::buildFiltersCard()
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 16);
    card->setObjectName(QStringLiteral("filtersCard"));
    col->setSpacing(12);
    const std::optional<QJsonObject> selected = selectedProperty();
    QString heading = selected ? selected->value(QStringLiteral("property_name")).toString() : QString();
    if (heading.isEmpty())
        heading = QStringLiteral("Select Property");
    col->addWidget(PlainLabel::make(heading, 16, 700, theme.textPrimary, QStringLiteral("filtersHeading")));

    auto* propertyCol = new QVBoxLayout();
    propertyCol->setSpacing(4);
    QComboBox* propertyPicker = labelledPicker(propertyCol, QStringLiteral("Property"), QStringLiteral("propertyPicker"));
    for (const QJsonObject& p : _properties) {
        const auto id = ReadOnlyFiles::toInt(p.value(QStringLiteral("id")));
        propertyPicker->addItem(propertyLabel(p), id ? QVariant(*id) : QVariant());
    }
    // findData() answers -1 for an id that is not in the list, and index -1 leaves the box with
    // nothing selected.
    propertyPicker->setCurrentIndex(_selectedPropertyId ? propertyPicker->findData(QVariant(*_selectedPropertyId)) : -1);
    col->addLayout(propertyCol);

    auto* levelCol = new QVBoxLayout();
    levelCol->setSpacing(4);
    QComboBox* levelPicker = labelledPicker(levelCol, QStringLiteral("Select Level"), QStringLiteral("levelPicker"));
    levelPicker->addItem(QStringLiteral("Property Level"), QStringLiteral("property"));
    levelPicker->addItem(QStringLiteral("Unit Level"), QStringLiteral("unit"));
    levelPicker->setCurrentIndex(_level == QLatin1String("unit") ? 1 : 0);
    col->addLayout(levelCol);

    QComboBox* unitPicker = nullptr;
    if (_level == QLatin1String("unit")) {
        auto* unitCol = new QVBoxLayout();
        unitCol->setSpacing(4);
        unitPicker = labelledPicker(unitCol, QStringLiteral("Select Unit"), QStringLiteral("unitPicker"));
        const QList<QJsonObject> units = unitsOf(_selectedPropertyId, _properties);
        for (const QJsonObject& u : units) {
            const auto id = ReadOnlyFiles::toInt(u.value(QStringLiteral("id")));
            unitPicker->addItem(unitLabel(u), id ? QVariant(*id) : QVariant());
        }
        unitPicker->setEnabled(!units.isEmpty());
        unitPicker->setCurrentIndex(_selectedUnitId ? unitPicker->findData(QVariant(*_selectedUnitId)) : -1);
        col->addLayout(unitCol);
    }

    // The card is made again after each choice, so a choice acts once the drop-down has closed.
    connect(propertyPicker, &QComboBox::activated, this, [this, propertyPicker](int i) {
        // The value is read now and passed on by copy, because a rebuild may have removed this
        // picker by the time the queued call runs. An item without a readable id holds an invalid
        // QVariant and becomes an empty choice.
        const QVariant v = propertyPicker->itemData(i);
        const std::optional<qint64> id = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
        QMetaObject::invokeMethod(this, [this, id] { setProperty(id); }, Qt::QueuedConnection);
    });
    connect(levelPicker, &QComboBox::activated, this, [this, levelPicker](int i) {
        const QString level = levelPicker->itemData(i).toString();
        QMetaObject::invokeMethod(this, [this, level] { setLevel(level); }, Qt::QueuedConnection);
    });
    if (unitPicker)
        connect(unitPicker, &QComboBox::activated, this, [this, unitPicker](int i) {
            const QVariant v = unitPicker->itemData(i);
            const std::optional<qint64> id = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
            QMetaObject::invokeMethod(this, [this, id] { setUnit(id); }, Qt::QueuedConnection);
        });
    PageFocus::setFirst(this, propertyPicker);
    return card;
}

// The order of the tests matters. _files keeps the previous answer while a new one loads, so the
// spinner has to win over the list, and an error has to be tested before the empty list or it
// would read as "no files".
QWidget* TenantPropertyFilesScreen::buildFilesArea()
{
    const AppTheme theme = ThemeController::current();
    auto padded = [](QWidget* w, int padding) {
        auto* box = new QWidget();
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(padding, padding, padding, padding);
        l->addWidget(w, 0, Qt::AlignHCenter);
        return box;
    };
    if (_isLoadingFiles) {
        auto* spin = new DotSpinner(theme.primary, 28);
        spin->setObjectName(QStringLiteral("filesSpinner"));
        return padded(spin, 24);
    }
    if (_error) {
        auto* text = PlainLabel::make(*_error, 14, 400, Material::red600, QStringLiteral("filesError"))->wrapped();
        text->setAlignment(Qt::AlignCenter);
        return padded(text, 16);
    }
    if (!_files.isEmpty())
        return ReadOnlyFiles::fileList(_files, {180, 130});
    return padded(PlainLabel::make(QStringLiteral("No files found for this selection."), 14, 400, Material::grey600,
                                   QStringLiteral("filesEmpty")),
                  24);
}

void TenantPropertyFilesScreen::rebuild()
{
    PageFocus::keepAcross(this, [this] {
        UiKit::clearLayout(_body);
        fillBody();
        // Qt shows a child added to a visible parent's layout through a queued call, so the
        // widgets are shown by hand here. Stretches have no widget and are skipped, and a widget
        // already shown or hidden explicitly keeps that state.
        for (int i = 0; i < _body->count(); ++i)
            if (QWidget* w = _body->itemAt(i)->widget(); w && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                w->show();
    });
}

// Chooses one view in a fixed order: properties loading, properties failed, no properties, then
// filters with files. The failure is tested before the empty list because a first load that failed
// leaves _properties empty as well.
void TenantPropertyFilesScreen::fillBody()
{
    // Stays enabled while files load: another press starts a newer load, and the ticket discards
    // the older answer.
    _refresh->setEnabled(!_isLoadingProperties && !_properties.isEmpty());
    auto centred = [this](QWidget* w) {
        _body->addStretch(1);
        _body->addWidget(w, 0, Qt::AlignCenter);
        _body->addStretch(1);
    };
    if (_isLoadingProperties) {
        auto* spin = new DotSpinner(ThemeController::current().primary, 28);
        spin->setObjectName(QStringLiteral("propertiesSpinner"));
        centred(spin);
        return;
    }
    if (_propertiesFailed) {
        auto* box = new QWidget();
        box->setObjectName(QStringLiteral("propertiesError"));
        auto* col = new QVBoxLayout(box);
        col->setSpacing(12);
        auto* text = PlainLabel::make(_error.value_or(QString()), 14, 400, Material::red600, QStringLiteral("propertiesErrorText"))->wrapped();
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
        auto* retry = new QPushButton(QStringLiteral("Retry"));
        retry->setObjectName(QStringLiteral("retryButton"));
        retry->setAccessibleName(QStringLiteral("Retry"));
        UiKit::styleFilledButton(retry, ThemeController::current().primary);
        connect(retry, &QPushButton::clicked, this, [this] {
            // loadProperties() rebuilds the body as soon as it is called, which removes this
            // button; queuing lets the click finish first.
            QMetaObject::invokeMethod(this, [this] { fireAndForget(loadProperties(), kTenantFilesTag); }, Qt::QueuedConnection);
        });
        col->addWidget(retry, 0, Qt::AlignCenter);
        centred(box);
        return;
    }
    if (_properties.isEmpty()) {
        centred(PlainLabel::make(QStringLiteral("No property files are available for your allocations."), 14, 400,
                                 Material::grey600, QStringLiteral("noPropertyFiles")));
        return;
    }
    _body->addWidget(buildFiltersCard());
    _body->addWidget(buildFilesArea());
    _body->addStretch(1);
}
