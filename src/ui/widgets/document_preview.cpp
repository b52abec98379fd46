/*
 * Builds the preview box for one document and suspends the calling coroutine while it is shown as
 * a dialog. The body is either an image label, which waits for the shared loader and rescales
 * itself with the window, or a notice with the link as text. Both close buttons end the dialog
 * through the host that holds the box.
 */
#include "ui/widgets/document_preview.h"

#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/image_loader.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// The preview's image, scaled to fit whole; a spinner while it loads, a broken-image mark when it fails.
class FitImage : public QLabel {
public:
    explicit FitImage(const QUrl& url) : _url(url)
    {
        setObjectName(QStringLiteral("previewImage"));
        setAlignment(Qt::AlignCenter);
        // An explicit minimum takes the place of the one QLabel derives from its pixmap. Without
        // it the label could not shrink below the last scaled image.
        setMinimumSize(120, 120);
        setText(QStringLiteral("Loading..."));
        setTextFormat(Qt::PlainText);
        auto& loader = ImageLoader::instance();
        // Connected before load() is called, so an answer that comes at once is not missed. The
        // loader is shared and announces other images too, hence the comparison of URLs.
        connect(&loader, &ImageLoader::loaded, this, [this](const QUrl& u, const QImage& image) {
            if (u != _url)
                return;
            // The full image is kept, and each resize scales from it; scaling the shown pixmap
            // again and again would blur it.
            _image = image;
            // The object name tells the state: previewImage while waiting, then previewImageLoaded
            // or previewImageFailed.
            setObjectName(QStringLiteral("previewImageLoaded"));
            rescale();
        });
        connect(&loader, &ImageLoader::failed, this, [this](const QUrl& u) {
            if (u != _url)
                return;
            setObjectName(QStringLiteral("previewImageFailed"));
            setText(QStringLiteral("\U0001F5BC\u20E0"));
        });
        loader.load(url);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        rescale();
    }

private:
    void rescale()
    {
        // Resizes also come before the image has arrived or after it failed; the text then stays.
        if (_image.isNull())
            return;
        // An image of 800 x 400 in a label of 400 x 400 becomes 400 x 200, centred by the
        // alignment.
        setPixmap(QPixmap::fromImage(_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    QUrl _url;
    QImage _image;
};

} // namespace

namespace DocumentPreview {

// The document is taken by value because a coroutine can outlive its caller's arguments.
QCoro::Task<void> show(QWidget* context, Document document)
{
    auto* box = new QWidget;
    UiKit::dialogSurface(box, QStringLiteral("documentPreview"), document.name, 12);
    QWidget* window = context ? context->window() : nullptr;
    const QSize room = window ? window->size() : QSize(1024, 768);
    // The share of the window applies until the fixed margin is larger: a 1000 x 800 window gives
    // 900 x 680, while one 300 px wide gives 268, not 270. Both limits cross at 320 px.
    box->setMaximumSize(std::min(static_cast<int>(room.width() * 0.9), room.width() - 32),
                        std::min(static_cast<int>(room.height() * 0.85), room.height() - 48));
    // Opens at the full allowance, so the box does not start small and jump when an image arrives.
    box->resize(box->maximumSize());
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    auto* head = new QHBoxLayout;
    auto* titleLabel =
        PlainLabel::make(document.name, 16, QFont::Bold, ThemeController::current().textPrimary, QStringLiteral("previewTitle"));
    titleLabel->setWordWrap(true);
    titleLabel->setMaximumHeight(44);
    head->addWidget(titleLabel, 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close preview"), Material::grey600);
    close->setObjectName(QStringLiteral("previewCloseIcon"));
    head->addWidget(close);
    column->addLayout(head);
    if (document.image) {
        column->addWidget(new FitImage(QUrl(document.url)), 1);
    } else {
        auto* body = new QVBoxLayout;
        body->addStretch(1);
        auto* icon = PlainLabel::make(QStringLiteral("\U0001F4C4"), 56, QFont::Normal, Material::grey500);
        icon->setAlignment(Qt::AlignCenter);
        body->addWidget(icon);
        auto* notice = PlainLabel::make(QStringLiteral("Preview is not available for this file type."), 14, QFont::Normal,
                                        ThemeController::current().textPrimary, QStringLiteral("previewNotice"));
        notice->setAlignment(Qt::AlignCenter);
        body->addWidget(notice);
        auto* link = PlainLabel::make(document.url, 11, QFont::Normal, Material::grey600, QStringLiteral("previewLink"));
        link->setAlignment(Qt::AlignCenter);
        link->setWordWrap(true);
        // Selectable, so the link can be copied, but not clickable.
        link->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->addWidget(link);
        body->addStretch(1);
        column->addLayout(body, 1);
    }
    auto* closeButton = new QPushButton(QStringLiteral("Close"));
    closeButton->setObjectName(QStringLiteral("previewCloseButton"));
    column->addWidget(closeButton);
    // The host is looked up at the click, not now, because the box is not in a dialog yet at this
    // point.
    const std::function<void()> finish = [box] {
        if (auto* host = ModalHost::hostOf(box))
            host->finish(0);
    };
    QObject::connect(close, &QToolButton::clicked, box, finish);
    QObject::connect(closeButton, &QPushButton::clicked, box, finish);
    // Runs until the dialog ends; its result is not used, and no widget made above is touched
    // afterwards.
    co_await DialogUtils::showDialog(box, ModalHost::Options(), context);
}

} // namespace DocumentPreview
