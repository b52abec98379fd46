#pragma once

#include <QLayout>
#include <QList>

class QWidget;

// A row of controls that behaves as a horizontal box while its items fit
// (stretch factors share the room left in a row) and starts another row
// when the next item does not fit at its preferred width: a filter strip
// wraps before anything is cut or scrolls. Its height follows the width.
class WrapRowLayout : public QLayout {
public:
    explicit WrapRowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~WrapRowLayout() override;

    void addItem(QLayoutItem* item) override;
    void addItem(QLayoutItem* item, int stretch);
    void addWidget(QWidget* widget, int stretch = 0, Qt::Alignment alignment = {});
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // Makes every horizontal box laid on `container` or on the plain
    // containers inside it (not inside composite controls), nested boxes
    // too, hold its items in a wrapping row, their order and stretch kept.
    static void wrapRowsOf(QWidget* container);

private:
    struct Entry {
        QLayoutItem* item;
        int stretch;
    };
    int arrange(const QRect& rect, bool apply) const;

    QList<Entry> _items;
    int _hSpace;
    int _vSpace;
};
