#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DetailPageScaffold;
class DetailState;
class LandlordPortalSettlementsController;
class QScrollArea;
class QVBoxLayout;
struct Settlement;

// The read-only page of one of the landlord's settlements
// ("/landlord/settlements/:settlementId"): a header with the code, the
// period, the status and the net amount, then Summary, Breakdown, Payment
// Information and Notes. It shows the controller's settlement only while its
// id is the route's; an id that is no whole number sends nothing and reads
// "Settlement not found". Back refreshes the settlements list, then returns to it.
class LandlordSettlementDetailsScreen : public QWidget {
    Q_OBJECT
public:
    // Text sizes and the label column by width class.
    enum class SizeClass { Desktop, Narrow, Compact };

    explicit LandlordSettlementDetailsScreen(QString settlementId, QWidget* parent = nullptr);

    const QString& settlementId() const { return _id; }
    DetailPageScaffold* scaffold() const { return _scaffold; }
    DetailState* detail() const { return _detail; }
    SizeClass sizeClass() const { return _size; }
    // The settlement on show: the controller's, while its id is the route's.
    const Settlement* shown() const;

    QCoro::Task<void> goBack();

private:
    SizeClass sizeClassNow() const;
    void followSize();
    void rebuild();
    QWidget* header(const Settlement& s);
    QWidget* card(const QString& objectName, const QString& title, QVBoxLayout** rows);
    void infoRow(QVBoxLayout* rows, const QString& label, const QString& value, bool primary = false);

    QString _id;
    QPointer<LandlordPortalSettlementsController> _c;
    DetailState* _detail;
    DetailPageScaffold* _scaffold;
    QScrollArea* _scroll;
    SizeClass _size = SizeClass::Desktop;
};
