/*
 * Shows a listing's units as a set of pages in a panel that slides up from the bottom. open()
 * wraps a new viewer in the panel; the constructor turns each entry of the page list into one
 * widget of a stacked pager, so a unit's position in the list is also its pager index. Buttons,
 * arrow keys and the sideways wheel all go through showPage(), which alone checks the range and
 * keeps the position text and the two buttons in step with the pager. Pages are built once from
 * the given data and the theme of that moment, and are not rebuilt afterwards.
 */
#include "guest/screens/unit_viewer.h"

#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "guest/models/listing_record.h"
#include "guest/screens/property_details_screen.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The light grey file tile with a document icon.
QWidget* fileTile(int w, int h)
{
    auto* tile = new QWidget;
    // The style below selects by this object name, so the grey background and rounded corners stay
    // on the tile and don't spread to the icon label inside it.
    tile->setObjectName(QStringLiteral("fileTile"));
    tile->setFixedSize(w, h);
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(QStringLiteral("#fileTile { background: %1; border-radius: 8px; }").arg(UiKit::css(Material::grey200)));
    auto* l = new QVBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    // The icon takes half of the shorter side: a 280 by 200 tile gets an icon of 100, a 50 by 50
    // tile one of 25.
    l->addWidget(UiKit::iconLabel(QStringLiteral("file"), QStringLiteral("file"), ThemeController::current().primary,
                                  std::min(w, h) / 2),
                 0, Qt::AlignCenter);
    return tile;
}

} // namespace

void UnitViewer::open(const QList<Page>& pages, int start, QWidget* context)
{
    // Checked before anything is allocated, so an empty list or a null context leaves no
    // half-built viewer behind.
    if (pages.isEmpty() || !context)
        return;
    // The viewer exists before its panel does, so its constructor can't look the panel up; the
    // close button does that when clicked.
    auto* viewer = new UnitViewer(pages, start);
    SlideUpPanel::Options options;
    options.objectName = QStringLiteral("unitViewerPanel");
    options.dragHeight = PanelDragHeight{};
    auto* panel = new SlideUpPanel(viewer, options);
    // Nobody waits for the panel here: open() returns to its caller while the panel runs on its
    // own, and the text names this call to fireAndForget.
    fireAndForget(SlideUpPanel::open(panel, context), QStringLiteral("guest details: unit viewer"));
}

// _count is taken from the same list that fills the pager, so the two agree for the viewer's whole
// life. Adding or removing pages later would need _count changed as well. `start` should lie
// between 0 and _count - 1, because showPage() ignores other values and the position text would
// then stay blank.
UnitViewer::UnitViewer(const QList<Page>& pages, int start, QWidget* parent) : QWidget(parent), _count(int(pages.size()))
{
    setObjectName(QStringLiteral("UnitViewer"));
    setAccessibleName(QStringLiteral("Unit details"));
    // The viewer needs keyboard focus for the arrow keys to reach keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    const AppTheme theme = ThemeController::current();
    // A QWidget subclass doesn't paint a style sheet background by itself; without this attribute
    // the page colour set below would not show.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#UnitViewer { background: %1; }").arg(UiKit::css(theme.pageBackground)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(PlainLabel::make(QStringLiteral("Unit details"), 18, QFont::Bold, theme.textPrimary), 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20);
    close->setObjectName(QStringLiteral("closeViewerButton"));
    // The panel is looked up at the time of the click. A viewer placed somewhere other than in a
    // panel finds none, and the button then does nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (SlideUpPanel* panel = SlideUpPanel::panelOf(this))
            panel->close(0);
    });
    header->addWidget(close);
    column->addLayout(header);

    _pager = new QStackedWidget;
    _pager->setObjectName(QStringLiteral("unitPager"));
    // The pages for all units are built now, picture widgets included, so turning a page later
    // only switches the visible one. The order of adding gives each unit its index.
    for (const Page& page : pages)
        _pager->addWidget(buildPage(page));
    column->addWidget(_pager, 1);

    auto* foot = new QHBoxLayout;
    _previous = UiKit::iconButton(QStringLiteral("chevron-left"), QStringLiteral("chevron-left"), QStringLiteral("Previous unit"),
                                  theme.primary, 22);
    _previous->setObjectName(QStringLiteral("previousUnitButton"));
    _next = UiKit::iconButton(QStringLiteral("chevron-right"), QStringLiteral("chevron-right"), QStringLiteral("Next unit"),
                              theme.primary, 22);
    _next->setObjectName(QStringLiteral("nextUnitButton"));
    _position = PlainLabel::make(QString(), 13, QFont::Medium, Material::grey600, QStringLiteral("unitPosition"));
    _position->setAlignment(Qt::AlignCenter);
    foot->addWidget(_previous);
    foot->addWidget(_position, 1);
    foot->addWidget(_next);
    column->addLayout(foot);
    // Both buttons work from the pager's current index at the moment of the click, so there is no
    // second copy of the position to keep in step.
    connect(_previous, &QToolButton::clicked, this, [this] { showPage(currentIndex() - 1); });
    connect(_next, &QToolButton::clicked, this, [this] { showPage(currentIndex() + 1); });
    // Must come last, since showPage() writes to the pager, the position label and both buttons.
    showPage(start);
}

int UnitViewer::currentIndex() const { return _pager->currentIndex(); }

QString UnitViewer::positionText() const { return _position->text(); }

void UnitViewer::showPage(int index)
{
    // Callers pass the current index plus or minus one without checking it; stepping past either
    // end stops here and changes nothing.
    if (index < 0 || index >= _count)
        return;
    _pager->setCurrentIndex(index);
    // The index counts from 0 and the text from 1: index 1 of three units reads "Unit 2 of 3" with
    // both buttons enabled, while index 2 reads "Unit 3 of 3" and disables Next.
    _position->setText(QStringLiteral("Unit ") + QString::number(index + 1) + QStringLiteral(" of ") + QString::number(_count));
    _previous->setEnabled(index > 0);
    _next->setEnabled(index < _count - 1);
}

void UnitViewer::keyPressEvent(QKeyEvent* event)
{
    // Left and Right are consumed even on the first or last page, where showPage() does nothing,
    // so they don't travel on to a parent widget. Other keys go to the base class, which lets the
    // parent have them.
    if (event->key() == Qt::Key_Left) {
        showPage(currentIndex() - 1);
        return;
    }
    if (event->key() == Qt::Key_Right) {
        showPage(currentIndex() + 1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void UnitViewer::wheelEvent(QWheelEvent* event)
{
    // A purely vertical turn carries no sideways part and is handed to the base class, so a parent
    // can still use it.
    const int dx = event->angleDelta().x();
    if (dx == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    // Touchpads send many small steps, so they are summed until they reach 120, one notch of an
    // ordinary wheel. Three events of -40 make -120 and turn to the next unit; a positive sum
    // turns back. Movement in the opposite direction cancels out: +80 followed by -80 leaves 0.
    _wheel += dx;
    if (std::abs(_wheel) >= 120) {
        showPage(currentIndex() + (_wheel < 0 ? 1 : -1));
        // The whole sum is dropped, not just 120 of it, so a single large event of 300 turns one
        // page and carries nothing over.
        _wheel = 0;
    }
    event->accept();
}

// Returns a scroll area holding the page's content; adding it to the pager gives the pager
// ownership. Parts of the record that are missing are left out or replaced by a plain word, so a
// sparse unit still makes a page.
QWidget* UnitViewer::buildPage(const Page& page)
{
    const AppTheme theme = ThemeController::current();
    const QVariantMap& unit = page.unit;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(10);
    // The heading falls back from label to code and then to a fixed word, so it is not left blank.
    QString name = unit.value(QStringLiteral("label")).toString();
    if (name.isEmpty())
        name = unit.value(QStringLiteral("code")).toString();
    if (name.isEmpty())
        name = QStringLiteral("Unit");
    column->addWidget(PlainLabel::make(name, 22, QFont::Bold, theme.textPrimary, QStringLiteral("viewerUnitName")));
    QStringList line;
    // Adds one part to the summary line unless the value is absent or empty. With `value` true the
    // text goes through valueInWords() and the suffix is ignored; otherwise the suffix is
    // appended. Bedrooms 2 and bathrooms 1 with nothing else give "2 bed • 1 bath".
    const auto addPart = [&](const char* key, const char* suffix, bool value) {
        const QVariant v = unit.value(QLatin1String(key));
        if (ListingRecord::present(v) && !v.toString().isEmpty())
            line << (value ? valueInWords(v.toString()) : v.toString() + QLatin1String(suffix));
    };
    addPart("type", "", true);
    addPart("bedrooms", " bed", false);
    addPart("bathrooms", " bath", false);
    addPart("status", "", true);
    if (!line.isEmpty())
        column->addWidget(PlainLabel::make(line.join(QStringLiteral(" • ")), 14, QFont::Normal, Material::grey600,
                                           QStringLiteral("viewerUnitLine")));
    const QString description = unit.value(QStringLiteral("description")).toString();
    if (!description.isEmpty()) {
        auto* d = PlainLabel::make(description, 14, QFont::Normal, theme.textPrimary, QStringLiteral("viewerDescription"));
        d->setWordWrap(true);
        column->addWidget(d);
    }
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // One chip per amount the record holds. The amount is printed as stored, without digit
    // grouping: a rent of 25000 reads "Rent: KSh 25000".
    for (const auto& [key, prefix] : {std::pair{"rent_amount", "Rent: KSh "}, std::pair{"deposit", "Deposit: KSh "}}) {
        const QVariant v = unit.value(QLatin1String(key));
        if (!ListingRecord::present(v))
            continue;
        auto* chip = PlainLabel::make(QLatin1String(prefix) + v.toString(), 13, QFont::DemiBold, theme.primary, QStringLiteral("viewerChip"));
        QColor wash = theme.primary;
        wash.setAlphaF(0.08);
        chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 6px 12px;").arg(UiKit::css(wash)));
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    column->addWidget(PlainLabel::make(QStringLiteral("Files"), 16, QFont::Bold, theme.textPrimary));

    QList<QVariantMap> pictures, others;
    // Splits the files into two groups, each keeping the record's order: pictures go to the
    // sideways strip, the rest to rows below it.
    for (const QVariantMap& f : page.files)
        (GuestPropertyDetailsScreen::isPicture(f) ? pictures : others).append(f);
    if (pictures.isEmpty() && others.isEmpty())
        column->addWidget(PlainLabel::make(QStringLiteral("No unit files available."), 14, QFont::Normal, Material::grey600,
                                           QStringLiteral("noUnitFiles")));
    if (!pictures.isEmpty()) {
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        for (const QVariantMap& f : pictures) {
            const QString url = f.value(QStringLiteral("url")).toString();
            // A picture without an address still takes its place in the strip, as a plain tile of
            // the same size as a loaded one.
            if (url.isEmpty()) {
                row->addWidget(fileTile(280, 200));
                continue;
            }
            auto* tile = new CachedImageWidget(url, CachedImageWidget::Look{.width = 280, .height = 200,
                                                                            .placeholderIcon = QStringLiteral("file"),
                                                                            .iconSize = 100,
                                                                            .cache = ImageLoader::Cache::None,
                                                                            .failureIcon = QStringLiteral("file")});
            tile->setObjectName(QStringLiteral("viewerPicture"));
            tile->setFailureLook(QStringLiteral("file"), theme.primary, QString());
            row->addWidget(tile);
        }
        // Keeps a few pictures at the left instead of spreading them across the width.
        row->addStretch(1);
        auto* scroller = UiKit::transparentScroll(strip);
        // The tiles are 200 high, which leaves 16 for a horizontal scroll bar, so the bar doesn't
        // cover them.
        scroller->setFixedHeight(216);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column->addWidget(scroller);
        column->addSpacing(16);
    }
    for (const QVariantMap& f : others) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(fileTile(50, 50));
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        // The uploaded name is preferred, then the stored one, then a fixed word. The kind below
        // follows the same pattern, from file_type to file_category to "document".
        QString fileName = f.value(QStringLiteral("original_file_name")).toString();
        if (fileName.isEmpty())
            fileName = f.value(QStringLiteral("file_name")).toString();
        if (fileName.isEmpty())
            fileName = QStringLiteral("File");
        QString kind = f.value(QStringLiteral("file_type")).toString();
        if (kind.isEmpty())
            kind = f.value(QStringLiteral("file_category")).toString();
        if (kind.isEmpty())
            kind = QStringLiteral("document");
        auto* title = new ElidedLabel(fileName, 1);
        title->setObjectName(QStringLiteral("viewerFileName"));
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        text->addWidget(title);
        auto* sub = new ElidedLabel(kind, 1);
        sub->setObjectName(QStringLiteral("viewerFileKind"));
        text->addWidget(sub);
        row->addLayout(text, 1);
        column->addLayout(row);
    }
    // Takes up the spare height so that a short page stays at the top.
    column->addStretch(1);
    auto* scroll = UiKit::transparentScroll(content);
    // Makes the content follow the viewport's width, which the word-wrapped description needs in
    // order to break its lines.
    scroll->setWidgetResizable(true);
    return scroll;
}
