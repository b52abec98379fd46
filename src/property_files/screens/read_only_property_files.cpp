/*
 * Turns file records into plain display widgets, with the small helpers that read ids and word the
 * texts. fileList is the outer step: it splits the records into images and others and passes each
 * one to imageCard or fileTile. The widgets come back without a parent, so the caller must put
 * them in a layout or otherwise own them. No state is kept between calls; a changed list means
 * building a new widget.
 */
#include "property_files/screens/read_only_property_files.h"

#include "foundation/app_exception.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/storage_network.h"
#include "foundation/json_readers.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace ReadOnlyFiles {

// Ids put into a picker and ids looked up in it should both go through this reader, so that the
// same JSON value yields the same number in both places.
std::optional<qint64> toInt(const QJsonValue& value) { return JsonReaders::_toInt(value, JsonReaders::HexText::refused); }

QString failureText(std::exception_ptr error) { return stripUrls(ErrorUtils::getErrorMessage(error)); }

namespace {
// Treats an absent text and an empty one alike, so a blank name or unit never leaves an empty line
// in a card.
QString orText(const std::optional<QString>& text, const QString& fallback)
{
    return text && !text->isEmpty() ? *text : fallback;
}
}

// The width is fixed so that cards line up when the flow layout wraps them; the height follows
// from the preview and the two labels.
QWidget* imageCard(const PropertyFile& file, CardSize size)
{
    const AppTheme theme = ThemeController::current();
    auto* card = new QWidget();
    card->setObjectName(QStringLiteral("imageCard"));
    card->setFixedWidth(size.width);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    const QString url = file.viewUrl.value_or(QString());
    // A missing address and one the storage network refuses are handled the same way: the preview
    // gets an empty address, so a refused one never reaches the image loader.
    const bool loadable = !url.isEmpty() && StorageNetwork::isAllowedUrl(QUrl(url));
    auto* preview = new CachedImageWidget(loadable ? url : QString(), size.width, size.previewHeight,
                                          QStringLiteral("photo"));
    preview->setObjectName(QStringLiteral("imagePreview"));
    preview->setFixedSize(size.width, size.previewHeight);
    preview->setFailureLook(QStringLiteral("photo-off"), Material::grey500, QString());
    col->addWidget(preview);
    auto* name = new ElidedLabel(orText(file.fileName, QStringLiteral("Image")), 1);
    name->setObjectName(QStringLiteral("imageName"));
    name->styled(13, 600, theme.textPrimary);
    col->addWidget(name);
    auto* unit = new ElidedLabel(orText(file.unitLabel, QStringLiteral("Property Level")), 1);
    unit->setObjectName(QStringLiteral("imageUnit"));
    unit->styled(11, 400, Material::grey600);
    col->addWidget(unit);
    // The visible name may be cut to one line, so the accessible name takes the full text.
    card->setAccessibleName(name->fullText());
    return card;
}

// Gives "Unit 4 • pdf" for a file with both parts, "Unit 4" without a type and "Property Level •
// pdf" without a unit.
QString tileSubtitle(const PropertyFile& file)
{
    QString text = orText(file.unitLabel, QStringLiteral("Property Level"));
    if (file.fileType && !file.fileType->isEmpty())
        text += QStringLiteral(" • ") + *file.fileType;
    return text;
}

// The texts take all the width beside the icon, so the titles of stacked rows start at the same
// position.
QWidget* fileTile(const PropertyFile& file)
{
    const AppTheme theme = ThemeController::current();
    auto* tile = new QWidget();
    tile->setObjectName(QStringLiteral("fileTile"));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(12);
    row->addWidget(UiKit::iconLabel(QStringLiteral("file-text"), QStringLiteral("file"), Material::grey600, 24));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    const QString title = orText(file.fileName, QStringLiteral("File"));
    texts->addWidget(PlainLabel::make(title, 14, 500, theme.textPrimary, QStringLiteral("fileTitle")));
    texts->addWidget(PlainLabel::make(tileSubtitle(file), 12, 400, Material::grey600, QStringLiteral("fileSubtitle")));
    row->addLayout(texts, 1);
    tile->setAccessibleName(title);
    return tile;
}

// The size applies to the image cards only. For five files of which two are images, it shows
// "Files (5)", two cards and three rows; an empty list gives just "Files (0)", so callers word the
// empty case themselves.
QWidget* fileList(const QList<PropertyFile>& files, CardSize size)
{
    const AppTheme theme = ThemeController::current();
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("fileList"));
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(PlainLabel::make(QStringLiteral("Files (") + QString::number(files.size()) + QStringLiteral(")"), 15,
                                    700, theme.textPrimary, QStringLiteral("filesCount")));
    QList<PropertyFile> images, others;
    // One pass over the list keeps the given order within each group, and each file lands in
    // exactly one of them.
    for (const PropertyFile& f : files)
        (f.isImage() ? images : others).append(f);
    if (!images.isEmpty()) {
        col->addWidget(PlainLabel::make(QStringLiteral("Images"), 14, 600, theme.textPrimary, QStringLiteral("imagesHeading")));
        auto* cards = new QWidget();
        cards->setObjectName(QStringLiteral("imageCards"));
        // Cards wrap to as many per line as the width allows, with a gap of 12 both ways.
        auto* flow = new FlowLayout(cards, 12, 12);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const PropertyFile& f : images)
            flow->addWidget(imageCard(f, size));
        col->addWidget(cards);
    }
    if (!others.isEmpty()) {
        col->addWidget(PlainLabel::make(QStringLiteral("Other Files"), 14, 600, theme.textPrimary,
                                        QStringLiteral("otherFilesHeading")));
        for (const PropertyFile& f : others)
            col->addWidget(fileTile(f));
    }
    return list;
}

} // namespace ReadOnlyFiles
