#include "sign_in_relay.h"

#include "html_page.h"

#include <QUrl>

namespace zorvek::standin {

namespace {

// For state "53124:abc" the colon is at 5 and "53124" parses to the port. A state with no colon,
// one starting with ":", a non-number or a port outside 1 to 65535 all end in the 400 page.
HttpResponse relay(const FormFields& fields, int redirectStatus) {
    const QString state = formValue(fields, u"state").value_or(QString());
    const qsizetype colon = state.indexOf(u':');
    bool ok = false;
    const int port = colon > 0 ? state.first(colon).toInt(&ok) : 0;
    if (!ok || port < 1 || port > 65535) {
        return HttpResponse::html(
            400, htmlPage(QStringLiteral("Sign-in failed"),
                          QStringLiteral("<h1>Sign-in failed</h1><p>This sign-in answer carries "
                                         "no valid state, so it cannot be returned to the app. "
                                         "Start the sign-in again from Zorvek Uploader.</p>")));
    }
    QUrl target;
    target.setScheme(QStringLiteral("http"));
    target.setHost(QStringLiteral("127.0.0.1"));
    target.setPort(port);
    target.setPath(QStringLiteral("/"));
    // Every field, state included, is passed on as received; the app at the port reads them from
    // the query.
    target.setQuery(QString::fromLatin1(encodeFormFields(fields)), QUrl::StrictMode);
    return HttpResponse::redirect(redirectStatus, target);
}

} // namespace

void addSignInRelayRoutes(Router& router) {
    router.add("GET", QStringLiteral("/callback"),
               [](const HttpRequest& request, const RouteParams&) {
                   return readyResponse(relay(request.query, 302));
               });
    // After a POST, 303 makes the browser fetch the loopback address with GET.
    router.add("POST", QStringLiteral("/callback"),
               [](const HttpRequest& request, const RouteParams&) {
                   // Any other media type, such as a multipart post, gets a 400 page and is never
                   // relayed.
                   if (request.mediaType() != "application/x-www-form-urlencoded")
                       return readyResponse(HttpResponse::html(
                           400, htmlPage(QStringLiteral("Sign-in failed"),
                                         QStringLiteral("<h1>Sign-in failed</h1><p>The "
                                                        "provider's answer was not a form "
                                                        "post.</p>"))));
                   return readyResponse(relay(request.formBody(), 303));
               });
}

} // namespace zorvek::standin
