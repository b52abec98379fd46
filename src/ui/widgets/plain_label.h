#pragma once

#include <QColor>
#include <QLabel>

// A label that never interprets its text as rich text (server and user text
// is shown as written).
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainLabel(const QString& text = {}, QWidget* parent = nullptr);
    // Poppins at the given pixel size and weight, in the given colour.
    PlainLabel& styled(qreal pixelSize, int weight, const QColor& color);
};
