#pragma once

#include "foundation/router/route_table.h"

#include <QString>
#include <QVariant>

class QWidget;

// Makes the page of a matched route with the builder its feature's module
// registered, handing it the match (a host shows its hosted route from it).
// Pages whose feature is not built yet are a plain page naming their type.
namespace PageFactory {

QWidget* build(const RouteMatch& match, const PageContext& context);
// The page of a type with its builder, or its placeholder; the context it
// gets builds further pages the same way (PageContext::buildPage).
QWidget* ofType(const QString& type, const PageContext& context);
// The context the table gives the page of a location (no navigation arguments).
PageContext contextFor(const QString& location);
// A plain page with one centred text.
QWidget* textPage(const QString& text, const QString& objectName = {});
QWidget* notFoundPage();
// The page of a type that has no builder yet: its type name, centred.
QWidget* placeholder(const QString& type);
}
