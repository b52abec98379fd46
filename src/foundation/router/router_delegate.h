#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// The root router: a history of unique locations (a location pushed again
// moves to the top) and the navigation arguments.
class RouterDelegate : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentLocation READ currentLocation NOTIFY locationChanged)
public:
    explicit RouterDelegate(QString initialLocation = QStringLiteral("/"), QObject* parent = nullptr);
    ~RouterDelegate() override;

    // The registry-wide root delegate that any part may navigate with.
    static RouterDelegate* root();
    static void setRoot(RouterDelegate* delegate);
    // toNamed(location) on the root delegate; nothing while there is none.
    static void go(const QString& location);

    QString currentLocation() const;
    QVariant currentArguments() const;
    QStringList history() const;

    // Push a location (an earlier entry of the same location is removed first).
    void toNamed(const QString& location, const QVariant& arguments = {});
    // Replace the current entry.
    void offNamed(const QString& location, const QVariant& arguments = {});
    // Clear the history and show this location alone.
    void offAllNamed(const QString& location, const QVariant& arguments = {});
    // Pop the current entry; false when it is the only one.
    bool back();
    // Leave this page for `location`: back when it is the page below (it
    // keeps what it holds: its filters, search and page), else in this page's
    // place. A details page's Back goes to its list this way.
    void backTo(const QString& location, const QVariant& arguments = {});
    // backTo on the root delegate; nothing while there is none.
    static void goBackTo(const QString& location);

Q_SIGNALS:
    void locationChanged(const QString& location);
    // A location left the history (its route-scoped objects are disposed).
    void locationRemoved(const QString& location);

private:
    struct Entry {
        QString location;
        QVariant arguments;
    };
    void removeEntry(qsizetype index);
    void changed();

    QList<Entry> _history;
};
