#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Counts the writes the back end accepted (a 2xx answer to a POST, PUT, PATCH
// or DELETE; sessions, messages, notices, tickets and settings aside), so a page showing totals reloads
// what a write elsewhere may have changed when the user comes back to it, or
// at once while it is on show.
class BackEndWrites : public QObject {
    Q_OBJECT
public:
    static BackEndWrites& instance();

    quint64 count() const { return _count; }
    // The helper's hook: one answer to `verb` on `path` with `status`.
    void answered(const QByteArray& verb, const QString& path, int status);

    // A page of totals: runs `reloadIfStale` now (the user came back to it) and
    // after every write while `context` lives.
    static void follow(QObject* context, std::function<void()> reloadIfStale);

Q_SIGNALS:
    void written();

private:
    quint64 _count = 0;
};

// The writes a holder of figures has seen: marked when a load starts; stale
// once the back end accepted a write after it.
class WritesSeen {
public:
    void mark() { _seen = BackEndWrites::instance().count(); }
    bool stale() const { return _seen != BackEndWrites::instance().count(); }

private:
    quint64 _seen = BackEndWrites::instance().count();
};
