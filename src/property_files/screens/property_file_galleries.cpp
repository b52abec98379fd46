/*
 * Shows property files as date-grouped cards or image tiles, and a single image in a large viewer.
 * The gallery filters and groups the list it is given and builds one cell per file; each cell
 * keeps its own copy of the file, so a changed file needs a new cell. Clicks start coroutines of a
 * shared PropertyFileActions, which the widgets watch but do not own. Viewing an image leads from
 * there back to the viewer here, whose picture arrives through signals of the shared image loader.
 */
#include "property_files/screens/property_file_galleries.h"

#include "foundation/async.h"
#include "property_files/models/property_file_groups.h"
#include "property_files/models/property_file_list_model.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
#include "ui/icons/icons.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/image_loader.h"
#include "ui/widgets/picture_viewer.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Passed along with every coroutine started from these widgets, whichever gallery kind they belong
// to.
const QString kPropertyFilesPage = QStringLiteral("PropertyFilesScreen");

} // namespace

namespace PropertyFileLook {

// A missing category is treated as an empty one and gets the general file icon. The comparison is
// case-sensitive, so "Image" also falls through to "file".
QString iconOf(const std::optional<QString>& category)
{
    const QString c = category.value_or(QString());
    if (c == QLatin1String("image"))
        return QStringLiteral("photo");
    if (c == QLatin1String("video"))
        return QStringLiteral("video");
    if (c == QLatin1String("document"))
        return QStringLiteral("file-text");
    if (c == QLatin1String("archive"))
        return QStringLiteral("archive");
    return QStringLiteral("file");
}

// Goes through the same categories as iconOf(); a category added to one needs its case in the
// other, or it shows its own icon in the fallback grey.
QColor accentOf(const std::optional<QString>& category)
{
    const QString c = category.value_or(QString());
    if (c == QLatin1String("image"))
        return Material::green;
    if (c == QLatin1String("video"))
        return Material::red;
    if (c == QLatin1String("document"))
        return Material::blue;
    if (c == QLatin1String("archive"))
        return Material::orange;
    return Material::grey600;
}

} // namespace PropertyFileLook

// ---- card -----------------------------------------------------------------------

PropertyFileCard::PropertyFileCard(const PropertyFile& file, qreal aspect, PropertyFileActions* actions, QWidget* parent)
    : QAbstractButton(parent), _file(file), _aspect(aspect)
{
    setObjectName(QStringLiteral("fileCard"));
    const QString name = PropertyFileListModel::displayName(file, QStringLiteral("File"));
    setAccessibleName(name);
    PlainLabel::setPlainToolTip(this, name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Width expands with the grid column and height depends on width, which makes the layout ask
    // heightForWidth().
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    UiKit::keepShape(this);
    const AppTheme theme = ThemeController::current();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 6);
    col->setSpacing(4);

    const QColor accent = PropertyFileLook::accentOf(file.fileCategory);
    const QString icon = PropertyFileLook::iconOf(file.fileCategory);
    QWidget* preview = nullptr;
    // An image without an address takes the other branch too and shows the photo icon in place of
    // a picture.
    if (file.isImage() && file.viewUrl && !file.viewUrl->isEmpty()) {
        auto* picture = new CachedImageWidget(*file.viewUrl);
        // A picture that fails to load gets the same icon and colour that the drawn preview would
        // have had.
        picture->setFailureLook(icon, accent, QStringLiteral("Failed to load"));
        preview = picture;
    } else {
        preview = new QWidget();
        auto* box = new QVBoxLayout(preview);
        box->setAlignment(Qt::AlignCenter);
        auto* glyph = UiKit::iconLabel(icon, QStringLiteral("file"), accent, 36);
        box->addWidget(glyph, 0, Qt::AlignHCenter);
        box->addWidget(PlainLabel::make(file.fileCategory.value_or(QStringLiteral("File")), 12, 500, accent,
                                        QStringLiteral("previewCategory")),
                       0, Qt::AlignHCenter);
        preview->setAttribute(Qt::WA_StyledBackground);
        preview->setObjectName(QStringLiteral("filePreview"));
        // The rule is bound to the object name so that the tint and rounded corners stay on the
        // preview and do not spread to the labels inside it.
        preview->setStyleSheet(QStringLiteral("#filePreview { background: %1; border-radius: 8px; }")
                                   .arg(UiKit::css(Material::withOpacity(accent, 0.08))));
    }
    // Lets a press on the preview fall through to the card, whose own click views the file.
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    preview->setMinimumHeight(40);
    // The preview holds the only stretch, so it takes the height the texts and buttons leave over,
    // down to its minimum of 40.
    col->addWidget(preview, 1);

    auto* title = new ElidedLabel(name, 2);
    title->setObjectName(QStringLiteral("fileName"));
    title->styled(13, 600, theme.textPrimary);
    col->addWidget(title);
    col->addWidget(PlainLabel::make(PropertyFileGroups::sizeText(file), 12, 400, Material::grey600, QStringLiteral("fileSize")));

    auto* row = new QHBoxLayout();
    row->setSpacing(2);
    // Captures by reference, which is fine for a helper called only within this constructor. It
    // adds to the row in call order, so the calls below fix the order of the buttons.
    auto addButton = [&](const QString& iconName, const QString& tip, const QString& objectName) {
        QToolButton* b = UiKit::iconButton(iconName, iconName, tip, theme.primary, 18);
        b->setObjectName(objectName);
        row->addWidget(b, 1);
        return b;
    };
    QToolButton* view = addButton(QStringLiteral("eye"), QStringLiteral("View"), QStringLiteral("viewButton"));
    QToolButton* download = addButton(QStringLiteral("download"), QStringLiteral("Download"), QStringLiteral("downloadButton"));
    QToolButton* more = addButton(QStringLiteral("dots-vertical"), QStringLiteral("More actions"), QStringLiteral("menuButton"));
    // The row joins the card's layout only now, and at this point its buttons become children of
    // the card.
    col->addLayout(row);

    // The card may outlive the actions object; a click then does nothing.
    const QPointer<PropertyFileActions> target(actions);
    // Holds copies of the guarded pointer and the file, and is itself copied into each connection,
    // since the clicks come long after this constructor has returned.
    auto run = [target, file](const QString& action) {
        if (target)
            fireAndForget(target->handle(action, file), kPropertyFilesPage);
    };
    connect(view, &QToolButton::clicked, this, [run] { run(QStringLiteral("view")); });
    connect(download, &QToolButton::clicked, this, [run] { run(QStringLiteral("download")); });
    // The tool buttons take their own presses, so "View" does not also trigger the card and open
    // the file twice.
    connect(this, &QAbstractButton::clicked, this, [run] { run(QStringLiteral("view")); });

    // Owned by the button, so it goes when the card goes.
    auto* menu = new QMenu(more);
    menu->setObjectName(QStringLiteral("fileMenu"));
    for (const PropertyFileActions::MenuEntry& entry : PropertyFileActions::menuEntries(file)) {
        const bool danger = entry.action == QLatin1String("delete");
        QAction* a = menu->addAction(UiKit::icon(entry.icon, entry.icon, danger ? Material::red : theme.textPrimary, 18), entry.text);
        a->setObjectName(QStringLiteral("menu_") + entry.action);
        a->setEnabled(entry.enabled);
        // entry refers into a list that ends with the loop, so the connection needs its own copy
        // of the action.
        const QString action = entry.action;
        connect(a, &QAction::triggered, this, [run, action] { run(action); });
    }
    menu->setStyleSheet(QStringLiteral("QMenu::item:first { color: %1; }").arg(UiKit::css(Material::red)));
    more->setMenu(menu);
    // The menu opens on the press itself; the button has no click handler of its own.
    more->setPopupMode(QToolButton::InstantPopup);
}

// A starting size only: at an aspect of 1.3 it is 220 by 169, the fraction being cut off. In the
// grid the real height comes from heightForWidth().
QSize PropertyFileCard::sizeHint() const { return QSize(220, int(220 / _aspect)); }


int PropertyFileCard::heightForWidth(int width) const
{
    // With no layout there is no content to measure, so the shape alone decides.
    if (!layout())
        return int(width / _aspect);
    int held = layout()->sizeHint().height();
    // The title's lines at this width, not at the one it was last laid out at:
    // a card asked about a narrower width would be a line short, and the size
    // under the title squeezed away.
    if (auto* title = findChild<ElidedLabel*>(QStringLiteral("fileName"), Qt::FindDirectChildrenOnly)) {
        const QMargins m = layout()->contentsMargins();
        // held already contains the title at its hinted height, so only the difference is added,
        // and a title that needs less does not shrink the card. With side margins of 8 each, a
        // card 160 wide measures its title at 144.
        held += std::max(0, title->heightAt(width - m.left() - m.right()) - title->sizeHint().height());
    }
    // For a width of 160 at an aspect of 1.3 the shape gives 123; if the content needs 168, the
    // card becomes 168 high and gives up the shape so that nothing is squeezed.
    return std::max(int(width / _aspect), held);
}


// QAbstractButton leaves painting to its subclasses, so the frame and the hover tint are drawn
// here, beneath the child widgets.
void PropertyFileCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme theme = ThemeController::current();
    p.setPen(QPen(theme.divider, 1));
    p.setBrush(underMouse() ? Material::withOpacity(theme.primary, 0.04) : theme.cardColor);
    // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside the
    // widget instead of being clipped at its edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- thumbnail --------------------------------------------------------------------

PropertyFileThumbnail::PropertyFileThumbnail(const PropertyFile& file, qreal aspect, QWidget* parent)
    : QAbstractButton(parent), _file(file), _aspect(aspect)
{
    setObjectName(QStringLiteral("imageThumbnail"));
    const QString name = PropertyFileListModel::displayName(file, QStringLiteral("Image"));
    setAccessibleName(name);
    PlainLabel::setPlainToolTip(this, name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    UiKit::keepShape(this);
    auto* stack = new QStackedLayout(this);
    // Stacks the layers over each other, where the default mode would show just one of them at a
    // time.
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* picture = new CachedImageWidget(file.viewUrl.value_or(QString()));
    // Both layers ignore the mouse so that the click reaches the tile, which is the button.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* band = new QWidget();
    band->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* bandCol = new QVBoxLayout(band);
    bandCol->setContentsMargins(8, 8, 8, 6);
    bandCol->setSpacing(0);
    // The stretch pushes the name and the unit down to the tile's foot.
    bandCol->addStretch(1);
    auto* title = new ElidedLabel(name, 1);
    title->setObjectName(QStringLiteral("thumbnailName"));
    title->styled(12, 600, Qt::white);
    bandCol->addWidget(title);
    // Files without a unit get no second line, so the name sits lower.
    if (file.unitLabel && !file.unitLabel->isEmpty())
        bandCol->addWidget(PlainLabel::make(QStringLiteral("Unit: ") + *file.unitLabel, 11, 400, Qt::white, QStringLiteral("thumbnailUnit")));
    stack->addWidget(band);
    stack->addWidget(picture);
    band->raise();
}

// A starting size: 200 by 153 at an aspect of 1.3. The grid then uses heightForWidth(), which
// applies the same ratio to the column's width.
QSize PropertyFileThumbnail::sizeHint() const { return QSize(200, int(200 / _aspect)); }

void PropertyFileThumbnail::paintEvent(QPaintEvent*)
{
    // The band under the texts: transparent at its top, 70 % black at the foot.
    QPainter p(this);
    // A tile lower than 64 is covered entirely, which keeps the band's top from becoming negative;
    // in a tile 153 high the band runs from 89 to 153.
    const int bandHeight = std::min(height(), 64);
    QLinearGradient g(QPointF(0, height() - bandHeight), QPointF(0, height()));
    g.setColorAt(0, QColor(0, 0, 0, 0));
    g.setColorAt(1, QColor(0, 0, 0, 178));
    p.fillRect(QRect(0, height() - bandHeight, width(), bandHeight), g);
}

// ---- gallery ----------------------------------------------------------------------

PropertyFileGallery::PropertyFileGallery(Kind kind, const QList<PropertyFile>& files, bool mobile, const QDate& today,
                                         PropertyFileActions* actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(kind == Kind::Files ? QStringLiteral("fileGallery") : QStringLiteral("imageGallery"));
    const AppTheme theme = ThemeController::current();
    // Filtering comes before counting and grouping, so the heading's number matches the cells
    // shown and a date with no images gets no header. An empty list leaves just a heading with 0.
    QList<PropertyFile> shown;
    for (const PropertyFile& f : files)
        if (kind == Kind::Files || f.isImage())
            shown.append(f);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    const QString heading = (kind == Kind::Files ? QStringLiteral("Files (") : QStringLiteral("Images ("))
                            + QString::number(shown.size()) + QLatin1Char(')');
    col->addWidget(PlainLabel::make(heading, 16, 700, theme.textPrimary, QStringLiteral("galleryHeading")));
    // These three values shape the whole grid: one column of taller cells on mobile, three wider
    // ones elsewhere, with more room between cards than between tiles.
    const int columns = mobile ? 1 : 3;
    const qreal aspect = mobile ? 1.1 : 1.3;
    const int gap = kind == Kind::Files ? 12 : 8;
    bool first = true;
    for (const PropertyFileGroups::Group& group : PropertyFileGroups::byDate(shown)) {
        // Space goes between groups only; the first one follows the heading directly.
        if (!first)
            col->addSpacing(16);
        first = false;
        col->addWidget(PlainLabel::make(PropertyFileGroups::header(group.date, today), 14, 600, Material::grey600,
                                        QStringLiteral("dateHeader")));
        auto* grid = new QGridLayout();
        grid->setHorizontalSpacing(gap);
        grid->setVerticalSpacing(gap);
        // Equal stretch on every column, even an empty one, keeps a lone file at a third of the
        // width instead of letting it fill the row.
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        for (int i = 0; i < group.files.size(); ++i) {
            QWidget* cell = nullptr;
            if (kind == Kind::Files) {
                cell = new PropertyFileCard(group.files.at(i), aspect, actions);
            } else {
                auto* thumb = new PropertyFileThumbnail(group.files.at(i), aspect);
                // A card makes this guarded pointer itself, but a tile knows nothing of the
                // actions, so its click is connected here.
                const QPointer<PropertyFileActions> target(actions);
                // The group is gone once the loop moves on, so the click handler keeps a copy of
                // the file.
                const PropertyFile file = group.files.at(i);
                connect(thumb, &QAbstractButton::clicked, thumb, [target, file] {
                    if (target)
                        fireAndForget(target->viewImage(file), kPropertyFilesPage);
                });
                cell = thumb;
            }
            // Fills row by row: with three columns, index 4 lands in row 1, column 1.
            grid->addWidget(cell, i / columns, i % columns);
        }
        col->addLayout(grid);
    }
}

// ---- viewer -----------------------------------------------------------------------

PropertyFileImageViewer::PropertyFileImageViewer(const PropertyFile& file, PropertyFileActions* actions, QWidget* parent)
    : QWidget(parent)
{
    const QString name = PropertyFileListModel::displayName(file, QStringLiteral("Image"));
    UiKit::dialogSurface(this, QStringLiteral("propertyFileViewer"), name, 16);
    const AppTheme theme = ThemeController::current();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(8);

    auto* header = new QHBoxLayout();
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new ElidedLabel(name, 1);
    title->setObjectName(QStringLiteral("viewerName"));
    title->styled(16, 600, theme.textPrimary);
    texts->addWidget(title);
    // A missing size is spelled out here, while the card leaves that case to sizeText().
    texts->addWidget(PlainLabel::make(file.fileSizeMb ? PropertyFileGroups::sizeText(file) : QStringLiteral("Unknown size"), 12,
                                      400, Material::grey600, QStringLiteral("viewerSize")));
    header->addLayout(texts, 1);
    QToolButton* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20);
    close->setObjectName(QStringLiteral("viewerClose"));
    header->addWidget(close, 0, Qt::AlignTop);
    col->addLayout(header);

    auto* body = new QWidget();
    auto* stack = new QStackedLayout(body);
    auto* spinner = new QWidget();
    auto* spinnerBox = new QVBoxLayout(spinner);
    spinnerBox->addWidget(new DotSpinner(theme.primary, 32), 0, Qt::AlignCenter);
    auto* picture = new PictureViewer();
    picture->setEmbedded(true);
    auto* failedBox = new QWidget();
    auto* failedCol = new QVBoxLayout(failedBox);
    failedCol->addWidget(UiKit::iconLabel(QStringLiteral("photo"), QStringLiteral("photo"), Material::grey400, 72), 0,
                         Qt::AlignCenter);
    failedBox->setObjectName(QStringLiteral("viewerFailed"));
    // The order matters, since the handlers below switch pages by number: 0 is the spinner shown
    // first, 1 the picture, 2 the failure icon.
    stack->addWidget(spinner);
    stack->addWidget(picture);
    stack->addWidget(failedBox);
    col->addWidget(body, 1);

    const QUrl address(file.viewUrl.value_or(QString()));
    auto& loader = ImageLoader::instance();
    // Connected before load() is called, so that an answer given during that call is not missed
    // and the spinner left turning.
    connect(&loader, &ImageLoader::loaded, this, [picture, stack, address](const QUrl& u, const QImage& image) {
        // The loader is shared and also reports pictures requested elsewhere; only the answer for
        // this viewer's address may change it.
        if (u != address)
            return;
        picture->setPixmap(QPixmap::fromImage(image));
        stack->setCurrentIndex(1);
    });
    connect(&loader, &ImageLoader::failed, this, [stack, address](const QUrl& u) {
        if (u == address)
            stack->setCurrentIndex(2);
    });
    // An address the loader does not accept, such as one from a file without a URL, goes straight
    // to the failure page instead of waiting behind the spinner.
    if (ImageLoader::isLoadableUrl(address))
        loader.load(address);
    else
        stack->setCurrentIndex(2);

    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("viewerCancel"));
    auto* download = new QPushButton(UiKit::icon(QStringLiteral("download"), QStringLiteral("download"), Qt::white, 18),
                                     QStringLiteral("Download"));
    download->setObjectName(QStringLiteral("viewerDownload"));
    UiKit::styleFilledButton(download, theme.primary);
    footer->addWidget(cancel);
    footer->addWidget(download);
    col->addLayout(footer);

    // Used by both "Cancel" and the cross. The host is looked up at the click because the viewer
    // is not inside one yet during construction; without a host nothing happens.
    auto finish = [this] {
        if (ModalHost* host = ModalHost::hostOf(this))
            host->finish(ModalHost::Rejected);
    };
    connect(close, &QToolButton::clicked, this, finish);
    connect(cancel, &QPushButton::clicked, this, finish);
    const QPointer<PropertyFileActions> target(actions);
    // Does not call finish, so the viewer stays open while the download runs and reports.
    connect(download, &QPushButton::clicked, this, [target, file] {
        if (target)
            fireAndForget(target->downloadFile(file), kPropertyFilesPage);
    });
}

// Completes when the dialog has closed; the result is dropped, since every way of closing means
// the same here.
QCoro::Task<void> PropertyFileImageViewer::open(PropertyFileImageViewer* viewer, QWidget* context)
{
    QWidget* window = context ? context->window() : nullptr;
    // Measured once at opening: a window of 1000 by 800 gives a viewer of 900 by 680, which does
    // not follow later resizing. Without a context the viewer gets no fixed size.
    if (window)
        viewer->setFixedSize(int(window->width() * 0.9), int(window->height() * 0.85));
    ModalHost::Options options;
    options.barrierDismissible = true;
    co_await DialogUtils::showDialog(viewer, options, context);
}
