/*
 * Converts between QueryParameters and query text. withQuery percent-encodes every name and value
 * into a URL's query, and parseQuery splits form-encoded text, decoding each side with
 * decodeComponent.
 */
#include "core/network/query_parameters.h"

#include <QByteArray>
#include <QStringList>

namespace zorvek {

namespace {

QString decodeComponent(QString text) {
    // '+' becomes a space before percent decoding, so an escaped "%2B" survives as '+': "a+b%2B"
    // gives "a b+".
    text.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

QUrl withQuery(const QUrl& address, const QueryParameters& parameters) {
    QUrl url = address;
    if (parameters.isEmpty()) {
        // Clears any query the address already had.
        url.setQuery(QString());
        return url;
    }
    QByteArray query;
    for (const auto& [name, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    // The text is already percent-encoded ASCII, so it is set in strict mode as it stands.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QueryParameters parseQuery(const QString& query) {
    QueryParameters parameters;
    for (const QString& piece : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        // A piece without '=' is a name with an empty value: "flag" gives ("flag", "").
        if (equals < 0)
            parameters.append({decodeComponent(piece), QString()});
        else
            parameters.append(
                {decodeComponent(piece.left(equals)), decodeComponent(piece.mid(equals + 1))});
    }
    return parameters;
}

} // namespace zorvek
