/*
 * Builds the details dialog for one media row: a zoomable picture or a placeholder on top,
 * labelled details below, and a download button at the end. show() assembles the form and stays
 * suspended until it closes, while previewArea() chooses the top part and lets signals of the
 * shared ImageLoader switch its pages. Loading the picture and opening the address each ask
 * StorageNetwork first. The opener hook is a single process-wide value, written by setOpener() and
 * read at each download click.
 */
#include "chat/screens/chat_media_preview_dialog.h"

#include "chat/models/chat_labels.h"
#include "chat/models/chat_rows.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/storage_network.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/image_loader.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ChatMediaPreviewDialog {

namespace {

// A function-local static is built on first use, so setting the hook does not depend on the order
// in which globals are initialised. The reference lets setOpener() assign in place.
Opener& opener()
{
    static Opener hook;
    return hook;
}

// A picture that the wheel zooms in place and a drag pans.
class ZoomImageView : public QGraphicsView {
public:
    ZoomImageView()
    {
        setObjectName(QStringLiteral("mediaPreviewViewer"));
        // setScene() does not take ownership, so the scene lives as a member of the view.
        setScene(&_scene);
        setDragMode(QGraphicsView::ScrollHandDrag);
        // Keeps the point under the cursor still while wheelEvent() scales.
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setFrameShape(QFrame::NoFrame);
        setRenderHint(QPainter::SmoothPixmapTransform);
    }
    // The scene rectangle has to be set before fitInView(), which reads it. Fitting replaces any
    // earlier scaling, so a zoom of 1 means "fits the view", not one picture pixel per screen
    // pixel.
    void setImage(const QImage& image)
    {
        _scene.clear();
        _scene.addPixmap(QPixmap::fromImage(image));
        _scene.setSceneRect(image.rect());
        fitInView(_scene.sceneRect(), Qt::KeepAspectRatio);
        _zoom = 1;
    }
    qreal zoom() const { return _zoom; }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        const qreal step = event->angleDelta().y() > 0 ? 1.25 : 0.8;
        // The steps 1.25 and 0.8 cancel out, so one notch in and one out return to the same size.
        // The clamp keeps the picture between fitted and six times that: eight notches in reach
        // about 5.96, and the ninth stops at 6 instead of 7.45.
        const qreal next = std::clamp(_zoom * step, 1.0, 6.0);
        if (next != _zoom) {
            // scale() multiplies the current transform, so it is given the ratio between new and
            // old zoom, not the new zoom itself.
            scale(next / _zoom, next / _zoom);
            _zoom = next;
        }
        // Accepted even at a limit, so the wheel does not pass on to a scrolling parent. The base
        // handler is left out because it would scroll the picture.
        event->accept();
    }

private:
    QGraphicsScene _scene;
    qreal _zoom = 1;
};

QWidget* placeholder(const QString& icon, const QString& caption, const QString& name)
{
    auto* box = new QFrame();
    box->setObjectName(name);
    box->setFixedHeight(150);
    // The style selects by object name, so the background applies to this frame and not to the
    // labels inside it. The name must therefore be usable as a style sheet selector.
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }")
                           .arg(name, UiKit::css(Material::withOpacity(Material::grey500, 0.12))));
    auto* column = new QVBoxLayout(box);
    column->addStretch();
    column->addWidget(UiKit::iconLabel(icon, QStringLiteral("file"), Material::grey500, 48), 0, Qt::AlignHCenter);
    column->addWidget(PlainLabel::make(caption, 14, 500, Material::grey600, name + QStringLiteral("Caption")), 0,
                      Qt::AlignHCenter);
    column->addStretch();
    return box;
}

QWidget* previewArea(const QString& url, const QString& fileType)
{
    if (url.isEmpty())
        return placeholder(QStringLiteral("photo-off"), QStringLiteral("No attachment URL"), QStringLiteral("mediaNoUrl"));
    if (!ChatLabels::previewsAsImage(url, fileType))
        return placeholder(QStringLiteral("file"), QStringLiteral("Document file"), QStringLiteral("mediaDocument"));
    // The pages are addressed by number below, in the order they are added: 0 waiting, 1 the
    // viewer, 2 the failure placeholder. Adding a page in between would shift them.
    auto* stack = new QStackedWidget();
    stack->setObjectName(QStringLiteral("mediaPreviewArea"));
    stack->setFixedHeight(300);
    auto* waiting = new QWidget();
    auto* row = new QHBoxLayout(waiting);
    row->addWidget(new DotSpinner(Material::blue, 28), 0, Qt::AlignCenter);
    stack->addWidget(waiting);
    auto* viewer = new ZoomImageView();
    stack->addWidget(viewer);
    stack->addWidget(placeholder(QStringLiteral("photo-off"), QStringLiteral("Image failed to load"),
                                 QStringLiteral("mediaImageFailed")));
    const QUrl address(url);
    // Only addresses the storage rule allows are loaded at all.
    if (!StorageNetwork::isAllowedUrl(address)) {
        stack->setCurrentIndex(2);
        return stack;
    }
    // The loader is shared and reports on other addresses too, hence the comparison. With the
    // stack as context object, the connection ends when the dialog's widgets are destroyed, so the
    // captured pointers are not used after that.
    QObject::connect(&ImageLoader::instance(), &ImageLoader::loaded, stack, [stack, viewer, address](const QUrl& u, const QImage& image) {
        if (u != address)
            return;
        viewer->setImage(image);
        stack->setCurrentIndex(1);
    });
    QObject::connect(&ImageLoader::instance(), &ImageLoader::failed, stack, [stack, address](const QUrl& u) {
        if (u == address)
            stack->setCurrentIndex(2);
    });
    // Called after both connections are made, so that a result reported during the call itself is
    // not missed.
    ImageLoader::instance().load(address);
    return stack;
}

void addDetail(QVBoxLayout* column, const QString& label, QWidget* value, const QString& name)
{
    auto* row = new QHBoxLayout();
    auto* key = PlainLabel::make(label, 14, 600, Material::grey700, name + QStringLiteral("Label"));
    // A fixed label width lines up the values of all rows in one column.
    key->setFixedWidth(120);
    row->addWidget(key, 0, Qt::AlignTop);
    value->setObjectName(name);
    row->addWidget(value, 1);
    column->addLayout(row);
}

} // namespace

void setOpener(Opener hook) { opener() = std::move(hook); }

// Picks the icon from the label that ChatLabels derives. A label without a case here keeps its
// text and gets the plain file icon.
Kind kindOf(const QJsonValue& fileType)
{
    const QString label = ChatLabels::fileKindLabel(fileType);
    if (label == QLatin1String("IMAGE"))
        return {label, QStringLiteral("photo")};
    if (label == QLatin1String("PDF"))
        return {label, QStringLiteral("file-type-pdf")};
    if (label == QLatin1String("VIDEO"))
        return {label, QStringLiteral("player-play")};
    return {label, QStringLiteral("file")};
}

// The row is taken by value because a coroutine outlives the call that started it; a reference
// could dangle once the caller moves on while the dialog is open.
QCoro::Task<void> show(QWidget* context, QJsonObject row)
{
    const AppTheme theme = ThemeController::current();
    FormDialog::Options o;
    o.title = QStringLiteral("Media Details");
    o.maxWidth = 600;
    o.boxRadius = 16;
    o.dividers = true;
    o.objectName = QStringLiteral("ChatMediaPreviewDialog");
    auto* form = new FormDialog(o, context);
    form->setButtonsShown(false);
    const QString url = ChatRows::textOf(row.value(QStringLiteral("attachment_url")));
    const QString fileType = ChatRows::textOf(row.value(QStringLiteral("file_type")));
    form->body()->addWidget(previewArea(url, fileType));

    auto* details = new QVBoxLayout();
    details->setSpacing(10);
    const QString fileName = ChatLabels::extractFileName(url);
    addDetail(details, QStringLiteral("File Name"), PlainLabel::make(fileName, 14, 400, theme.textPrimary)->wrapped(),
              QStringLiteral("mediaFileName"));
    const Kind kind = kindOf(row.value(QStringLiteral("file_type")));
    // Keyed on the same labels as kindOf(), so a kind added there also needs a colour here or it
    // turns grey.
    const QColor kindColour = kind.label == QLatin1String("IMAGE") ? Material::blue
                              : kind.label == QLatin1String("PDF") ? Material::red
                              : kind.label == QLatin1String("VIDEO") ? Material::purple
                                                                      : Material::grey600;
    // A button for its look alone: nothing is connected to it, and without a focus policy the Tab
    // key passes it by.
    auto* pill = new QPushButton(kind.label);
    pill->setFocusPolicy(Qt::NoFocus);
    pill->setIcon(UiKit::icon(kind.icon, QStringLiteral("file"), kindColour, 16));
    pill->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                                       " padding: 4px 10px; font-weight: 600; }")
                            .arg(UiKit::css(Material::withOpacity(kindColour, 0.12)), UiKit::css(kindColour)));
    auto* pillBox = new QWidget();
    auto* pillRow = new QHBoxLayout(pillBox);
    pillRow->setContentsMargins(0, 0, 0, 0);
    pillRow->addWidget(pill);
    pillRow->addStretch();
    addDetail(details, QStringLiteral("File Type"), pillBox, QStringLiteral("mediaFileType"));
    const QJsonValue sender = row.value(QStringLiteral("sender_name"));
    // A missing, null or non-string sender reads "Unknown"; an empty string is shown as it is.
    addDetail(details, QStringLiteral("Sender"),
              PlainLabel::make(sender.isString() ? sender.toString() : QStringLiteral("Unknown"), 14, 400, theme.textPrimary),
              QStringLiteral("mediaSender"));
    addDetail(details, QStringLiteral("Date Sent"),
              PlainLabel::make(ChatLabels::mediaDate(row.value(QStringLiteral("created_at"))), 14, 400, theme.textPrimary),
              QStringLiteral("mediaDate"));
    const QString text = ChatRows::textOf(row.value(QStringLiteral("message_text")));
    // Trimming serves the test only. A text of blanks gets no row, and any other is shown with its
    // own spacing.
    if (!text.trimmed().isEmpty())
        addDetail(details, QStringLiteral("Message Text"), PlainLabel::make(text, 14, 400, theme.textPrimary)->wrapped(),
                  QStringLiteral("mediaText"));
    form->body()->addLayout(details);

    auto* download = new QPushButton(QStringLiteral("Download Copy"));
    download->setObjectName(QStringLiteral("mediaDownload"));
    download->setIcon(UiKit::icon(QStringLiteral("download"), QStringLiteral("download"), Material::blue, 18));
    download->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; color: %1; border-radius: 8px; padding: 8px 14px; }")
                                .arg(UiKit::css(Material::blue)));
    auto* downloadRow = new QHBoxLayout();
    downloadRow->addStretch();
    downloadRow->addWidget(download);
    form->body()->addLayout(downloadRow);
    // The address is captured by value, so the handler does not depend on the coroutine's local
    // variables.
    QObject::connect(download, &QPushButton::clicked, form, [url] {
        if (url.isEmpty())
            return;
        const QUrl address(url);
        // Only an address the storage rule allows leaves the application.
        bool opened = false;
        // A refused address leaves `opened` false and so ends in the same message as a failed
        // open. The hook takes precedence when one is set.
        if (StorageNetwork::isAllowedUrl(address))
            opened = opener() ? opener()(address) : QDesktopServices::openUrl(address);
        if (!opened)
            fireAndForget(ErrorUtils::showError(std::make_exception_ptr(AppException(QStringLiteral("Could not open the document."))),
                                                QStringLiteral("Could not open the document.")),
                          QStringLiteral("ChatMediaPreviewDialog"));
    });
    co_await FormDialog::open(form, context);
}

} // namespace ChatMediaPreviewDialog
