#pragma once

#include "foundation/router/route_table.h"

#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

// What a page builder reads of the current navigation.
struct PageContext {
    QString location;
    QMap<QString, QString> params;
    QVariant arguments;
};

// Makes the page of a matched route. Pages whose feature is not built yet are
// a plain page naming their type.
namespace PageFactory {
using Builder = std::function<QWidget*(const PageContext&)>;

QWidget* build(const RouteMatch& match, const PageContext& context);
// A plain page with one centred text.
QWidget* textPage(const QString& text, const QString& objectName = {});
QWidget* notFoundPage();
}
