#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// A narrow page's drawer of its sections: a layer sliding in from the left
// edge with one entry per section (icon and label), the current one
// highlighted. Completes with the index of the entry pressed once the drawer
// has slid away, or none when it was dismissed.
namespace SectionDrawer {
struct Section {
    QString label{};
    QString icon{};
};
struct Options {
    QString objectName = QStringLiteral("sectionDrawerPanel");
    QString accessibleName{}; // the drawer's content
    QString entryPrefix = QStringLiteral("section"); // entries are named prefix + index
    int width = 280;
    QString heading{}; // a heading over the entries, with a divider under it; empty: none
};
QCoro::Task<std::optional<int>> choose(QWidget* context, QList<Section> sections, int current, Options options);
}
