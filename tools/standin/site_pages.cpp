#include "site_pages.h"

#include "html_page.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLocale>

#include <array>

namespace zorvek::standin {

namespace {

// The slug is the one path segment after /help/ that selects the article.
struct Article {
    const char* slug;
    const char* title;
    const char* text;
};

// The table's order is the order of the buttons on /help.
constexpr std::array<Article, 3> articles{{
    {"getting-started", "Getting started with Zorvek Uploader",
     "Sign in with your Zorvek account, pick an album and a section, then choose photos, drop "
     "them on the window or start a watch folder."},
    {"album-sizes", "Photo sizes of an album",
     "Each album's settings choose the longest edge photos are scaled to before they are "
     "uploaded: 3600, 2400, 1200 or 640 pixels, or the original size."},
    {"storage", "Storage allowance",
     "Every plan comes with a storage allowance. When it is used up, uploads stop until you "
     "upgrade your plan on the web dashboard."},
}};

struct Plan {
    const char* id;
    const char* name;
    // nullopt means no limit, which the dashboard shows as "(unlimited)".
    std::optional<long long> limitBytes;
};

// Binary units, so Studio's 1024 * gib is 1099511627776 bytes.
constexpr long long gib = 1024LL * 1024 * 1024;
const std::array<Plan, 4> plans{{
    {"starter", "Starter (5 GB)", 5 * gib},
    {"pro", "Pro (100 GB)", 100 * gib},
    {"studio", "Studio (1 TB)", 1024 * gib},
    {"unlimited", "Unlimited", std::nullopt},
}};

// The C locale keeps the output independent of the machine's language; the traditional format uses
// 1024-based units with one decimal.
QString formatBytes(long long bytes) {
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

HttpResponse notFoundPage() {
    return HttpResponse::html(
        404, htmlPage(QStringLiteral("Page not found"), QStringLiteral("<h1>Page not found</h1>")));
}

} // namespace

SitePages::SitePages(StandinStore& store)
    : m_store(store) {}

void SitePages::addRoutes(Router& router) {
    router.add("GET", QStringLiteral("/help"),
               [this](const HttpRequest&, const RouteParams&) { return readyResponse(help({})); });
    router.add("GET", QStringLiteral("/help/{article}"),
               [this](const HttpRequest&, const RouteParams& params) {
                   return readyResponse(help(params.value(QStringLiteral("article"))));
               });
    router.add("GET", QStringLiteral("/dashboard"), [this](const HttpRequest&, const RouteParams&) {
        return readyResponse(dashboard());
    });
    router.add("GET", QStringLiteral("/dashboard/albums/{eventId}"),
               [this](const HttpRequest&, const RouteParams& params) {
                   return readyResponse(album(params.value(QStringLiteral("eventId"))));
               });
    router.add("GET", QStringLiteral("/dashboard/albums/{eventId}/sections/{sectionId}"),
               [this](const HttpRequest&, const RouteParams& params) {
                   // A section address shows its album's page; sectionId is not read.
                   return readyResponse(album(params.value(QStringLiteral("eventId"))));
               });
    router.add("GET", QStringLiteral("/dashboard/change-plan"),
               [this](const HttpRequest&, const RouteParams&) {
                   return readyResponse(changePlanForm({}));
               });
    router.add("POST", QStringLiteral("/dashboard/change-plan"),
               [this](const HttpRequest& request, const RouteParams&) {
                   return readyResponse(changePlan(request));
               });
    router.add("GET", QStringLiteral("/dashboard/avatars/{file}"),
               [this](const HttpRequest&, const RouteParams& params) {
                   return readyResponse(avatar(params.value(QStringLiteral("file"))));
               });
}

// An empty slug lists all articles; otherwise the slug must equal one exactly, and anything else
// gets the 404 page.
HttpResponse SitePages::help(const QString& slug) {
    if (slug.isEmpty()) {
        QString list;
        for (const Article& article : articles)
            list +=
                QStringLiteral("<a class=\"button\" href=\"/help/%1\">%2</a>")
                    .arg(QLatin1String(article.slug), escapeHtml(QString::fromUtf8(article.title)));
        return HttpResponse::html(
            200, htmlPage(QStringLiteral("Zorvek Help Center"),
                          QStringLiteral("<h1>Zorvek Help Center</h1>%1").arg(list)));
    }
    for (const Article& article : articles) {
        if (slug == QLatin1String(article.slug)) {
            const QString title = QString::fromUtf8(article.title);
            return HttpResponse::html(
                200, htmlPage(title, QStringLiteral("<h1>%1</h1><p>%2</p><p><a href=\"/help\">"
                                                    "All articles</a></p>")
                                         .arg(escapeHtml(title),
                                              escapeHtml(QString::fromUtf8(article.text)))));
        }
    }
    return notFoundPage();
}

// Lists only accounts known to the service, each with links to its albums and its storage used
// against its limit.
HttpResponse SitePages::dashboard() {
    QString rows;
    for (const AccountRecord& account : m_store.accounts()) {
        if (!account.gateway)
            continue;
        QString albums;
        for (const EventRecord& event : m_store.events(account.uid))
            albums += QStringLiteral("<a href=\"/dashboard/albums/%1\">%2</a><br>")
                          .arg(escapeHtml(event.id), escapeHtml(event.name));
        const QString allowance =
            account.quotaLimitBytes
                ? QStringLiteral("%1 of %2")
                      .arg(formatBytes(account.quotaUsedBytes),
                           formatBytes(*account.quotaLimitBytes))
                : QStringLiteral("%1 (unlimited)").arg(formatBytes(account.quotaUsedBytes));
        rows += QStringLiteral("<tr><td>%1<br><span class=\"muted\">%2</span></td><td>%3</td>"
                               "<td>%4</td></tr>")
                    .arg(escapeHtml(account.displayName), escapeHtml(account.email), albums,
                         escapeHtml(allowance));
    }
    return HttpResponse::html(
        200, htmlPage(QStringLiteral("Zorvek Dashboard"),
                      QStringLiteral("<h1>Zorvek Dashboard</h1><p><a href=\"/dashboard/"
                                     "change-plan\">Change plan</a></p><table><tr><th>Account"
                                     "</th><th>Albums</th><th>Storage used</th></tr>%1</table>")
                          .arg(rows)));
}

// An unknown event id answers 404; otherwise the page lists the event's sections and the media the
// store returns for it, with the first filter left unset.
HttpResponse SitePages::album(const QString& eventId) {
    const std::optional<EventRecord> event = m_store.event(eventId);
    if (!event)
        return notFoundPage();
    QString sections;
    for (const SectionRecord& section : event->sections)
        sections += QStringLiteral("<li>%1</li>").arg(escapeHtml(section.name));
    QString media;
    for (const MediaRecord& item : m_store.media(std::nullopt, event->id))
        media += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                     .arg(escapeHtml(item.originalFilename), escapeHtml(item.s3Link),
                          escapeHtml(formatBytes(item.sizeBytes)));
    return HttpResponse::html(
        200, htmlPage(event->name,
                      QStringLiteral("<h1>%1</h1><h2>Sections</h2><ul>%2</ul><h2>Photos</h2>"
                                     "<table><tr><th>File</th><th>Object</th><th>Size</th></tr>"
                                     "%3</table>")
                          .arg(escapeHtml(event->name), sections, media)));
}

// A non-empty notice appears in bold above the form; no plan is preselected, so a submit without a
// choice reaches changePlan with no plan field.
HttpResponse SitePages::changePlanForm(const QString& notice) {
    QString options;
    for (const Plan& plan : plans)
        options += QStringLiteral("<label><input type=\"radio\" name=\"plan\" value=\"%1\"> %2"
                                  "</label><br>")
                       .arg(QLatin1String(plan.id), escapeHtml(QString::fromUtf8(plan.name)));
    return HttpResponse::html(
        200,
        htmlPage(
            QStringLiteral("Change plan"),
            QStringLiteral("<h1>Change plan</h1>%1<form method=\"post\" "
                           "action=\"/dashboard/change-plan\"><p><label>Account e-mail "
                           "<input name=\"email\" type=\"email\" required></label></p>"
                           "<p>%2</p><button type=\"submit\">Upgrade plan</button>"
                           "</form>")
                .arg(notice.isEmpty()
                         ? QString()
                         : QStringLiteral("<p><strong>%1</strong></p>").arg(escapeHtml(notice)),
                     options)));
}

// The plan is checked before the email, so a form with neither answers "Choose a plan.". The email
// is trimmed and compared case-insensitively with accounts known to the service, and the first
// match gets the plan's limit while keeping its used bytes.
HttpResponse SitePages::changePlan(const HttpRequest& request) {
    const FormFields form = request.formBody();
    const QString email = formValue(form, u"email").value_or(QString()).trimmed();
    const QString planId = formValue(form, u"plan").value_or(QString());
    const Plan* chosen = nullptr;
    // Plan ids are distinct, so at most one plan matches.
    for (const Plan& plan : plans) {
        if (planId == QLatin1String(plan.id))
            chosen = &plan;
    }
    if (!chosen)
        return changePlanForm(QStringLiteral("Choose a plan."));
    for (const AccountRecord& account : m_store.accounts()) {
        if (account.gateway && account.email.compare(email, Qt::CaseInsensitive) == 0) {
            // The Unlimited plan passes nullopt, which removes the limit.
            m_store.setQuota(account.uid, chosen->limitBytes, account.quotaUsedBytes);
            return changePlanForm(QStringLiteral("%1 is now on the %2 plan.")
                                      .arg(account.email, QString::fromUtf8(chosen->name)));
        }
    }
    return changePlanForm(QStringLiteral("No account has the e-mail address %1.").arg(email));
}

// The file must be "{uid}.png": "abc.png" gives uid "abc"; another extension or an unknown uid
// answers 404.
HttpResponse SitePages::avatar(const QString& fileName) {
    if (!fileName.endsWith(QStringLiteral(".png")))
        return notFoundPage();
    const QString uid = fileName.chopped(4);
    if (!m_store.account(uid))
        return notFoundPage();
    // A plain square in a colour of the account's own, so different accounts look different.
    const QByteArray digest = QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256);
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(QColor(static_cast<unsigned char>(digest[0]), static_cast<unsigned char>(digest[1]),
                      static_cast<unsigned char>(digest[2])));
    QByteArray png;
    // The buffer writes the encoded PNG straight into png.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return HttpResponse::text(200, png, "image/png");
}

} // namespace zorvek::standin
