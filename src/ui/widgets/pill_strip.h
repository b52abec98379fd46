#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPushButton;

// A row of choice pills in one rounded strip, the chosen one filled with the
// theme's primary colour: the period choices of the overview pages. Each pill
// is a button named prefix + its text; a press reports its text, also for the
// pill already chosen.
class PillStrip : public QWidget {
    Q_OBJECT
public:
    PillStrip(const QStringList& choices, const QString& namePrefix, QWidget* parent = nullptr);

    void select(const QString& choice);
    QString selected() const { return _selected; }
    const QList<QPushButton*>& pills() const { return _pills; }
    QPushButton* pill(const QString& choice) const;

Q_SIGNALS:
    void pressed(const QString& choice);

private:
    void restyle();

    QList<QPushButton*> _pills;
    QString _selected;
};
