#pragma once

#include <QAbstractButton>
#include <QIcon>

class QHBoxLayout;
class PlainLabel;

// One tappable row of a settings card: leading icon, label filling the row,
// trailing part (the grey navigation chevron, or a control).
class SettingsItem : public QAbstractButton {
    Q_OBJECT
public:
    SettingsItem(const QIcon& icon, const QString& label, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const;
    QWidget* trailing() const { return _trailing; }
    // The small grey chevron of rows that open another page or dialog.
    static QWidget* navigationIcon();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    PlainLabel* _label;
    QWidget* _trailing;
    bool _hover = false;
};
