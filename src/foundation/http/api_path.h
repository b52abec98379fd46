#pragma once

#include <QString>
#include <optional>

// A REST path built from fixed words and ids. Every id becomes exactly one
// percent-encoded segment, so "a/b", "?x" or "%41" never changes the path's
// shape. An id that cannot be a segment at all (empty, "." or "..") and a
// strict-integer id whose text is not an integer spoil the path: path() is
// then none and nothing must be sent.
//
//   ApiPath("/api/agent/landlords").intId(routeId).lit("units").path()
//     -> "/api/agent/landlords/12/units" for "12", none for "12a"
class ApiPath {
public:
    explicit ApiPath(QString base);

    // A fixed part, written as it stands after one "/" ("read", "tokens/active").
    ApiPath& lit(const QString& part);
    // An id of any text, as one encoded segment.
    ApiPath& id(const QString& id);
    ApiPath& id(qint64 id);
    // An id that must be an integer (strictInteger); any other text spoils the path.
    ApiPath& intId(const QString& text);

    bool isValid() const { return _valid; }
    // The path, or none when an id spoilt it.
    std::optional<QString> path() const;

    // One id as one path segment (every byte outside the unreserved set encoded).
    static QString segment(const QString& id);
    // The integer a text spells: optional "-", ASCII digits only, no blanks,
    // no "+", within 64 bits. Anything else is none.
    static std::optional<qint64> strictInteger(const QString& text);
    static bool isIntegerId(const QString& text) { return strictInteger(text).has_value(); }

private:
    QString _path;
    bool _valid = true;
};
