/*
 * Shows one maintenance request as a page and runs the actions on it. The controller holds the
 * record; when it changes and _follow agrees, rebuild() builds a whole new page from it, in two
 * columns or in one depending on the width. The helper functions build cards and rows that hold
 * copies of the values, so nothing in them updates in place. The actions drawer follows the same
 * record while it is open and answers a key, which runAction() turns into a dialog or a status
 * change. Code that touches the page after a wait first checks through a QPointer that it still
 * exists.
 */
#include "maintenance/screens/maintenance_details_screen.h"

#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/formatting/string_format.h"
#include "foundation/i18n/translations.h"
#include "foundation/list/followed_detail.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/maintenance_timings.h"
#include "maintenance/screens/edit_maintenance_request_dialog.h"
#include "maintenance/screens/maintenance_action_dialogs.h"
#include "maintenance/screens/maintenance_assignment_dialogs.h"
#include "maintenance/screens/maintenance_display.h"
#include "maintenance/screens/maintenance_list_controls.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/card.h"
#include "ui/widgets/document_preview.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rating_stars.h"
#include "ui/widgets/scroll_content.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <qcoro/qcorotimer.h>

namespace mdetails {

using namespace MaintenanceDisplay;

// The theme is read when a widget is built. Colours chosen through this are written into style
// sheets and stay as they are until the widget is built again.
bool dark() { return ThemeController::currentIsDark(); }

// Only an absent value becomes "N/A"; a value that is present but empty is shown as empty.
QString orNA(const std::optional<QString>& v) { return v ? *v : QStringLiteral("N/A"); }
QString idText(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("N/A"); }
// An absent list counts as 0, the same as an empty one.
qsizetype countOf(const std::optional<QList<QJsonObject>>& list) { return list ? list->size() : 0; }
// The prefix carries its own number sign: "Bill #" with id 42 gives "Bill #42", and no id gives
// "None".
QString linkText(const char* prefix, const std::optional<qint64>& id)
{
    return id ? QString::fromLatin1(prefix) + QString::number(*id) : QStringLiteral("None");
}

PlainLabel* chip(const QString& text, const Tones& tones, const QString& objectName)
{
    auto* label = PlainLabel::make(QStringLiteral("\u25CF ") + text, objectName);
    label->setStyleSheet(QStringLiteral("QLabel{background:%1;border:1px solid %2;color:%3;border-radius:12px;"
                                        "padding:3px 10px;font-weight:600;font-size:12px;}")
                             .arg(UiKit::css(tones.background), UiKit::css(tones.border), UiKit::css(tones.text)));
    // Maximum keeps the chip as narrow as its text; with the default policy a layout could stretch
    // the coloured pill across the row.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

PlainLabel* statusChip(const std::optional<QString>& status)
{
    return chip(chipLabel(status), statusChipTones(status), QStringLiteral("statusChip"));
}

PlainLabel* slaChip(const std::optional<QString>& sla)
{
    return chip(chipLabel(sla), slaChipTones(sla), QStringLiteral("slaStatusChip"));
}

PlainLabel* priorityChip(const QString& priority)
{
    return chip(valueInWords(priority), priorityChipTones(priority), QStringLiteral("priorityChip"));
}

// Unlike the other chips, its greys depend only on the theme and not on the value shown. The
// desktop header uses it for the vendor assignment status.
PlainLabel* requestTypeChip(const QString& text)
{
    const bool d = dark();
    auto* label = PlainLabel::make(QStringLiteral("\u2691 ") + valueInWords(text), QStringLiteral("requestTypeChip"));
    label->setStyleSheet(QStringLiteral("QLabel{background:%1;border:1px solid %2;color:%3;border-radius:12px;"
                                        "padding:3px 10px;font-weight:600;font-size:12px;}")
                             .arg(d ? "#424242" : "#F5F5F5", d ? "#616161" : "#BDBDBD", d ? "#E0E0E0" : "#616161"));
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

// A desktop card: a tinted icon tile and the title above the content rows.
Card* modernCard(const QString& title, const QString& icon, const QColor& accent, QVBoxLayout** rows, const QString& objectName)
{
    QVBoxLayout* column = nullptr;
    Card* card = UiKit::card(&column, 16);
    card->setObjectName(objectName);
    card->setAccessibleName(title);
    auto* head = new QHBoxLayout;
    QLabel* tile = UiKit::iconLabel(icon, QStringLiteral("info-circle"), accent, 18);
    tile->setObjectName(QStringLiteral("cardIconTile"));
    // The tile reuses the accent colour at 12% opacity, on a copy, because the title below still
    // needs the full colour.
    QColor tint = accent;
    tint.setAlphaF(0.12);
    tile->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:8px;padding:6px;}").arg(UiKit::css(tint)));
    head->addWidget(tile);
    auto* titleLabel = PlainLabel::make(title, 16, QFont::Bold, accent, QStringLiteral("cardTitle"));
    head->addWidget(titleLabel, 1);
    column->addLayout(head);
    *rows = new QVBoxLayout;
    (*rows)->setSpacing(8);
    // The layout now belongs to the card, but the caller goes on filling it through `rows` after
    // the card has been placed.
    column->addLayout(*rows);
    return card;
}

void infoRow(QVBoxLayout* rows, const QString& label, const QString& value)
{
    auto* line = new QHBoxLayout;
    auto* l = PlainLabel::make(label, 13, QFont::Normal, Material::grey600, QStringLiteral("infoLabel"));
    // The same fixed width as in chipRow() makes the values of all rows in a card start at one
    // edge.
    l->setFixedWidth(140);
    auto* v = PlainLabel::make(value, 13, QFont::Bold, ThemeController::current().textPrimary, QStringLiteral("infoValue"));
    // A value alone, such as "N/A", says little to a screen reader; the accessible name ties it to
    // its caption.
    v->setAccessibleName(label);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line, cut with an ellipsis; the whole value shows on hover.
    v->elidedWhenSqueezed();
    line->addWidget(l);
    line->addWidget(v, 1);
    rows->addLayout(line);
}

// An absent value leaves no row at all, while a present but empty string still gets one.
void infoRowIf(QVBoxLayout* rows, const QString& label, const std::optional<QString>& value)
{
    if (value)
        infoRow(rows, label, *value);
}

// Passes absence on instead of turning it into a text, so that infoRowIf() and mobileRowIf() can
// drop the row.
std::optional<QString> dateIf(const std::optional<QDateTime>& at)
{
    return at ? std::optional<QString>(formatDate(*at)) : std::nullopt;
}

void chipRow(QVBoxLayout* rows, const QString& label, QWidget* chipWidget)
{
    auto* line = new QHBoxLayout;
    auto* l = PlainLabel::make(label, 13, QFont::Normal, Material::grey600, QStringLiteral("infoLabel"));
    l->setFixedWidth(140);
    line->addWidget(l);
    line->addWidget(chipWidget);
    // The stretch takes the spare width, which keeps the chip next to its caption.
    line->addStretch(1);
    rows->addLayout(line);
}

// ---- documents ----

QString documentName(const QJsonObject& d) { return MaintenanceDocuments::nameOf(d); }

// A document with no visibility, or with a null one, is shown as visible to "agent". An empty
// string is not replaced and leaves the text after the colon empty.
QString visibilityText(const QJsonObject& d)
{
    const QJsonValue v = d.value(QStringLiteral("visibility"));
    const QString value = v.isUndefined() || v.isNull() ? QStringLiteral("agent") : textOf(v);
    return QStringLiteral("Visibility: ") + capitalize(value);
}

// A click handler cannot wait for a coroutine, so the preview is started and left to run. It takes
// the document by value and does not depend on the cell that was clicked.
void previewLater(QWidget* context, const QJsonObject& document)
{
    fireAndForget(MaintenanceDetailsScreen::showDocumentPreview(context, document), QStringLiteral("maintenance"));
}

// `height` is the box's height and `glyph` the font size, both in pixels; the grid cells and the
// strip's tiles pass their own pair.
QWidget* fileIconBox(int height, int glyph)
{
    auto* box = PlainLabel::make(QStringLiteral("\U0001F4C4"));
    box->setAlignment(Qt::AlignCenter);
    box->setFixedHeight(height);
    box->setStyleSheet(QStringLiteral("QLabel{background:%1;color:#9E9E9E;font-size:%2px;}")
                           .arg(dark() ? "#303030" : "#EEEEEE")
                           .arg(glyph));
    box->setObjectName(QStringLiteral("fileIcon"));
    return box;
}

// The whole cell is a button, and it holds a smaller preview button that does the same thing.
// Without a usable link both are disabled, but the name, type, size and visibility can still be
// read.
QWidget* documentGridCell(const QJsonObject& d, QWidget* context)
{
    const auto url = usableDocumentUrl(d);
    const QString name = documentName(d);
    auto* cell = new QPushButton;
    cell->setObjectName(QStringLiteral("documentCell"));
    cell->setAccessibleName(name);
    cell->setFlat(true);
    cell->setEnabled(url.has_value());
    cell->setCursor(url ? Qt::PointingHandCursor : Qt::ArrowCursor);
    cell->setMinimumSize(160, 200);
    cell->setStyleSheet(QStringLiteral("QPushButton#documentCell{border:1px solid %1;border-radius:10px;background:%2;text-align:left;}")
                            .arg(dark() ? "#424242" : "#E0E0E0", dark() ? "#1E1E1E" : "#FFFFFF"));
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 8);
    // Both conditions are needed: an image without a usable link cannot be loaded, and another
    // kind of file has no picture. Either case falls back to the file icon.
    if (url && isImageDocument(d)) {
        auto* image = new CachedImageWidget(*url, std::nullopt, 110, QStringLiteral("broken_image"));
        image->setObjectName(QStringLiteral("documentImage"));
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(image);
    } else {
        column->addWidget(fileIconBox(110, 40));
    }
    auto* text = new QVBoxLayout;
    text->setContentsMargins(10, 4, 10, 0);
    auto* nameLabel = PlainLabel::make(name, 13, QFont::Bold, ThemeController::current().textPrimary, QStringLiteral("documentName"));
    nameLabel->setWordWrap(true);
    // The cap limits a wrapped name to a fixed height, so that one long name does not make its
    // whole grid row taller.
    nameLabel->setMaximumHeight(36);
    text->addWidget(nameLabel);
    const QJsonValue type = d.value(QStringLiteral("file_type"));
    text->addWidget(PlainLabel::make(type.isUndefined() || type.isNull() ? QStringLiteral("Unknown type") : textOf(type), 11,
                                     QFont::Normal, Material::grey600, QStringLiteral("documentType")));
    text->addWidget(PlainLabel::make(sizeText(d.value(QStringLiteral("file_size"))), 11, QFont::Normal, Material::grey600,
                                     QStringLiteral("documentSize")));
    const QString description = textOf(d.value(QStringLiteral("description")));
    if (!description.isEmpty()) {
        auto* desc = PlainLabel::make(description, 11, QFont::Normal, Material::grey600, QStringLiteral("documentDescription"));
        desc->setWordWrap(true);
        desc->setMaximumHeight(32);
        text->addWidget(desc);
    }
    text->addStretch(1);
    auto* foot = new QHBoxLayout;
    auto* visibility = PlainLabel::make(visibilityText(d), 11, QFont::Normal, Material::grey600, QStringLiteral("documentVisibility"));
    // The italic is set on a copy of the label's font, so size and weight stay as
    // PlainLabel::make() set them.
    QFont italic = visibility->font();
    italic.setItalic(true);
    visibility->setFont(italic);
    foot->addWidget(visibility, 1);
    auto* preview = new QToolButton;
    preview->setObjectName(QStringLiteral("documentPreviewButton"));
    preview->setAccessibleName(QStringLiteral("Preview ") + name);
    preview->setToolTip(QStringLiteral("Preview"));
    preview->setText(QStringLiteral("\U0001F441"));
    preview->setEnabled(url.has_value());
    foot->addWidget(preview);
    text->addLayout(foot);
    column->addLayout(text, 1);
    // A button's own size hint is its text's: the cell is as high as what it holds.
    cell->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The hint is right only once all the contents are in the column, so this has to come after
    // them. A column that needs 236 makes the cell 236 high; one that needs 150 still gives 200.
    cell->setMinimumHeight(std::max(200, column->sizeHint().height()));
    // Clicks on the labels and the picture pass through to the cell, so its whole surface works as
    // one button. The preview button is left out because it has to receive its own clicks. The
    // loop reaches only widgets that already exist, so contents added after it would not be
    // covered.
    for (QWidget* w : cell->findChildren<QWidget*>())
        if (w != preview)
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The cell can outlive the page it opens the preview on; the guarded pointer makes a late
    // click do nothing.
    QPointer<QWidget> ctx(context);
    auto open = [ctx, d] {
        if (ctx)
            previewLater(ctx, d);
    };
    QObject::connect(cell, &QPushButton::clicked, cell, open);
    // The tool button accepts the press itself, so a click on it does not also reach the cell and
    // open a second preview.
    QObject::connect(preview, &QToolButton::clicked, preview, open);
    return cell;
}

QWidget* documentsCard(const Maintenance& m, QWidget* context)
{
    QVBoxLayout* rows = nullptr;
    Card* card = modernCard(QStringLiteral("Documents & Attachments"), QStringLiteral("paperclip"), Material::blue, &rows, QStringLiteral("documentsCard"));
    const QList<QJsonObject> docs = m.documents.value_or(QList<QJsonObject>());
    if (docs.isEmpty()) {
        auto* empty = PlainLabel::make(QStringLiteral("No documents attached"), 14, QFont::Normal, Material::grey600,
                                       QStringLiteral("noDocuments"));
        empty->setAlignment(Qt::AlignCenter);
        rows->addWidget(empty);
        return card;
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(16);
    // Four cells make a row. The document at i = 5 lands in row 5 / 4 = 1 and column 5 % 4 = 1,
    // the second cell of the second row.
    for (int i = 0; i < docs.size(); ++i)
        grid->addWidget(documentGridCell(docs[i], context), i / 4, i % 4);
    // All four columns get a share even when there are fewer documents, so a single document takes
    // a quarter of the width instead of all of it.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    rows->addLayout(grid);
    return card;
}

// The narrow layout's strip: image tiles whose pictures load once they scroll into view.
class DocumentStrip : public QScrollArea {
public:
    // Creates every tile at its full size but without a picture. The scroll range is therefore
    // right from the start, and buildVisible() can tell from a tile's position whether it is in
    // view.
    DocumentStrip(const QList<QJsonObject>& images, QWidget* context) : _context(context)
    {
        setObjectName(QStringLiteral("documentStrip"));
        setFrameShape(QFrame::NoFrame);
        // The height of the scroll bar is added to the 150 of the tiles; without it the bar would
        // take its space from them when it appears.
        setFixedHeight(150 + horizontalScrollBar()->sizeHint().height());
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        for (const QJsonObject& d : images) {
            auto* tile = new QPushButton;
            tile->setObjectName(QStringLiteral("documentThumbnail"));
            tile->setAccessibleName(documentName(d));
            tile->setFixedSize(150, 150);
            tile->setFlat(true);
            tile->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #E0E0E0;border-radius:10px;background:#EEEEEE;}"));
            const auto url = usableDocumentUrl(d);
            tile->setEnabled(url.has_value());
            (new QVBoxLayout(tile))->setContentsMargins(1, 1, 1, 1);
            QPointer<QWidget> ctx(context);
            QObject::connect(tile, &QPushButton::clicked, tile, [ctx, d] {
                if (ctx)
                    previewLater(ctx, d);
            });
            row->addWidget(tile);
            // A tile without a usable link is stored with an empty text, which buildVisible()
            // takes as the sign to show the file icon.
            _tiles.append({tile, url.value_or(QString())});
        }
        row->addStretch(1);
        setWidget(content);
        setWidgetResizable(true);
        // Scrolling is one of three triggers; showing and resizing the strip are the others, since
        // both can bring tiles into view without a scroll.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisible(); });
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QScrollArea::showEvent(e);
        // The tiles that are in view without any scrolling get their pictures here.
        buildVisible();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QScrollArea::resizeEvent(e);
        // A wider strip can uncover tiles while the scroll position stays the same. The base class
        // goes first so that the viewport has its new size when it is measured.
        buildVisible();
    }

private:
    // The layout in the content widget owns the button; this struct only points to it. `built`
    // goes from false to true once and is not reset.
    struct Tile {
        QPushButton* button;
        QString url;
        bool built = false;
    };
    // Fills the tiles that overlap the visible part. Tiles are 150 wide with gaps of 12, so the
    // third one starts at x = 324. A view 320 wide at scroll position 0 covers 0 to 319 and builds
    // two tiles; at position 10 it covers 10 to 329 and the third is built as well.
    void buildVisible()
    {
        // The tiles' geometry is in the coordinates of the scrolled content, so the view has to
        // start at the scroll position and not at 0.
        const QRect view(horizontalScrollBar()->value(), 0, viewport()->width(), viewport()->height());
        for (Tile& t : _tiles) {
            if (t.built || !view.intersects(t.button->geometry()))
                continue;
            // Without this mark every further scroll step would add another picture and another
            // badge to the same tile.
            t.built = true;
            QWidget* inner = t.url.isEmpty() ? fileIconBox(148, 32)
                                             : static_cast<QWidget*>(new CachedImageWidget(t.url, 148, 148, QStringLiteral("broken_image")));
            inner->setObjectName(t.url.isEmpty() ? QStringLiteral("fileIcon") : QStringLiteral("thumbnailImage"));
            inner->setAttribute(Qt::WA_TransparentForMouseEvents);
            t.button->layout()->addWidget(inner);
            // The badge is a child of the tile but not in its layout, because it has to lie on top
            // of the picture.
            auto* badge = PlainLabel::make(QStringLiteral("\U0001F441"), QStringLiteral("thumbnailBadge"), t.button);
            badge->setStyleSheet(QStringLiteral("QLabel{background:rgba(0,0,0,140);color:white;border-radius:6px;padding:2px 4px;}"));
            // The badge needs its final size before it is placed. With a width of 30 its left edge
            // is at 150 - 30 - 8 = 112, which leaves 8 pixels to the tile's right edge.
            badge->adjustSize();
            badge->move(150 - badge->width() - 8, 150 - badge->height() - 8);
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            // A child added to a parent that is already visible stays hidden until it is shown,
            // and unlike the picture no layout does that for the badge.
            badge->show();
            badge->raise();
        }
    }
    QPointer<QWidget> _context;
    QList<Tile> _tiles;
};

// ---- narrow layout ----

QWidget* mobileSection(const QString& title, const QList<QWidget*>& entries)
{
    QVBoxLayout* column = nullptr;
    Card* card = UiKit::card(&column, 14);
    card->setObjectName(QStringLiteral("mobileSection"));
    card->setAccessibleName(title);
    column->addWidget(PlainLabel::make(title, 15, QFont::Bold, ThemeController::current().textPrimary, QStringLiteral("sectionTitle")));
    // A line goes before each drawn entry except the first. Skipped placeholders do not count, so
    // the entries A, null, B give A, a line, B, and a null at the front does not leave a line
    // under the title.
    bool first = true;
    for (QWidget* e : entries) {
        if (!e)
            continue; // an empty placeholder
        if (!first)
            column->addWidget(UiKit::divider());
        first = false;
        column->addWidget(e);
    }
    return card;
}

QWidget* mobileRow(const QString& label, const QString& value)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto* l = PlainLabel::make(label, 12, QFont::Normal, Material::grey600, QStringLiteral("infoLabel"));
    l->setFixedWidth(120);
    // The caption stays level with the first line of a value that wraps over several lines.
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* v = PlainLabel::make(value, 13, QFont::Bold, ThemeController::current().textPrimary, QStringLiteral("infoValue"));
    v->setAccessibleName(label);
    // Long values wrap here, where infoRow() cuts them with an ellipsis.
    v->setWordWrap(true);
    line->addWidget(l);
    line->addWidget(v, 1);
    return row;
}

void mobileRowIf(QList<QWidget*>& rows, const QString& label, const std::optional<QString>& value)
{
    if (value)
        rows.append(mobileRow(label, *value));
}

// Takes its own copy, so the record's text is not changed: "in_progress" gives "in progress".
QString underscoresToSpaces(QString s) { return s.replace(QLatin1Char('_'), QLatin1Char(' ')); }

QWidget* priorityDot(const std::optional<QString>& priority)
{
    return MaintenanceListControls::buildMobilePriorityDot(priority, priorityColor(priority));
}

QWidget* mobileHero(const Maintenance& m)
{
    QVBoxLayout* column = nullptr;
    Card* card = UiKit::card(&column, 16);
    card->setObjectName(QStringLiteral("mobileHero"));
    auto* top = new QHBoxLayout;
    auto* title = PlainLabel::make(orNA(m.title), 18, QFont::Bold, ThemeController::current().textPrimary, QStringLiteral("heroTitle"));
    title->setWordWrap(true);
    top->addWidget(title, 1);
    const QColor accent = statusAccentColor(m.status);
    // The pill uses one status colour twice: in full for the text and as a faint copy behind it, a
    // little stronger in the dark theme.
    QColor tint = accent;
    tint.setAlphaF(dark() ? 0.18 : 0.10);
    // The underscores are replaced before the text is capitalised. A request without a status
    // reads "Unknown".
    auto* pill = PlainLabel::make(m.status ? capitalize(underscoresToSpaces(*m.status)) : QStringLiteral("Unknown"),
                                  QStringLiteral("statusPill"));
    pill->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:12px;padding:4px 12px;font-weight:600;}")
                            .arg(UiKit::css(tint), UiKit::css(accent)));
    top->addWidget(pill, 0, Qt::AlignTop);
    column->addLayout(top);
    if (m.propertyName)
        column->addWidget(PlainLabel::make(QStringLiteral("\U0001F4CD ") + *m.propertyName, 13, QFont::Normal, Material::grey600,
                                           QStringLiteral("heroLocation")));
    auto* meta = new QHBoxLayout;
    meta->addWidget(priorityDot(m.priority));
    // The line always says something about the priority; the bullet and the assignment status
    // follow only when there is such a status.
    QString line = m.priority ? capitalize(*m.priority) : QStringLiteral("No priority");
    if (m.vendorAssignmentStatus)
        line += QStringLiteral("  \u2022  ") + capitalize(underscoresToSpaces(*m.vendorAssignmentStatus));
    meta->addWidget(PlainLabel::make(line, 13, QFont::Normal, Material::grey600, QStringLiteral("heroMeta")), 1);
    column->addLayout(meta);
    return card;
}

QWidget* mobileText(const QString& title, const QString& text)
{
    auto* body = PlainLabel::make(text, 14, QFont::Normal, ThemeController::current().textPrimary, QStringLiteral("sectionText"));
    body->setWordWrap(true);
    return mobileSection(title, {body});
}

// The narrow layout gets its caption inside the row, 120 wide like the captions of mobileRow(), so
// that the stars line up with the other values. The wide layout adds a caption of its own above
// the row and passes false.
QWidget* ratingRow(double rating, int starSize, bool mobile)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("ratingRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    if (mobile) {
        auto* l = PlainLabel::make(QStringLiteral("Job rating"), 12, QFont::Normal, Material::grey600, QStringLiteral("infoLabel"));
        l->setFixedWidth(120);
        line->addWidget(l);
    }
    line->addWidget(new RatingStars(rating, starSize, false));
    line->addWidget(PlainLabel::make(RatingStars::valueText(rating), 13, mobile ? QFont::Black : QFont::Bold,
                                     ThemeController::current().textPrimary, QStringLiteral("ratingValue")));
    line->addStretch(1);
    return row;
}

} // namespace mdetails


// The initialisers build on each other: _detail is made from _id, and _follow from _detail. The
// members are initialised in the order of their declaration, so that order has to stay id, detail,
// follow. The controller comes from the registry, and the page only points to it.
MaintenanceDetailsScreen::MaintenanceDetailsScreen(QString maintenanceId, QWidget* parent)
    : QWidget(parent), _controller(&Registry::instance().find<MaintenanceController>()), _id(std::move(maintenanceId)),
      _detail(new DetailState(_id, DetailState::integerIds(), this)),
      // The controller drops its record when a load starts, so a load runs only while none is held.
      _follow(new FollowedDetail(_detail, [this] { return _controller->selectedMaintenanceFor(_id).has_value(); },
                                 [this] { return _controller->isLoadingDetails(); }, this))
{
    setObjectName(QStringLiteral("MaintenanceDetailsScreen"));
    DetailPageScaffold::Options o;
    o.title = QStringLiteral("Maintenance Details");
    o.notFoundText = QStringLiteral("Maintenance request not found");
    o.notFoundIcon = QStringLiteral("tool");
    o.hideSingleTab = true;
    _scaffold = new DetailPageScaffold(o, _detail);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->addWidget(_scaffold);
    // The scroll area starts with an empty widget; rebuild() puts the first real page in once
    // there is a record.
    _scroll = UiKit::transparentScroll(new QWidget);
    _scroll->setObjectName(QStringLiteral("detailsScroll"));
    _scaffold->addTab(QStringLiteral("Details"), _scroll);
    _scaffold->setActionsHandler([this] { openActionsDrawer(); }, QStringLiteral("More Actions"));
    followTheme(this);

    // The back handler below captures this guarded pointer and not the page, so the work it starts
    // does not depend on the page still being there.
    QPointer<MaintenanceController> c(_controller);
    connect(_scaffold, &DetailPageScaffold::backRequested, this, [c] {
        // The coroutine gets the pointer as a parameter and has no captures. Parameters are copied
        // into the coroutine's own frame, whereas captures would live in the temporary lambda,
        // which is gone after the first wait. The list is fetched before the page goes back, and
        // going back happens even when there is no controller left.
        fireAndForget([](QPointer<MaintenanceController> c) -> QCoro::Task<void> {
            if (c)
                co_await c->fetchMaintenance(true);
            RouterDelegate::goBackTo(QStringLiteral("/agent/maintenance"));
        }(c), QStringLiteral("maintenance"));
    });
    // A change signal alone does not redraw the page; it is built again only when track() answers
    // true.
    connect(_controller, &MaintenanceController::selectedMaintenanceChanged, this, [this] {
        if (_follow->track())
            rebuild();
    });
    // Only crossing the border between the two layouts matters. A resize that stays on one side
    // leaves the page as it is, and with it the scroll position.
    WidthFollower* width = followWidth(this, [this] {
        const bool desktop = Responsive::isWide(this);
        if (desktop != _desktop) {
            _desktop = desktop;
            rebuild();
        }
    });
    // The layout has to be known before the first rebuild() below, or a wide page could start with
    // the narrow one.
    _desktop = width->isWide();
    // The load starts at once, before the first frame.
    fireAndForget(_controller->fetchMaintenanceDetails(_id), QStringLiteral("maintenance"));
    // The controller may hold the record already, and then no further change signal need come, so
    // the state is checked once by hand.
    if (_follow->track())
        rebuild();
}

// Reads the text from the scaffold's own label, so it answers what is on the screen and not what
// the record says. It is empty when there is no such label.
QString MaintenanceDetailsScreen::titleText() const
{
    const auto* title = _scaffold->findChild<PlainLabel*>(QStringLiteral("detailTitle"));
    return title ? title->text() : QString();
}

// Draws the page from the controller's current record. Without a record only the title is cleared
// and the earlier contents stay in the scroll area. The record is a local copy, so the builders
// can use it by reference while they run, but their widgets must keep copies of whatever they need
// later.
void MaintenanceDetailsScreen::rebuild()
{
    const std::optional<Maintenance> m = _controller->selectedMaintenanceFor(_id);
    _scaffold->setTitle(m && m->title ? *m->title : QString());
    if (!m)
        return;
    _scroll->setWidgetResizable(true);
    ScrollContent::replace(_scroll, _desktop ? buildDesktop(*m) : buildMobile(*m));
}

// Puts the header on top, then two columns of equal width, then description, notes and documents
// across the full width. The page it answers has no parent; rebuild() hands it to the scroll area.
QWidget* MaintenanceDetailsScreen::buildDesktop(const Maintenance& m)
{
    using namespace mdetails;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("desktopLayout"));
    auto* column = new QVBoxLayout(page);
    column->setSpacing(16);

    // Header.
    QVBoxLayout* headColumn = nullptr;
    Card* header = UiKit::card(&headColumn, 20);
    header->setObjectName(QStringLiteral("maintenanceHeader"));
    auto* first = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = PlainLabel::make(orNA(m.title), 22, QFont::Bold, ThemeController::current().textPrimary, QStringLiteral("headerTitle"));
    title->setWordWrap(true);
    titles->addWidget(title);
    if (m.propertyName)
        titles->addWidget(PlainLabel::make(QStringLiteral("\U0001F4CD ") + *m.propertyName, 13, QFont::Normal, Material::grey600,
                                           QStringLiteral("headerLocation")));
    first->addLayout(titles, 1);
    first->addWidget(statusChip(m.status), 0, Qt::AlignTop);
    headColumn->addLayout(first);
    auto* chips = new QHBoxLayout;
    if (m.priority)
        chips->addWidget(priorityChip(*m.priority));
    if (m.vendorAssignmentStatus)
        chips->addWidget(requestTypeChip(*m.vendorAssignmentStatus));
    chips->addStretch(1);
    headColumn->addLayout(chips);
    column->addWidget(header);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    left->setSpacing(16);
    right->setSpacing(16);
    // One pointer serves all the cards: each modernCard() call aims it at the new card's rows. The
    // rows added after a call therefore belong to that card, and moving a card without its rows
    // would put them into the one before it.
    QVBoxLayout* rows = nullptr;

    left->addWidget(modernCard(QStringLiteral("Basic Information"), QStringLiteral("info-circle"), Material::blue, &rows, QStringLiteral("basicInfoCard")));
    infoRow(rows, QStringLiteral("Request ID"), idText(m.id));
    infoRow(rows, QStringLiteral("Requested By"), orNA(m.requestedBy));
    infoRowIf(rows, QStringLiteral("Property"), m.propertyName);
    infoRowIf(rows, QStringLiteral("Address"), m.propertyAddress);
    infoRowIf(rows, QStringLiteral("Unit"), m.unitLabel);
    // Phone and e-mail hang on the tenant's name here: without a name neither is shown. The narrow
    // layout lists each of them by itself.
    if (m.tenantName) {
        infoRow(rows, QStringLiteral("Tenant"), *m.tenantName);
        infoRowIf(rows, QStringLiteral("Tenant Phone"), m.tenantPhone);
        infoRowIf(rows, QStringLiteral("Tenant Email"), m.tenantEmail);
    }
    if (m.landlordName) {
        infoRow(rows, QStringLiteral("Landlord"), *m.landlordName);
        // A contact with the same name as the landlord would only repeat the row above.
        if (m.landlordContactName && *m.landlordContactName != *m.landlordName)
            infoRow(rows, QStringLiteral("Landlord Contact"), *m.landlordContactName);
        infoRowIf(rows, QStringLiteral("Landlord Email"), m.landlordEmail);
    }
    infoRowIf(rows, QStringLiteral("Vendor"), m.vendorName);
    infoRowIf(rows, QStringLiteral("Requested Date"), dateIf(m.requestedAt));
    infoRowIf(rows, QStringLiteral("Scheduled Date"), dateIf(m.scheduledAt));
    infoRowIf(rows, QStringLiteral("Completed Date"), dateIf(m.completedAt));

    left->addWidget(modernCard(QStringLiteral("Status Information"), QStringLiteral("activity"), Material::orange, &rows, QStringLiteral("statusInfoCard")));
    chipRow(rows, QStringLiteral("Processing Status"), statusChip(m.status));
    chipRow(rows, QStringLiteral("SLA Status"), slaChip(m.slaStatus));
    if (m.priority)
        chipRow(rows, QStringLiteral("Priority"), priorityChip(*m.priority));

    left->addWidget(modernCard(QStringLiteral("Cost Information"), QStringLiteral("cash"), Material::green, &rows, QStringLiteral("costInfoCard")));
    // Each row picks its own text for a cost that is not there: the actual cost says "Not
    // finalized", the other three "N/A".
    infoRow(rows, QStringLiteral("Estimate"), currencyOrNA(m.costEstimate).value_or(QStringLiteral("N/A")));
    infoRow(rows, QStringLiteral("Actual Cost"), currencyOrNA(m.actualCost).value_or(QStringLiteral("Not finalized")));
    infoRow(rows, QStringLiteral("Labour"), currencyOrNA(m.labourCost).value_or(QStringLiteral("N/A")));
    infoRow(rows, QStringLiteral("Materials"), currencyOrNA(m.materialsCost).value_or(QStringLiteral("N/A")));
    if (m.costCateredBy)
        infoRow(rows, QStringLiteral("Billed To"), capitalize(*m.costCateredBy));

    // The card appears only when the flag is true; a request that needs no approval has no such
    // card, even if it has approval notes.
    if (m.requiresApproval == true) {
        left->addWidget(modernCard(QStringLiteral("Approval Information"), QStringLiteral("circle-check"), Material::purple, &rows, QStringLiteral("approvalInfoCard")));
        // The state is taken from the approval date alone: with a date the request counts as
        // approved, without one as pending.
        infoRow(rows, QStringLiteral("Status"), m.approvedAt ? QStringLiteral("Approved") : QStringLiteral("Pending Approval"));
        infoRowIf(rows, QStringLiteral("Approved At"), dateIf(m.approvedAt));
        infoRowIf(rows, QStringLiteral("Notes"), m.approvalNotes);
    }
    // This card depends on the vendor's id, while the "Vendor" row under "Basic Information"
    // depends on the name. A request with an id but no name still gets the card, with "N/A" as the
    // name.
    if (m.assignedVendorId) {
        left->addWidget(modernCard(trKey("vendor_information"), QStringLiteral("truck"), Material::blue, &rows, QStringLiteral("vendorInfoCard")));
        infoRow(rows, trKey("vendor_name"), orNA(m.vendorName));
        infoRowIf(rows, trKey("contact_phone"), m.vendorPhone);
        infoRowIf(rows, trKey("contact_email"), m.vendorEmail);
        if (m.vendorAssignmentStatus)
            infoRow(rows, trKey("status"), capitalize(*m.vendorAssignmentStatus));
        rows->addWidget(UiKit::divider());
        // The caption and the stars on the left, the rate button at the row's end.
        auto* ratingLine = new QHBoxLayout();
        auto* ratingLeft = new QVBoxLayout();
        ratingLine->addLayout(ratingLeft, 1);
        // The button is null unless the status allows a rating; the line then holds only the
        // caption and the stars.
        if (QPushButton* rate = MaintenanceAssignmentDialogs::rateJobButton(this, _controller, m))
            ratingLine->addWidget(rate, 0, Qt::AlignVCenter);
        rows->addLayout(ratingLine);
        ratingLeft->addWidget(PlainLabel::make(trKey("job_rating"), 12, QFont::Normal, Material::grey600, QStringLiteral("ratingCaption")));
        // The test is whether a rating is present, not how high it is.
        if (m.jobRating) {
            ratingLeft->addWidget(ratingRow(*m.jobRating, 18, false));
            auto* noteLabel = PlainLabel::make(trKey("this_is_rating_on_this_job"), 11, QFont::Normal, Material::grey600,
                                               QStringLiteral("ratingNote"));
            QFont f = noteLabel->font();
            f.setItalic(true);
            noteLabel->setFont(f);
            rows->addWidget(noteLabel);
        } else {
            auto* notRated = PlainLabel::make(trKey("not_rated"), 13, QFont::Normal, Material::grey600, QStringLiteral("notRated"));
            QFont f = notRated->font();
            f.setItalic(true);
            notRated->setFont(f);
            ratingLeft->addWidget(notRated);
        }
    }
    // The stretch takes up the height that the shorter column has to spare, so its cards keep
    // their size and stay at the top.
    left->addStretch(1);

    right->addWidget(modernCard(QStringLiteral("SLA Details"), QStringLiteral("clock"), QColor(0xFF5722), &rows, QStringLiteral("slaInfoCard")));
    // A request without SLA hours reads "0 hours", not "N/A".
    infoRow(rows, QStringLiteral("SLA Hours"), QString::number(m.slaHours.value_or(0)) + QStringLiteral(" hours"));
    infoRowIf(rows, QStringLiteral("Due Date"), dateIf(m.slaDueAt));
    // The text is worked out when the page is built and put into a plain label, so it does not
    // count on by itself; the next rebuild brings it up to date.
    infoRow(rows, QStringLiteral("Remaining/Overdue"), slaTrackText(m.slaDueAt));

    right->addWidget(modernCard(QStringLiteral("Escalation Status"), QStringLiteral("alert-triangle"), Material::red, &rows, QStringLiteral("escalationInfoCard")));
    // Unlike the date below it, the level always has a row, with "None" for a request that was not
    // escalated.
    infoRow(rows, QStringLiteral("Level"), m.escalationLevel ? capitalize(*m.escalationLevel) : QStringLiteral("None"));
    infoRowIf(rows, QStringLiteral("Last Escalated"), dateIf(m.lastEscalatedAt));

    right->addWidget(modernCard(QStringLiteral("Financial Links"), QStringLiteral("receipt"), Material::indigo, &rows, QStringLiteral("ledgerLinksCard")));
    infoRow(rows, QStringLiteral("Tenant Bill"), linkText("Bill #", m.tenantBillId));
    infoRow(rows, QStringLiteral("Landlord Entry"), linkText("Entry #", m.landlordLedgerEntryId));
    infoRow(rows, QStringLiteral("Agent Revenue"), linkText("Revenue #", m.agentRevenueEntryId));

    right->addWidget(modernCard(QStringLiteral("Activity Summary"), QStringLiteral("chart-line"), Material::blueGrey, &rows, QStringLiteral("activityCard")));
    infoRow(rows, QStringLiteral("Documents"), QString::number(countOf(m.documents)));
    infoRow(rows, QStringLiteral("Watchers"), QString::number(countOf(m.watchers)));
    infoRow(rows, QStringLiteral("Assignments"), QString::number(countOf(m.vendorAssignments)));
    infoRow(rows, QStringLiteral("Events"), QString::number(countOf(m.slaEvents)));
    right->addStretch(1);

    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    column->addLayout(columns);

    // An empty text is treated like an absent one, so no card appears with only a title in it. The
    // notes below follow the same rule.
    if (m.description && !m.description->isEmpty()) {
        column->addWidget(modernCard(QStringLiteral("Description"), QStringLiteral("file-text"), Material::amber, &rows, QStringLiteral("descriptionCard")));
        auto* text = PlainLabel::make(*m.description, 14, QFont::Normal, ThemeController::current().textPrimary,
                                      QStringLiteral("descriptionText"));
        text->setWordWrap(true);
        rows->addWidget(text);
    }
    if (m.notes && !m.notes->isEmpty()) {
        column->addWidget(modernCard(QStringLiteral("Notes"), QStringLiteral("pencil"), Material::teal, &rows, QStringLiteral("notesCard")));
        auto* text = PlainLabel::make(*m.notes, 14, QFont::Normal, ThemeController::current().textPrimary, QStringLiteral("notesText"));
        text->setWordWrap(true);
        rows->addWidget(text);
    }
    // The documents card is always there; without documents it says so in place of the grid.
    column->addWidget(documentsCard(m, this));
    column->addStretch(1);
    return page;
}

// Shows the same record as a single column of sections. Rows are gathered first and then handed to
// mobileSection(), the reverse of the desktop cards, which exist before their rows. The page it
// answers has no parent.
QWidget* MaintenanceDetailsScreen::buildMobile(const Maintenance& m)
{
    using namespace mdetails;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("mobileLayout"));
    auto* column = new QVBoxLayout(page);
    column->setSpacing(10);
    column->addWidget(mobileHero(m));

    // One list is used for several sections. Once mobileSection() has run, the widgets belong to
    // that card, so the list must be cleared or assigned anew before the next section; a leftover
    // row would be moved out of its card into the next one.
    QList<QWidget*> rows;
    rows << mobileRow(QStringLiteral("ID"), idText(m.id))
         << mobileRow(QStringLiteral("Requested by"), m.requestedBy ? capitalize(*m.requestedBy) : QStringLiteral("N/A"));
    mobileRowIf(rows, QStringLiteral("Property"), m.propertyName);
    mobileRowIf(rows, QStringLiteral("Unit"), m.unitLabel);
    mobileRowIf(rows, QStringLiteral("Address"), m.propertyAddress);
    column->addWidget(mobileSection(QStringLiteral("Request"), rows));

    rows.clear();
    mobileRowIf(rows, QStringLiteral("Tenant"), m.tenantName);
    mobileRowIf(rows, QStringLiteral("Tenant phone"), m.tenantPhone);
    mobileRowIf(rows, QStringLiteral("Tenant email"), m.tenantEmail);
    mobileRowIf(rows, QStringLiteral("Landlord"), m.landlordName);
    // The two optional values are compared as they are, so a contact is also shown when there is
    // no landlord name at all. The desktop layout shows a contact only together with a name.
    if (m.landlordContactName && m.landlordContactName != m.landlordName)
        rows << mobileRow(QStringLiteral("Landlord contact"), *m.landlordContactName);
    mobileRowIf(rows, QStringLiteral("Landlord email"), m.landlordEmail);
    // This row is always present, so the section is not empty for a request without a tenant,
    // landlord or vendor.
    rows << mobileRow(QStringLiteral("Vendor"), m.vendorName.value_or(QStringLiteral("Not assigned")));
    mobileRowIf(rows, QStringLiteral("Vendor phone"), m.vendorPhone);
    mobileRowIf(rows, QStringLiteral("Vendor email"), m.vendorEmail);
    column->addWidget(mobileSection(QStringLiteral("People"), rows));

    // Each date brings its own text for the case that there is none. All four schedule rows
    // therefore stay in place, while the desktop layout leaves out a date that is not set.
    auto dateOr = [](const std::optional<QDateTime>& at, const char* fallback) {
        return at ? formatDate(*at) : QString::fromLatin1(fallback);
    };
    column->addWidget(mobileSection(QStringLiteral("Schedule"),
                                    {mobileRow(QStringLiteral("Requested"), dateOr(m.requestedAt, "N/A")),
                                     mobileRow(QStringLiteral("Scheduled"), dateOr(m.scheduledAt, "Not scheduled")),
                                     mobileRow(QStringLiteral("SLA"), dateOr(m.slaDueAt, "No SLA due date")),
                                     mobileRow(QStringLiteral("Completed"), dateOr(m.completedAt, "Not completed"))}));
    // Only the underscores are replaced; the case of the letters stays as it is in the record,
    // unlike in the status pill at the top.
    auto spaced = [](const std::optional<QString>& v) { return v ? underscoresToSpaces(*v) : QStringLiteral("N/A"); };
    column->addWidget(mobileSection(
        QStringLiteral("Status"), {mobileRow(QStringLiteral("Processing"), spaced(m.status)),
                                   mobileRow(QStringLiteral("SLA status"), spaced(m.slaStatus)),
                                   mobileRow(QStringLiteral("Priority"), m.priority ? capitalize(*m.priority) : QStringLiteral("N/A"))}));
    rows = {mobileRow(QStringLiteral("Estimate"), compactCurrency(m.costEstimate)),
            mobileRow(QStringLiteral("Actual"), compactCurrency(m.actualCost)),
            mobileRow(QStringLiteral("Labour"), compactCurrency(m.labourCost)),
            mobileRow(QStringLiteral("Materials"), compactCurrency(m.materialsCost))};
    // The list already holds the four cost rows, so this one goes to the end, and only when the
    // payer is known.
    if (m.costCateredBy)
        rows << mobileRow(QStringLiteral("Billed to"), capitalize(*m.costCateredBy));
    column->addWidget(mobileSection(QStringLiteral("Cost"), rows));
    if (m.requiresApproval == true) {
        rows = {mobileRow(QStringLiteral("Status"), m.approvedAt ? QStringLiteral("Approved") : QStringLiteral("Pending approval"))};
        mobileRowIf(rows, QStringLiteral("Approved at"), dateIf(m.approvedAt));
        mobileRowIf(rows, QStringLiteral("Notes"), m.approvalNotes);
        column->addWidget(mobileSection(QStringLiteral("Approval"), rows));
    }
    column->addWidget(mobileSection(
        QStringLiteral("SLA Details"),
        {mobileRow(QStringLiteral("SLA hours"), QString::number(m.slaHours.value_or(0)) + QStringLiteral(" hours")),
         mobileRow(QStringLiteral("Due date"), dateOr(m.slaDueAt, "N/A")),
         mobileRow(QStringLiteral("Remaining"), slaTrackText(m.slaDueAt))}));
    rows = {mobileRow(QStringLiteral("Level"), m.escalationLevel ? capitalize(*m.escalationLevel) : QStringLiteral("None"))};
    mobileRowIf(rows, QStringLiteral("Last escalated"), dateIf(m.lastEscalatedAt));
    column->addWidget(mobileSection(QStringLiteral("Escalation"), rows));
    column->addWidget(mobileSection(QStringLiteral("Financial Links"),
                                    {mobileRow(QStringLiteral("Tenant bill"), linkText("Bill #", m.tenantBillId)),
                                     mobileRow(QStringLiteral("Landlord entry"), linkText("Entry #", m.landlordLedgerEntryId)),
                                     mobileRow(QStringLiteral("Agent revenue"), linkText("Revenue #", m.agentRevenueEntryId))}));
    column->addWidget(mobileSection(QStringLiteral("Activity"),
                                    {mobileRow(QStringLiteral("Documents"), QString::number(countOf(m.documents))),
                                     mobileRow(QStringLiteral("Watchers"), QString::number(countOf(m.watchers))),
                                     mobileRow(QStringLiteral("Assignments"), QString::number(countOf(m.vendorAssignments))),
                                     mobileRow(QStringLiteral("Events"), QString::number(countOf(m.slaEvents)))}));
    // Follows the rule of the desktop vendor card: it depends on the vendor's id, not on the name
    // shown under "People".
    if (m.assignedVendorId) {
        rows = {mobileRow(QStringLiteral("Assignment"),
                          m.vendorAssignmentStatus ? capitalize(*m.vendorAssignmentStatus) : QStringLiteral("N/A"))};
        rows << (m.jobRating ? ratingRow(*m.jobRating, 16, true) : mobileRow(QStringLiteral("Job rating"), QStringLiteral("Not rated")));
        // The button becomes the section's last entry; when none is offered, the section ends with
        // the rating.
        if (QPushButton* rate = MaintenanceAssignmentDialogs::rateJobButton(this, _controller, m))
            rows << rate;
        column->addWidget(mobileSection(QStringLiteral("Vendor Job"), rows));
    }
    if (m.description && !m.description->isEmpty())
        column->addWidget(mobileText(QStringLiteral("Description"), *m.description));
    if (m.notes && !m.notes->isEmpty())
        column->addWidget(mobileText(QStringLiteral("Notes"), *m.notes));

    const QList<QJsonObject> docs = m.documents.value_or(QList<QJsonObject>());
    if (docs.isEmpty()) {
        column->addWidget(mobileSection(QStringLiteral("Documents"),
                                        {PlainLabel::make(QStringLiteral("No documents attached"), 12, QFont::Normal,
                                                          Material::grey600, QStringLiteral("noDocuments"))}));
    } else {
        // The count covers all the documents, but the strip takes only the images. Five documents
        // with two images show "5" and two tiles. With no image among them a null goes into the
        // list, which mobileSection() skips, and only the count remains.
        QList<QJsonObject> images;
        for (const QJsonObject& d : docs)
            if (isImageDocument(d))
                images << d;
        column->addWidget(mobileSection(QStringLiteral("Documents"),
                                        {mobileRow(QStringLiteral("Attached"), QString::number(docs.size())),
                                         images.isEmpty() ? nullptr : new DocumentStrip(images, this)}));
    }
    column->addStretch(1);
    return page;
}

// Takes the document by value because the coroutine goes on after its caller has returned. The
// link is checked here again although the cells without one are disabled, so a direct call with
// such a document ends in an error message and not in an empty preview.
QCoro::Task<void> MaintenanceDetailsScreen::showDocumentPreview(QWidget* context, QJsonObject document)
{
    using namespace mdetails;
    const auto url = usableDocumentUrl(document);
    if (!url) {
        co_await DialogBridge::showErrorDialog(QStringLiteral("Unable to open attachment link."), QStringLiteral("Attachment"));
        co_return;
    }
    DocumentPreview::Document shown;
    shown.name = documentName(document);
    shown.url = *url;
    shown.image = isImageDocument(document);
    co_await DocumentPreview::show(context, shown);
}

// ---- actions drawer ----

namespace mdetails {

const QString kDetailsTag = QStringLiteral("maintenance");


// Gives an empty text when there is no id, where idText() gives "N/A". This text is passed on as
// an id, and markResolved() and the action dialogs stop on an empty one; "N/A" would be taken for
// a real id.
QString requestIdText(const Maintenance& m) { return m.id ? QString::number(*m.id) : QString(); }

} // namespace mdetails

// The status decides which tiles there are, and their order here is the order in the list. A
// request in progress gets all nine; "cancelled" loses "assignVendor" and has eight; "completed"
// and "closed" also lose "markResolved" and have seven. The comparison is exact, so "Completed"
// would not count as finished. Each key has to match a test in runAction().
QList<ActionsDrawer::Tile> MaintenanceDetailsScreen::actionTiles(const Maintenance& m, bool busy)
{
    const QString status = m.status.value_or(QString());
    const bool finished = status == QLatin1String("completed") || status == QLatin1String("closed");
    QList<ActionsDrawer::Tile> tiles;
    auto tile = [&](const char* key, QString title, const char* subtitle, const char* icon, const QColor& colour) {
        ActionsDrawer::Tile t{QString::fromLatin1(key), std::move(title), QString::fromLatin1(subtitle),
                              QString::fromLatin1(icon), colour};
        // While the controller is loading, the tiles stay in the list and are only switched off,
        // so the drawer keeps its shape.
        t.enabled = !busy;
        tiles.append(t);
    };
    if (!finished && status != QLatin1String("cancelled"))
        tile("assignVendor", QStringLiteral("Assign Vendor"), "Assign or reassign a vendor", "user-plus", Material::blue);
    tile("editRequest", QStringLiteral("Edit Request"), "Update maintenance details", "edit", Material::blue);
    tile("approveCost", QStringLiteral("Approve Cost"), "Approve maintenance estimate", "circle-check", Material::green);
    if (!finished)
        tile("markResolved", trKey(QStringLiteral("mark_as_resolved")), "Mark maintenance as completed", "check", Material::green);
    tile("rejectCost", QStringLiteral("Reject/Flag Cost"), "Reject estimate or flag for review", "flag", Material::orange);
    tile("overrideSla", QStringLiteral("Override SLA"), "Adjust SLA due timing", "clock", Material::teal);
    tile("escalate", QStringLiteral("Escalate"), "Raise escalation level", "alert-triangle", Material::red);
    tile("addWatcher", QStringLiteral("Add Watcher"), "Add email/phone watcher", "eye", Material::purple);
    tile("addDocument", QStringLiteral("Add Document"), "Attach request document metadata", "file-plus", Material::indigo);
    return tiles;
}

// A pointer in _drawer means that a drawer is open, so a second press does nothing. runDrawer()
// lends the address of _drawer to the drawer and clears it afterwards.
void MaintenanceDetailsScreen::openActionsDrawer()
{
    // While the request reloads the drawer waits for it (its tiles follow the controller).
    if (_drawer || body() != Body::Record)
        return;
    fireAndForget(runDrawer(), mdetails::kDetailsTag);
}

QCoro::Task<void> MaintenanceDetailsScreen::runDrawer()
{
    QPointer<MaintenanceDetailsScreen> self(this);
    QPointer<MaintenanceController> c(_controller);
    // The callbacks below get copies of the id and the guarded controller. They never reach into
    // the page, so the drawer can call them whatever has become of it.
    const QString id = _id;
    // The request the drawer shows last: a tile acts on that one.
    auto shown = std::make_shared<std::optional<Maintenance>>();
    ActionsDrawer::Options o;
    o.title = QStringLiteral("Actions");
    o.subtitle = QStringLiteral("Maintenance Administration");
    o.headerIcon = QStringLiteral("tool");
    o.objectName = QStringLiteral("maintenanceActionsDrawer");
    o.panelObjectName = QStringLiteral("maintenanceActionsPanel");
    // Each call stores the record first and builds the tiles from it, so the action started later
    // works on the same record the user was looking at. With no record, or no controller, it
    // answers nothing.
    o.liveTiles = [c, id, shown]() -> std::optional<QList<ActionsDrawer::Tile>> {
        *shown = c ? c->selectedMaintenanceFor(id) : std::nullopt;
        if (!*shown)
            return std::nullopt;
        return actionTiles(**shown, c->isLoading());
    };
    // Two signals are needed: a changed record can add or remove tiles, and a changed loading
    // state switches them on or off. Both connections end with `context`.
    o.follow = [c](QObject* context, std::function<void()> rebuild) {
        if (!c)
            return;
        QObject::connect(c, &MaintenanceController::selectedMaintenanceChanged, context, rebuild);
        QObject::connect(c, &MaintenanceController::isLoadingChanged, context, rebuild);
    };
    const std::optional<QString> chosen = co_await ActionsDrawer::choose(this, {}, o, &_drawer);
    // The page may have been closed while the drawer was open, so this test has to come before
    // _drawer is touched.
    if (!self)
        co_return;
    _drawer = nullptr;
    // Nothing runs when the drawer was closed without a choice, or when the record was gone the
    // last time the tiles were built.
    if (!chosen || !*shown)
        co_return;
    co_await runAction(*chosen, **shown);
}

// Works on its own copy of the record, because the controller can replace its record while a
// dialog is open. A key that matches none of the tests does nothing.
QCoro::Task<void> MaintenanceDetailsScreen::runAction(QString key, Maintenance m)
{
    using namespace mdetails;
    QPointer<MaintenanceDetailsScreen> self(this);
    MaintenanceController* c = _controller;
    // Resolving goes first and returns, so it does not go through the wait below, which applies to
    // the actions that open a dialog.
    if (key == QLatin1String("markResolved")) {
        co_await markResolved(m);
        co_return;
    }
    co_await QCoro::sleepFor(MaintenanceTimings::current().drawerActionWait);
    // The page can be closed during the wait, and every dialog below opens on it.
    if (!self)
        co_return;
    const QString id = requestIdText(m);
    if (key == QLatin1String("assignVendor"))
        co_await MaintenanceAssignmentDialogs::showAssignVendorDialog(this, c, m);
    else if (key == QLatin1String("editRequest"))
        fireAndForget(EditMaintenanceRequestDialog::open(this, c, m), kDetailsTag); // saves through the controller itself
    else if (key == QLatin1String("approveCost") || key == QLatin1String("rejectCost"))
        co_await MaintenanceActionDialogs::showApprovalDialog(this, c, id, key == QLatin1String("approveCost"));
    else if (key == QLatin1String("overrideSla"))
        co_await MaintenanceActionDialogs::showSlaOverrideDialog(this, c, id);
    else if (key == QLatin1String("escalate"))
        co_await MaintenanceActionDialogs::showEscalationDialog(this, c, id);
    else if (key == QLatin1String("addWatcher"))
        co_await MaintenanceActionDialogs::showAddWatcherDialog(this, c, id);
    else if (key == QLatin1String("addDocument"))
        co_await MaintenanceActionDialogs::showAddDocumentDialog(this, c, id);
}

// Sets the request to "completed" and then offers the rating if the request has a vendor. Each
// wait is followed by a new check, since the page or the controller can go away during any of
// them.
QCoro::Task<void> MaintenanceDetailsScreen::markResolved(Maintenance m)
{
    using namespace mdetails;
    QPointer<MaintenanceDetailsScreen> self(this);
    QPointer<MaintenanceController> c(_controller);
    const QString id = requestIdText(m);
    if (id.isEmpty())
        co_return;
    // Answers after its success message has closed and the request was fetched again.
    QJsonObject change;
    // Only the status goes into the change; the other values of the record are not sent along.
    change.insert(QLatin1String("status"), QLatin1String("completed"));
    const bool done = co_await c->updateMaintenanceRequest(id, change);
    // `m` is the record from before the change, so its status is out of date here. That does no
    // harm, since the rating dialog reads only the request id and the vendor id from it.
    if (!done || !m.assignedVendorId || !self || !c)
        co_return;
    co_await QCoro::sleepFor(MaintenanceTimings::current().ratingAfterResolve);
    if (self && c)
        co_await MaintenanceAssignmentDialogs::showRatingDialog(this, c, m);
}
