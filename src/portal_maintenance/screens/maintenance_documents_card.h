#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <qcoro/qcorotask.h>

// The attachments of a request on the landlord's and the tenant's request
// pages: "No attachments available for this request." without documents;
// otherwise a sideways strip of square thumbnails of the image documents
// (the picture cropped to fill, a broken-image mark when it fails, a file
// tile without a link, a view badge) and a row per document with its name,
// type and a view button. Only links the storage rule allows are loaded or
// offered; a document without one cannot be opened.
class MaintenanceDocumentsCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int thumbnail = 150;
        qreal bodyPixels = 14;
        qreal metaPixels = 12;
    };

    MaintenanceDocumentsCard(const QList<QJsonObject>& documents, Options options, QWidget* parent = nullptr);

    // The preview layer of one document (nothing for one without a usable link).
    static QCoro::Task<void> preview(QWidget* context, QJsonObject document);

private:
    QWidget* thumbnail(const QJsonObject& document, int size);
    QWidget* row(const QJsonObject& document, const Options& options);
};
