#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace zorvek {

// Query parameters by name and decoded value, in the order they are sent; a name may repeat.
using QueryParameters = QList<std::pair<QString, QString>>;

// `address` with `parameters` as its query, each name and value percent-encoded in full (so a
// "+" or "&" in a value arrives as itself). An empty list leaves the address without a query.
QUrl withQuery(const QUrl& address, const QueryParameters& parameters);

// The parameters of a form-encoded query string ("a=1&b=two+words"): split at "&" and at the
// first "=", "+" read as a space, percent-escapes decoded. Empty pieces are skipped.
QueryParameters parseQuery(const QString& query);

} // namespace zorvek
