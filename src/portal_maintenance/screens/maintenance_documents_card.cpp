/*
 * Shows the documents of a maintenance request: a sideways scrolling strip of image thumbnails
 * above a list with a row for each document, or one line of text when there are none. Everything
 * is built once in the constructor from the list passed in, and the card keeps no list of its own.
 * A click on a thumbnail or a view button starts the preview coroutine with a copy of that
 * document, and it opens something only if the document has a usable link.
 */
#include "portal_maintenance/screens/maintenance_documents_card.h"

#include "foundation/async.h"
#include "maintenance/models/maintenance_documents.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/document_preview.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kDocumentsTag = QStringLiteral("portal-maintenance");

// Joins the plain click handlers to the coroutine, which they cannot await. preview() takes the
// document by value, so it keeps its own copy once this reference is gone.
void previewLater(QWidget* context, const QJsonObject& document)
{
    fireAndForget(MaintenanceDocumentsCard::preview(context, document), kDocumentsTag);
}
} // namespace

// Images appear twice, in the strip and in the list: two images and one other document give two
// thumbnails and three rows.
MaintenanceDocumentsCard::MaintenanceDocumentsCard(const QList<QJsonObject>& documents, Options options, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("documentsCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (documents.isEmpty()) {
        auto* empty = PlainLabel::make(QStringLiteral("No attachments available for this request."), options.bodyPixels,
                                       QFont::Normal, Material::grey600, QStringLiteral("noAttachments"));
        empty->setWordWrap(true);
        column->addWidget(empty);
        return;
    }
    // Collected first so that a request without images gets no empty strip.
    QList<QJsonObject> images;
    for (const QJsonObject& d : documents)
        if (MaintenanceDocuments::isImageDocument(d))
            images << d;
    if (!images.isEmpty()) {
        auto* strip = new QScrollArea;
        strip->setObjectName(QStringLiteral("documentStrip"));
        strip->setFrameShape(QFrame::NoFrame);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The vertical scroll bar is off, so the height must hold a whole tile plus the horizontal
        // bar, or the tiles would be cut. A thumbnail of 96 and a bar of 14 give 96 + 14 + 2 =
        // 112.
        strip->setFixedHeight(options.thumbnail + strip->horizontalScrollBar()->sizeHint().height() + 2);
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        for (const QJsonObject& d : images)
            line->addWidget(thumbnail(d, options.thumbnail));
        // Takes up the spare width, so a few tiles stay together at the left.
        line->addStretch(1);
        strip->setWidget(content);
        // Lets the content grow to the strip's width, which gives the stretch its room. The strip
        // still scrolls when the fixed-size tiles need more.
        strip->setWidgetResizable(true);
        column->addWidget(strip);
    }
    for (const QJsonObject& d : documents)
        column->addWidget(row(d, options));
}

// Ends without showing anything when the document has no usable link. The document is a copy
// because the coroutine can outlive the caller's variable.
QCoro::Task<void> MaintenanceDocumentsCard::preview(QWidget* context, QJsonObject document)
{
    const auto url = MaintenanceDocuments::usableDocumentUrl(document);
    if (!url)
        co_return;
    DocumentPreview::Document shown;
    shown.name = MaintenanceDocuments::nameOf(document);
    shown.url = *url;
    shown.image = MaintenanceDocuments::isImageDocument(document);
    co_await DocumentPreview::show(context, shown);
}

// Builds a square tile for one image document. Without a usable link it shows a file icon in place
// of the picture, takes no focus, keeps the arrow cursor and gets no click handler.
QWidget* MaintenanceDocumentsCard::thumbnail(const QJsonObject& document, int size)
{
    const auto url = MaintenanceDocuments::usableDocumentUrl(document);
    const QString name = MaintenanceDocuments::nameOf(document);
    const bool dark = ThemeController::currentIsDark();
    auto* tile = new QPushButton;
    tile->setObjectName(url ? QStringLiteral("documentThumbnail") : QStringLiteral("documentThumbnailNoLink"));
    tile->setAccessibleName(QStringLiteral("View ") + name);
    tile->setFixedSize(size, size);
    tile->setFlat(true);
    tile->setCursor(url ? Qt::PointingHandCursor : Qt::ArrowCursor);
    tile->setFocusPolicy(url ? Qt::StrongFocus : Qt::NoFocus);
    tile->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:12px;background:%2;padding:0;}")
                            .arg(dark ? "#424242" : "#E0E0E0", dark ? "#303030" : "#EEEEEE"));
    auto* layers = new QVBoxLayout(tile);
    layers->setContentsMargins(1, 1, 1, 1);
    if (url) {
        // Two pixels less than the tile, for the 1 px margin on each side: a tile of 96 holds a
        // picture of 94.
        auto* image = new CachedImageWidget(*url, size - 2, size - 2, QStringLiteral("photo"));
        image->setObjectName(QStringLiteral("thumbnailImage"));
        image->setFailureLook(QStringLiteral("photo-off"), Material::grey500, QString());
        // The picture covers the button, so mouse events have to pass through it for the tile to
        // be clicked. The icon and the badge below do the same.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        layers->addWidget(image);
    } else {
        auto* icon = UiKit::iconLabel(QStringLiteral("file"), QStringLiteral("file"), Material::grey500, size / 3);
        icon->setObjectName(QStringLiteral("thumbnailFileIcon"));
        icon->setAlignment(Qt::AlignCenter);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        layers->addWidget(icon, 1, Qt::AlignCenter);
    }
    // The view badge sits over the picture's lower right corner.
    auto* badge = UiKit::iconLabel(QStringLiteral("eye"), QStringLiteral("eye"), Qt::white, 16);
    badge->setObjectName(QStringLiteral("thumbnailViewBadge"));
    // A direct child of the tile and not in its layout, so move() places it freely. Being added
    // after the picture, it is drawn on top.
    badge->setParent(tile);
    badge->setFixedSize(24, 24);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("QLabel{background:rgba(0,0,0,140);border-radius:12px;}"));
    // The badge is 24 px wide, which leaves a gap of 6 px: on a tile of 96 it runs from 66 to 90.
    badge->move(size - 30, size - 30);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (url) {
        // The handler captures the document by value, since the reference passed in does not last
        // until a click.
        QPointer<QWidget> context(this);
        connect(tile, &QPushButton::clicked, this, [context, document] {
            if (context)
                previewLater(context, document);
        });
    }
    return tile;
}

// Builds the list line for one document, image or not: name, type and view button.
QWidget* MaintenanceDocumentsCard::row(const QJsonObject& document, const Options& options)
{
    const auto url = MaintenanceDocuments::usableDocumentUrl(document);
    const QString name = MaintenanceDocuments::nameOf(document);
    const AppTheme theme = ThemeController::current();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("documentRow"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(UiKit::iconLabel(QStringLiteral("paperclip"), QStringLiteral("paperclip"), Material::grey600, 20));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameLabel = new ElidedLabel(name, 1);
    nameLabel->setObjectName(QStringLiteral("documentName"));
    nameLabel->styled(options.bodyPixels, QFont::DemiBold, theme.textPrimary);
    // Ignoring the name's own width lets the label shrink, so a long name does not push the view
    // button out of the card.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(nameLabel);
    texts->addWidget(PlainLabel::make(MaintenanceDocuments::typeOf(document), options.metaPixels, QFont::Normal, Material::grey600,
                                      QStringLiteral("documentType")));
    line->addLayout(texts, 1);
    auto* view = UiKit::iconButton(QStringLiteral("eye"), QStringLiteral("eye"), QStringLiteral("View ") + name, theme.primary);
    view->setObjectName(QStringLiteral("documentViewButton"));
    // Without a usable link the button stays visible but disabled. That is why the click can be
    // connected for every row here, while a thumbnail connects it only when it has a link.
    view->setEnabled(url.has_value());
    QPointer<QWidget> context(this);
    connect(view, &QToolButton::clicked, this, [context, document] {
        if (context)
            previewLater(context, document);
    });
    line->addWidget(view);
    return box;
}
