/*
 * Shows a conversation's attachments as square cells in a scrolling grid and asks the controller
 * for more as the end comes near. The rows stay in the controller's media model; the screen wraps
 * that model for accessibility, paints it through a delegate, and re-reads the controller's rows,
 * total and loading flags in refresh() when their signals arrive. Cell size runs from the screen's
 * width through layoutGrid() into the view's grid size, which the delegate hands back as its size
 * hint. Pictures are requested while painting, and PaintedImages then announces changes that
 * repaint the viewport.
 */
#include "chat/screens/chat_media_gallery_screen.h"

#include "chat/controllers/chat_controller.h"
#include "chat/models/chat_labels.h"
#include "chat/models/chat_rows.h"
#include "chat/screens/chat_media_preview_dialog.h"
#include "chat/screens/chat_screen_style.h"
#include "foundation/async.h"
#include "foundation/http/storage_network.h"
#include "foundation/list/json_rows_model.h"
#include "ui/dialogs/loading_card.h"
#include "ui/icons/icons.h"
#include "ui/list/accessible_rows_model.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/load_states.h"
#include "ui/widgets/painted_images.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kGap = 4;

// A case-sensitive prefix test, so both "image" and "image/png" count as pictures; other kinds are
// painted as documents.
bool isImageRow(const QJsonObject& row)
{
    return ChatRows::textOf(row.value(QStringLiteral("file_type"))).startsWith(QLatin1String("image"));
}

QString urlOf(const QJsonObject& row) { return ChatRows::textOf(row.value(QStringLiteral("attachment_url"))); }

// A square cell: the picture cropped to fill, a document glyph over "Document", or nothing without an address.
class MediaCellDelegate : public QStyledItemDelegate {
public:
    MediaCellDelegate(PaintedImages* pictures, QListView* view) : QStyledItemDelegate(view), _pictures(pictures), _view(view) {}

    // Returns the grid size set by layoutGrid(), so the hint and the cell cannot drift apart.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return _view->gridSize(); }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QJsonObject row = index.data(JsonRowsModel::RowRole).toJsonObject();
        // Half the gap comes off each side, so neighbours end up kGap = 4 pixels apart: a
        // 100-pixel cell paints 96 pixels wide.
        const QRect cell = option.rect.adjusted(kGap / 2, kGap / 2, -kGap / 2, -kGap / 2);
        const bool dark = ChatStyle::isDark();
        // The view uses one painter for many cells; without this pair the pen, font and render
        // hint would leak into the next one.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QColor grey = dark ? QColor(0x33, 0x41, 0x55) : Material::grey300;
        p->fillRect(cell, grey);
        const QString url = urlOf(row);
        if (!url.isEmpty()) {
            if (isImageRow(row)) {
                // Loading starts from painting, so a cell that is never painted asks for nothing.
                // The call repeats on each repaint of the cell and carries the storage rule's
                // verdict along with the address.
                _pictures->request(url, StorageNetwork::isAllowedUrl(QUrl(url)));
                const QImage image = _pictures->image(url);
                if (!image.isNull()) {
                    // Scaling by expanding covers the cell in both directions and leaves an
                    // overhang in one, which the centred source rectangle cuts off. A 400x200
                    // picture in a 96x96 cell becomes 192x96 and is drawn from x = 48.
                    const QImage fitted = image.scaled(cell.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                    const QRect source((fitted.width() - cell.width()) / 2, (fitted.height() - cell.height()) / 2, cell.width(),
                                       cell.height());
                    p->drawImage(cell, fitted, source);
                } else if (_pictures->state(url) == PaintedImages::State::Failed) {
                    p->drawPixmap(cell.center() - QPoint(14, 14), Icons::pixmap(QStringLiteral("photo-off"), Material::grey600, 28));
                } else {
                    p->setPen(QPen(Material::blue, 2));
                    // Qt counts arc angles in sixteenths of a degree, counter-clockwise when
                    // positive. This is a three-quarter ring whose negated start turns it
                    // clockwise as spin() grows.
                    p->drawArc(QRect(cell.center() - QPoint(10, 10), QSize(20, 20)), -_pictures->spin() * 16, 270 * 16);
                }
            } else {
                // The 32-pixel glyph starts 24 above the centre and so ends about 8 below it; the
                // caption starts at 12 below, which leaves a small gap between them.
                p->drawPixmap(cell.center() - QPoint(16, 24), Icons::pixmap(QStringLiteral("file"), Material::grey600, 32));
                QFont f = option.font;
                f.setPixelSize(11);
                p->setFont(f);
                p->setPen(Material::grey600);
                p->drawText(QRect(cell.left(), cell.center().y() + 12, cell.width(), 16), Qt::AlignCenter,
                            QStringLiteral("Document"));
            }
        }
        // Selection is switched off in the view, so this frame is the delegate's one sign of the
        // current cell. It comes last to lie over the picture, and is inset so that the 2-pixel
        // pen stays inside the cell.
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
            p->setBrush(Qt::NoBrush);
            p->drawRect(cell.adjusted(1, 1, -1, -1));
        }
        p->restore();
    }

private:
    PaintedImages* _pictures;
    QListView* _view;
};

// Each cell's accessible text: its kind and file name.
QString spokenMedia(const QModelIndex& index)
{
    const QJsonObject row = index.data(JsonRowsModel::RowRole).toJsonObject();
    if (urlOf(row).isEmpty())
        return QStringLiteral("No attachment");
    return (isImageRow(row) ? QStringLiteral("Image ") : QStringLiteral("Document ")) + ChatLabels::extractFileName(urlOf(row));
}

} // namespace

// Builds the widgets first and connects the controller's signals after them, because refresh() and
// layoutGrid() use the subtitle, body, grid and spinner without checking that they exist.
ChatMediaGalleryScreen::ChatMediaGalleryScreen(ChatController& chat, QWidget* parent) : QWidget(parent), _chat(&chat)
{
    setObjectName(QStringLiteral("chatMediaGallery"));
    const AppTheme theme = ThemeController::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(8, 6, 8, 6);
    auto* back = UiKit::backButton(theme.textPrimary);
    back->setObjectName(QStringLiteral("mediaGalleryBack"));
    // _chat is a QPointer and turns null when the controller is destroyed, so a late click does
    // nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (_chat)
            _chat->setShowAllMedia(false);
    });
    bar->addWidget(back);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    titles->addWidget(PlainLabel::make(QStringLiteral("Media, links, and docs"), 17, 700, theme.textPrimary,
                                       QStringLiteral("mediaGalleryTitle")));
    _subtitle = PlainLabel::make(QString(), 12, 400, Material::grey600, QStringLiteral("mediaGallerySubtitle"));
    titles->addWidget(_subtitle);
    bar->addLayout(titles, 1);
    column->addLayout(bar);

    _pictures = new PaintedImages(this);
    _grid = new QListView();
    _grid->setObjectName(QStringLiteral("mediaGalleryGrid"));
    _grid->setAccessibleName(QStringLiteral("Media"));
    _grid->setViewMode(QListView::IconMode);
    _grid->setMovement(QListView::Static);
    _grid->setResizeMode(QListView::Adjust);
    _grid->setWrapping(true);
    // Lets the view measure one item and reuse the result, which holds because the size hint is
    // the same for all indexes.
    _grid->setUniformItemSizes(true);
    _grid->setFrameShape(QFrame::NoFrame);
    _grid->setSelectionMode(QAbstractItemView::NoSelection);
    _grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _grid->setSpacing(0);
    _grid->setContentsMargins(kGap, kGap, kGap, kGap);
    // openPreview() uses the view's row number directly on the controller's rows, so the wrapper
    // has to keep their order and count.
    _grid->setModel(new AccessibleRowsModel(chat.chatMedia(), spokenMedia, _grid));
    _grid->setItemDelegate(new MediaCellDelegate(_pictures, _grid));
    openRowsOnActivate(_grid, [this](int row) { openPreview(row); });
    // QWidget::update has several overloads; this picks the one without arguments, which repaints
    // the whole viewport.
    connect(_pictures, &PaintedImages::changed, _grid->viewport(), qOverload<>(&QWidget::update));
    auto* gridBox = new QWidget();
    auto* gridColumn = new QVBoxLayout(gridBox);
    gridColumn->setContentsMargins(kGap, kGap, kGap, 0);
    gridColumn->setSpacing(0);
    gridColumn->addWidget(_grid, 1);
    _more = new DotSpinner(Material::blue, 20);
    _more->setObjectName(QStringLiteral("mediaGalleryMore"));
    gridColumn->addWidget(_more, 0, Qt::AlignHCenter);
    _body = new LoadStates(gridBox,
                           {.icon = QStringLiteral("library-photo"), .fallbackIcon = QStringLiteral("photo"), .iconSize = 72,
                            .title = QStringLiteral("No media found in this chat."), .titleSize = 15, .titleWeight = 500,
                            .titleColour = Material::grey600, .name = QStringLiteral("mediaGalleryEmpty"),
                            .titleName = QStringLiteral("mediaGalleryNone")},
                           36);
    column->addWidget(_body, 1);

    _width = new WidthFollower(this);
    connect(_width, &WidthFollower::resized, this, [this] { layoutGrid(); });

    connect(chat.chatMedia(), &JsonRowsModel::rowsChanged, this, [this] { refresh(); });
    connect(&chat, &ChatController::mediaTotalChanged, this, [this] { refresh(); });
    connect(&chat, &ChatController::isLoadingMediaChanged, this, [this] { refresh(); });
    connect(&chat, &ChatController::isLoadingMoreMediaChanged, this, [this] { refresh(); });
    // The next page once the grid is scrolled within one row of its end.
    watchNearEnd(_grid, [this] {
        // Scrolling can report the end repeatedly. While either page load is running the report is
        // dropped, so requests do not pile up.
        if (!_chat || _chat->isLoadingMoreMedia() || _chat->isLoadingMedia())
            return;
        ChatController::MediaOptions next;
        next.loadMore = true;
        fireAndForget(_chat->fetchChatMedia(next), QStringLiteral("media gallery next page"));
    });
    // The signals tell of changes only, so what the controller already holds is read once here.
    refresh();
    layoutGrid();
}

QString ChatMediaGalleryScreen::bodyState() const
{
    const LoadStates::State shown = _body->state();
    return shown == LoadStates::State::Loading ? QStringLiteral("spinner")
           : shown == LoadStates::State::Content ? QStringLiteral("grid")
                                                 : QStringLiteral("empty");
}

void ChatMediaGalleryScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_shown || !_chat)
        return;
    // Set before the fetch and never reset, so showing the screen again does not start another
    // first page.
    _shown = true;
    // The first display loads a first page unless one is there or on its way.
    if (_chat->chatMedia()->isEmpty() && !_chat->isLoadingMedia()) {
        const ChatController::MediaOptions first;
        fireAndForget(_chat->fetchChatMedia(first), QStringLiteral("media gallery first page"));
    }
}

void ChatMediaGalleryScreen::refresh()
{
    if (!_chat)
        return;
    _subtitle->setText(QStringLiteral("%1 Media").arg(_chat->mediaTotal()));
    // The spinner replaces the body only while there are no rows. A load that runs with rows
    // present leaves the grid, and the user's place in it, alone.
    const bool empty = _chat->chatMedia()->isEmpty();
    if (_chat->isLoadingMedia() && empty)
        _body->setState(LoadStates::State::Loading);
    else
        _body->setState(empty ? LoadStates::State::Empty : LoadStates::State::Content);
    _more->setVisible(_chat->isLoadingMoreMedia());
}

void ChatMediaGalleryScreen::layoutGrid()
{
    // The body's width decides the columns; cells stay square.
    const int bodyWidth = width();
    _columns = ChatLabels::galleryColumns(bodyWidth);
    // The viewport can be narrower than the column count before the first layout. The two floors
    // keep the side at 1 pixel or more; the column count is the divisor and must not be zero. A
    // 350-pixel viewport with 3 columns gives 116-pixel cells and leaves 2 pixels over.
    const int usable = std::max(_columns, _grid->viewport()->width());
    const int side = std::max(1, usable / _columns);
    _grid->setGridSize(QSize(side, side));
}

void ChatMediaGalleryScreen::openPreview(int row)
{
    // Rows can change between the layout the user clicked and this call, so the number is checked
    // before at() is reached.
    if (!_chat || row < 0 || row >= _chat->chatMedia()->size())
        return;
    fireAndForget(ChatMediaPreviewDialog::show(this, _chat->chatMedia()->at(row)), QStringLiteral("media gallery preview"));
}
