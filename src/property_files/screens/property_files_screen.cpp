/*
 * Shows one property's files and lets staff narrow them by level, unit and file type. The level,
 * unit and type fields are the source of truth: a setter changes them, syncFilters copies them
 * into the controls, and loadWithFilters sends them to the controller. The controller's change
 * signals come back to rebuildBody, which swaps in a new summary and gallery built from the
 * controller's list. A change of width or of the selected property re-runs the same steps. Work
 * that awaits runs in coroutines, so code that continues after an await must first check that the
 * page still exists.
 */
#include "property_files/screens/property_files_screen.h"

#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "properties/controllers/property_controller.h"
#include "property_files/controllers/property_files_controller.h"
#include "property_files/screens/property_file_galleries.h"
#include "property_files/screens/upload_property_file_dialog.h"
#include "ui/dialogs/loading_card.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/corner_pin.h"
#include "ui/widgets/back_guard.h"
#include "ui/widgets/card.h"
#include "ui/widgets/icon_spin.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/scroll_hint_tab_strip.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kPropertyFilesScreenTag = QStringLiteral("PropertyFilesScreen");

// One process-wide override for the current day, shared by every page instance. While it is empty,
// buildGalleryArea uses the system date.
std::optional<QDate>& propertyFilesToday()
{
    static std::optional<QDate> today;
    return today;
}

// Tabs are matched to values by index alone, so the order here must stay that of tabValues: index
// 3 is "Documents" here and "document" there.
const QStringList& wideTabTexts()
{
    static const QStringList texts{QStringLiteral("All"), QStringLiteral("Images"), QStringLiteral("Videos"),
                                   QStringLiteral("Documents"), QStringLiteral("Archives")};
    return texts;
}

// Same order and length as the wide texts, since both bars map their index through tabValues; only
// the wording of the fourth tab is shorter.
const QStringList& mobileTabTexts()
{
    static const QStringList texts{QStringLiteral("All"), QStringLiteral("Images"), QStringLiteral("Videos"),
                                   QStringLiteral("Docs"), QStringLiteral("Archives")};
    return texts;
}

// Builds one count tile without a parent; the grid in buildSummary takes it over. The object name
// lets a single tile be looked up.
QWidget* propertyFilesSummaryCard(const QString& label, const QString& icon, const QColor& accent, qsizetype count,
                                  const QString& objectName)
{
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 12);
    card->setObjectName(objectName);
    // Joins label and number, as in "Images: 3", so the tile is announced as one phrase instead of
    // two loose texts.
    card->setAccessibleName(label + QStringLiteral(": ") + QString::number(count));
    auto* row = new QHBoxLayout();
    auto* badge = UiKit::iconLabel(icon, QStringLiteral("file"), accent, 22);
    badge->setFixedSize(38, 38);
    badge->setAlignment(Qt::AlignCenter);
    // The badge background is the icon's own accent at 12% opacity, so a new accent needs no
    // second colour.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(UiKit::css(Material::withOpacity(accent, 0.12))));
    row->addWidget(badge);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    texts->addWidget(PlainLabel::make(label, 13, 500, Material::grey600, QStringLiteral("summaryLabel")));
    texts->addWidget(PlainLabel::make(QString::number(count), 22, 700, ThemeController::current().textPrimary,
                                      QStringLiteral("summaryCount")));
    row->addLayout(texts, 1);
    col->addLayout(row);
    return card;
}

} // namespace

// The category behind each tab, by index. Except for "all", these strings go to the controller as
// they are, and buildSummary compares files with the same spelling, so a rename here has to be
// made there too.
const QStringList& PropertyFilesScreen::tabValues()
{
    static const QStringList values{QStringLiteral("all"), QStringLiteral("image"), QStringLiteral("video"),
                                    QStringLiteral("document"), QStringLiteral("archive")};
    return values;
}

// Only stores the day; a gallery already on screen keeps its wording until the next rebuildBody.
void PropertyFilesScreen::setTodayForTesting(std::optional<QDate> today) { propertyFilesToday() = today; }

PropertyFilesScreen::PropertyFilesScreen(qint64 propertyId, std::optional<QString> propertyName,
                                         std::optional<qint64> initialUnitId, QWidget* parent)
    : QWidget(parent), _propertyId(propertyId), _propertyName(std::move(propertyName))
{
    setObjectName(QStringLiteral("PropertyFilesScreen"));
    const AppTheme theme = ThemeController::current();
    _controller = new PropertyFilesController(this);
    _actions = new PropertyFileActions(_controller, this);
    _properties = Registry::instance().tryFind<PropertyController>();

    // Start-up: the controller's own load, the level, the details after the first frame, the page's load.
    _controller->setPropertyId(_propertyId);
    // A unit id of 1 or more opens the page at unit level: 7 starts on unit 7, while 0, a negative
    // id or none starts at property level.
    if (initialUnitId && *initialUnitId >= 1) {
        _level = QStringLiteral("unit");
        _unitId = initialUnitId;
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget();
    bar->setObjectName(QStringLiteral("filesBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 12, 8);
    QToolButton* back = UiKit::backButton(theme.textPrimary);
    back->setToolTip(QStringLiteral("Go back to property details"));
    back->setAccessibleName(QStringLiteral("Go back to property details"));
    barRow->addWidget(back);
    _title = PlainLabel::make(QString(), 18, 600, theme.textPrimary, QStringLiteral("pageTitle"));
    barRow->addWidget(_title, 1);
    _refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"), theme.textPrimary, 20);
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    _spin = new IconSpin(_refresh);
    barRow->addWidget(_refresh);
    outer->addWidget(bar);

    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("filesBody"));
    auto* pageCol = new QVBoxLayout(page);
    pageCol->setSpacing(16);

    // Filters.
    QVBoxLayout* filtersCol = nullptr;
    Card* filters = UiKit::card(&filtersCol, 16);
    filters->setObjectName(QStringLiteral("filtersCard"));
    filtersCol->addWidget(PlainLabel::make(QStringLiteral("Filters"), 15, 600, theme.textPrimary, QStringLiteral("filtersTitle")));
    auto* filterRow = new QHBoxLayout();
    filterRow->setSpacing(12);
    // Returns the wrapper around label and box, so that hiding the wrapper hides both. syncFilters
    // relies on this for the unit picker.
    auto labelled = [](const QString& label, QComboBox* box) {
        auto* w = new QWidget();
        auto* c = new QVBoxLayout(w);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(4);
        c->addWidget(PlainLabel::make(label, 12, 500, Material::grey600));
        box->setAccessibleName(label);
        box->setStyleSheet(UiKit::fieldStyle(10, QStringLiteral("6px")));
        c->addWidget(box);
        return w;
    };
    _levelPicker = new QComboBox();
    _levelPicker->setObjectName(QStringLiteral("levelPicker"));
    // The item data is what setLevel receives. syncFilters selects by position, so "property" must
    // stay at index 0 and "unit" at index 1.
    _levelPicker->addItem(QStringLiteral("Property Level"), QStringLiteral("property"));
    _levelPicker->addItem(QStringLiteral("Unit Level"), QStringLiteral("unit"));
    filterRow->addWidget(labelled(QStringLiteral("Select Level"), _levelPicker));
    _unitPicker = new QComboBox();
    _unitPicker->setObjectName(QStringLiteral("unitPicker"));
    _unitBox = labelled(QStringLiteral("Select Unit"), _unitPicker);
    filterRow->addWidget(_unitBox);
    // This tab widget stays hidden and its pages are empty: it only holds the current index for
    // the strip built on it below. The gallery is not inside these pages, but in the scroll area.
    _tabs = new QTabWidget(this);
    _tabs->setAccessibleName(QStringLiteral("File types"));
    for (const QString& text : wideTabTexts())
        _tabs->addTab(new QWidget(), text);
    _tabs->tabBar()->hide();
    _tabs->hide();
    _tabStrip = new ScrollHintTabStrip(_tabs);
    _tabStrip->bar()->setObjectName(QStringLiteral("fileTypeTabs"));
    filterRow->addWidget(_tabStrip, 1);
    filtersCol->addLayout(filterRow);
    pageCol->addWidget(filters);

    // The slot that rebuildBody fills with the summary and the gallery. The stretch after it takes
    // the spare height, so short content stays at the top.
    _content = new QVBoxLayout();
    _content->setSpacing(16);
    pageCol->addLayout(_content);
    pageCol->addStretch(1);
    QScrollArea* scroll = UiKit::transparentScroll(page);
    scroll->setObjectName(QStringLiteral("filesScroll"));
    outer->addWidget(scroll, 1);

    _mobileTabs = new QTabBar();
    _mobileTabs->setObjectName(QStringLiteral("mobileFileTypeTabs"));
    _mobileTabs->setAccessibleName(QStringLiteral("File types"));
    _mobileTabs->setExpanding(true);
    for (const QString& text : mobileTabTexts())
        _mobileTabs->addTab(text);
    outer->addWidget(_mobileTabs);

    // The button belongs to no layout. It floats over the page, and CornerPin gives it its
    // position, so it has to be placed again when the space around it changes.
    _upload = new QPushButton(UiKit::icon(QStringLiteral("upload"), QStringLiteral("upload"), Qt::white, 18),
                              QStringLiteral("Upload File"), this);
    _upload->setObjectName(QStringLiteral("uploadFileButton"));
    UiKit::styleFilledButton(_upload, theme.primary, 24);
    _upload->setMinimumHeight(48);

    // Controls.
    connect(back, &QToolButton::clicked, this, [this] {
        // Goes to the property's detail route by its id instead of stepping back in history, so it
        // also works when the page was opened directly. Without a root router the click does
        // nothing.
        if (RouterDelegate* router = RouterDelegate::root())
            router->toNamed(Routes::agentPropertyDetailPath(QString::number(_propertyId)));
    });
    // Sends the back action to the same route as the back button. The guard holds a QPointer, so a
    // call that comes after the page is destroyed does nothing.
    BackGuard::hold(this, [self = QPointer<PropertyFilesScreen>(this)]() -> QCoro::Task<void> {
        if (self)
            if (RouterDelegate* router = RouterDelegate::root())
                router->toNamed(Routes::agentPropertyDetailPath(QString::number(self->_propertyId)));
        co_return;
    });
    // The activated signal comes only from a user's choice, not from setCurrentIndex, so
    // syncFilters can write to both pickers without starting another load.
    connect(_levelPicker, &QComboBox::activated, this, [this](int i) { setLevel(_levelPicker->itemData(i).toString()); });
    connect(_unitPicker, &QComboBox::activated, this, [this](int i) {
        const QVariant v = _unitPicker->itemData(i);
        setUnit(v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt);
    });
    // Unlike activated, currentChanged also fires when code moves the tab. The comparison ends
    // that loop: setFileType("image") stores the value first, then syncFilters moves the tab to
    // index 1, and this handler finds nothing new to do.
    connect(_tabs, &QTabWidget::currentChanged, this, [this](int i) {
        const QString value = tabValues().value(i, QStringLiteral("all"));
        if (value != _fileType)
            setFileType(value);
    });
    connect(_mobileTabs, &QTabBar::currentChanged, this, [this](int i) {
        const QString value = tabValues().value(i, QStringLiteral("all"));
        if (value != _fileType)
            setFileType(value);
    });
    connect(_refresh, &QToolButton::clicked, this, [this] { fireAndForget(refresh(), kPropertyFilesScreenTag); });
    // The shortcut answers only while the focus is on this page or one of its children, so F5
    // elsewhere in the window does not reload these files.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { fireAndForget(refresh(), kPropertyFilesScreenTag); });
    connect(_upload, &QPushButton::clicked, this, [this] {
        // Adapts a Task<bool> to the Task<void> handed to fireAndForget by awaiting it and
        // dropping the result. The task is passed as a parameter, not captured, so it lives in the
        // coroutine's frame after the temporary lambda is gone.
        fireAndForget([](QCoro::Task<bool> t) -> QCoro::Task<void> { co_await std::move(t); }(showUploadDialog()),
                      kPropertyFilesScreenTag);
    });
    // Both signals rebuild the same area: the loading flag switches the spinner on and off, and
    // the list signal brings in new files.
    connect(_controller, &PropertyFilesController::filesChanged, this, &PropertyFilesScreen::rebuildBody);
    connect(_controller, &PropertyFilesController::isLoadingChanged, this, &PropertyFilesScreen::rebuildBody);
    // The title and the unit list can come from the selected property, which may arrive after the
    // page is built. The gallery does not depend on it, so only the filters are synced.
    if (_properties)
        connect(_properties, &PropertyController::selectedPropertyChanged, this, [this] {
            syncFilters();
        });
    // The narrow and wide layouts differ in the tab bar, the margins, the grid columns and the
    // gallery, so a width change needs both calls.
    _width = followWidth(this, [this] {
        syncFilters();
        rebuildBody();
    });
    // The offset is worked out at each placement because the bottom tab bar comes and goes: with a
    // bar 50 high it is 74, without one 24.
    CornerPin::pin(_upload, this, 24, [this] { return (_mobileTabs->isVisible() ? _mobileTabs->height() : 0) + 24; });
    PageFocus::setFirst(this, _levelPicker);

    // Draws the page from its starting state before the first load, so the controls and body are
    // filled while the request is still under way.
    syncFilters();
    rebuildBody();
    fireAndForget(loadWithFilters(), kPropertyFilesScreenTag);
}

// Can run many times in a page's life. The upload button is placed on every show, but the
// property's details are requested only on the first.
void PropertyFilesScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeUploadButton();
    if (_detailsScheduled)
        return;
    // Set before the timer is started, so a second show that arrives before the timer fires does
    // not queue another fetch.
    _detailsScheduled = true;
    // After the first frame: the property's own details, when another one is selected.
    QTimer::singleShot(0, this, [this] { fireAndForget(ensurePropertyDetailsLoaded(), kPropertyFilesScreenTag); });
}

void PropertyFilesScreen::placeUploadButton() { CornerPin::place(_upload); }

// Fetches only when no property is selected or a different one is. The selectedPropertyChanged
// connection from the constructor then brings the name and units into the filters.
QCoro::Task<void> PropertyFilesScreen::ensurePropertyDetailsLoaded()
{
    const QPointer<PropertyController> properties = _properties;
    if (!properties)
        co_return;
    const std::optional<Property>& selected = properties->selectedProperty();
    if (selected && selected->id == _propertyId)
        co_return;
    co_await properties->fetchPropertyDetails(QString::number(_propertyId));
}

// Returns an empty array in every "none" case, so syncFilters, setLevel and the upload dialog can
// use the result without checking the controller.
QJsonArray PropertyFilesScreen::units() const
{
    if (!_properties)
        return {};
    const std::optional<Property>& selected = _properties->selectedProperty();
    // Another property's units never stand for this one's.
    if (!selected || selected->id != _propertyId || !selected->units)
        return {};
    return *selected->units;
}

// Picks the first name available: the one given to the constructor, then the selected property's,
// then a general title. A given name "Oak House" yields "Oak House Files"; an empty name counts as
// none.
QString PropertyFilesScreen::title() const
{
    if (_propertyName && !_propertyName->isEmpty())
        return *_propertyName + QStringLiteral(" Files");
    if (!_properties)
        return QStringLiteral("Property Files");
    const std::optional<Property>& selected = _properties->selectedProperty();
    if (selected && selected->id == _propertyId && selected->propertyName && !selected->propertyName->isEmpty())
        return *selected->propertyName + QStringLiteral(" Files");
    return QStringLiteral("Property Files");
}

// Property level forgets the unit; unit level keeps a valid one or takes the first in the list. If
// the units have not arrived yet, the unit stays unset and the load sends -1, the same as at
// property level. The body is not rebuilt here, since nothing in it depends on the level; the
// controller's signals do that.
void PropertyFilesScreen::setLevel(const QString& level)
{
    if (level.isEmpty())
        return;
    _level = level;
    if (level == QLatin1String("property")) {
        _unitId.reset();
    } else {
        const QJsonArray list = units();
        // Replaces only a missing or non-positive id, so a unit given to the constructor survives
        // choosing "unit" again.
        if (!list.isEmpty() && (!_unitId || *_unitId < 1)) {
            // Only a JSON number is taken as an id; an id stored as text leaves the unit unset.
            const QJsonValue first = list.first().toObject().value(QStringLiteral("id"));
            _unitId = first.isDouble() ? std::optional<qint64>(first.toInteger()) : std::nullopt;
        }
    }
    syncFilters();
    fireAndForget(loadWithFilters(), kPropertyFilesScreenTag);
}

// Stores the id unchecked. An id missing from the unit list leaves the picker blank, and
// loadWithFilters replaces an id below 1.
void PropertyFilesScreen::setUnit(std::optional<qint64> unitId)
{
    _unitId = unitId;
    syncFilters();
    fireAndForget(loadWithFilters(), kPropertyFilesScreenTag);
}

// An unknown value such as "audio" falls back to "all". The field must be set before syncFilters,
// because the tab handlers compare against it. The body is rebuilt at once, since the gallery kind
// and the empty-state icon depend on the type.
void PropertyFilesScreen::setFileType(const QString& value)
{
    _fileType = tabValues().contains(value) ? value : QStringLiteral("all");
    syncFilters();
    rebuildBody();
    fireAndForget(loadWithFilters(), kPropertyFilesScreenTag);
}

// Turns the page's state into one request. Level "unit" with unit 12 and type "video" sends 12 and
// "video"; property level with "all" sends -1 and an empty string. Both optionals always hold a
// value, so neither filter is left unstated.
QCoro::Task<void> PropertyFilesScreen::loadWithFilters()
{
    const QPointer<PropertyFilesController> controller = _controller;
    // The unit counts only at unit level and from 1 upwards, so a leftover id cannot narrow a
    // property-level list.
    const std::optional<qint64> unit =
        _level == QLatin1String("unit") && _unitId && *_unitId >= 1 ? _unitId : std::optional<qint64>(-1);
    const std::optional<QString> category = _fileType == QLatin1String("all") ? QString() : _fileType;
    if (controller)
        co_await controller->loadPropertyFiles(_propertyId, unit, category);
}

// Runs the ordinary load under the spinning refresh icon. Filter changes and Retry call
// loadWithFilters directly and leave the icon still.
QCoro::Task<void> PropertyFilesScreen::refresh()
{
    QCoro::Task<void> load = loadWithFilters();
    co_await _spin->during(std::move(load));
}

// Returns true only when a file was uploaded; a cancelled dialog, a destroyed page or a failed
// upload gives false. The page can go away during either the dialog or the upload, so it is
// checked after each.
QCoro::Task<bool> PropertyFilesScreen::showUploadDialog()
{
    const QPointer<PropertyFilesScreen> self(this);
    // The dialog starts from the page's current units and unit choice, taken at the moment it
    // opens.
    auto* dialog = new UploadPropertyFileDialog(_propertyId, units(), _unitId, this);
    const std::optional<PropertyFilesController::Upload> upload = co_await UploadPropertyFileDialog::open(dialog, this);
    // The member is read only if the page still exists; otherwise the null controller leads to the
    // early return below.
    const QPointer<PropertyFilesController> controller = self ? _controller : nullptr;
    if (!upload || !controller)
        co_return false;
    const bool uploaded = co_await controller->uploadFile(*upload);
    // With the page gone, the result is still reported but no member is touched. A failed upload
    // changes nothing in the list, so it skips the reload.
    if (!self || !uploaded)
        co_return uploaded;
    co_await loadWithFilters();
    co_return true;
}

// Copies state into the controls and never the other way, so it can be repeated freely. Callers
// must change the fields first.
void PropertyFilesScreen::syncFilters()
{
    _title->setText(title());
    const bool unitLevel = _level == QLatin1String("unit");
    _levelPicker->setCurrentIndex(unitLevel ? 1 : 0);
    _unitBox->setVisible(unitLevel);
    // The units can change between calls, so the list is refilled from scratch. Clearing and
    // adding items moves the current index, which is why the selection is restored afterwards.
    _unitPicker->clear();
    for (const QJsonValue& v : units()) {
        const QJsonObject unit = v.toObject();
        _unitPicker->addItem(UploadPropertyFileDialog::unitLabel(unit), unit.value(QStringLiteral("id")).toInteger());
    }
    // findData gives -1 for an id that is not listed, which leaves the picker without a selection
    // instead of showing the wrong unit.
    _unitPicker->setCurrentIndex(_unitId ? _unitPicker->findData(QVariant::fromValue(*_unitId)) : -1);
    const int tab = std::max<qsizetype>(0, tabValues().indexOf(_fileType));
    // Until the width follower is set, the page counts as wide.
    const bool mobile = _width && _width->isMobile();
    _tabStrip->setVisible(!mobile);
    _mobileTabs->setVisible(mobile);
    // Both bars are kept on the same tab, even the one not shown, so crossing the width limit does
    // not change the choice.
    if (_tabs->currentIndex() != tab)
        _tabs->setCurrentIndex(int(tab));
    if (_mobileTabs->currentIndex() != tab)
        _mobileTabs->setCurrentIndex(int(tab));
    // Showing or hiding the bottom bar changes the button's offset, so this comes after the
    // visibility changes.
    placeUploadButton();
}

// Counts the list as loaded, so the numbers follow the active filters. Archives have no card and
// appear only in the total: two images and one archive give Total 3, Images 2, and 0 for videos
// and documents. The two level counts always add up to the total, since a file either has a unit
// id or has none.
QWidget* PropertyFilesScreen::buildSummary(bool mobile)
{
    const PropertyFileListModel& files = *_controller->files();
    auto count = [&](const std::function<bool(const PropertyFile&)>& test) {
        return std::count_if(files.files().begin(), files.files().end(), test);
    };
    // Makes a predicate that keeps only the pointer to the text, so it must be given string
    // literals or text that outlives the count.
    auto category = [](const char* c) {
        return [c](const PropertyFile& f) { return f.fileCategory == QLatin1String(c); };
    };
    struct Entry {
        QString label;
        QString icon;
        QColor accent;
        qsizetype count;
        QString name;
    };
    const QList<Entry> entries{
        {QStringLiteral("Total Files"), QStringLiteral("files"), Material::blue, files.size(), QStringLiteral("summaryTotal")},
        {QStringLiteral("Images"), QStringLiteral("photo"), Material::green, count(category("image")), QStringLiteral("summaryImages")},
        {QStringLiteral("Videos"), QStringLiteral("video"), Material::red, count(category("video")), QStringLiteral("summaryVideos")},
        {QStringLiteral("Documents"), QStringLiteral("file-text"), Material::orange, count(category("document")),
         QStringLiteral("summaryDocuments")},
        {QStringLiteral("Property Level"), QStringLiteral("building"), Material::purple,
         count([](const PropertyFile& f) { return !f.unitId; }), QStringLiteral("summaryPropertyLevel")},
        {QStringLiteral("Unit Level"), QStringLiteral("door"), Material::teal,
         count([](const PropertyFile& f) { return f.unitId.has_value(); }), QStringLiteral("summaryUnitLevel")},
    };
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("summaryCards"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    const int columns = mobile ? 1 : 3;
    // Fills the grid row by row: with three columns, entry 4 lands in row 1, column 1; with one
    // column, in row 4, column 0.
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries.at(i);
        grid->addWidget(propertyFilesSummaryCard(e.label, e.icon, e.accent, e.count, e.name), i / columns, i % columns);
    }
    return box;
}

// Returns exactly one widget, chosen in order: loading, then error, then empty, then the gallery.
// Loading comes first, so an old error or list is not shown while a new request runs.
QWidget* PropertyFilesScreen::buildGalleryArea(bool mobile)
{
    if (_controller->isLoading()) {
        auto* busy = new QWidget();
        busy->setObjectName(QStringLiteral("filesLoading"));
        auto* c = new QVBoxLayout(busy);
        c->addWidget(new DotSpinner(ThemeController::current().primary, 36), 0, Qt::AlignCenter);
        busy->setMinimumHeight(160);
        return busy;
    }
    // An error wins over files still held from an earlier load, so a stale list is not passed off
    // as the answer to the failed request.
    if (!_controller->loadError().isEmpty() || _controller->files()->isEmpty()) {
        const bool failed = !_controller->loadError().isEmpty();
        QVBoxLayout* col = nullptr;
        Card* card = UiKit::card(&col, 24);
        card->setObjectName(failed ? QStringLiteral("filesError") : QStringLiteral("filesEmpty"));
        const QString icon = failed ? QStringLiteral("alert-circle")
                             : _fileType == QLatin1String("image") ? QStringLiteral("photo")
                                                                    : QStringLiteral("file-text");
        col->addWidget(UiKit::iconLabel(icon, QStringLiteral("file"), Material::grey400, 64), 0, Qt::AlignHCenter);
        auto* text = PlainLabel::make(failed ? _controller->loadError() : QStringLiteral("No files found"), 15, 500,
                                      Material::grey600, QStringLiteral("filesStateText"));
        text->wrapped();
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
        // Only a failure offers Retry, which repeats the request with the filters as they are at
        // the click, not as they were when it failed.
        if (failed) {
            auto* retry = new QPushButton(QStringLiteral("Retry"));
            retry->setObjectName(QStringLiteral("retryButton"));
            connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(loadWithFilters(), kPropertyFilesScreenTag); });
            col->addWidget(retry, 0, Qt::AlignHCenter);
        }
        return card;
    }
    // Read at each build, so a page left open past midnight uses the new day from its next
    // rebuild.
    const QDate today = propertyFilesToday().value_or(QDate::currentDate());
    // Only the "image" tab gets the image gallery; "all" shows its images among the other files.
    const auto kind = _fileType == QLatin1String("image") ? PropertyFileGallery::Kind::Images : PropertyFileGallery::Kind::Files;
    return new PropertyFileGallery(kind, _controller->files()->files(), mobile, today, _actions);
}

// Builds the new parts from the controller's present state, takes the old ones out, then puts the
// new ones in. Nothing is updated in place, so each call gives a complete body whatever was shown
// before.
void PropertyFilesScreen::rebuildBody()
{
    const bool mobile = _width && _width->isMobile();
    // The bottom margin of 88 lets the last row scroll clear of the upload button, whose minimum
    // height of 48 plus its 24 offset takes up 72.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("filesScroll")))
        if (QWidget* page = scroll->widget())
            page->layout()->setContentsMargins(mobile ? 12 : 16, mobile ? 12 : 16, mobile ? 12 : 16, 88);
    // A failed load shows its text, not zero counts.
    QWidget* summary = _controller->loadError().isEmpty() ? buildSummary(mobile) : nullptr;
    QWidget* gallery = buildGalleryArea(mobile);
    // Both are null on the first run, and the summary is also null after a failed load.
    for (QWidget* old : {_summary, _gallery}) {
        if (!old)
            continue;
        // Out of the page at once: a lookup never finds the parts it replaced.
        _content->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        // Deletion waits for the event loop because this can run during a click inside the old
        // gallery, such as Retry, whose button must outlive its own signal.
        old->deleteLater();
    }
    _summary = summary;
    _gallery = gallery;
    // The order of adding sets the order on the page: the summary, if there is one, above the
    // gallery.
    if (_summary)
        _content->addWidget(_summary);
    _content->addWidget(_gallery);
}
