#include "core/platform/json_preferences_store.h"

#include "core/platform/app_paths.h"
#include "core/platform/platform_log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace zorvek {

namespace {

using nlohmann::json;

// Preferences are a few hundred bytes; anything far larger is not a file this program wrote.
constexpr qint64 maxFileSize = 16 * 1024 * 1024;

std::optional<PreferenceValue> fromJson(const json& item) {
    switch (item.type()) {
    case json::value_t::boolean:
        return PreferenceValue(item.get<bool>());
    case json::value_t::number_integer:
        return PreferenceValue(static_cast<qint64>(item.get<std::int64_t>()));
    case json::value_t::number_unsigned: {
        const auto number = item.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return PreferenceValue(static_cast<qint64>(number));
    }
    case json::value_t::number_float:
        return PreferenceValue(item.get<double>());
    case json::value_t::string:
        return PreferenceValue(QString::fromStdString(item.get<std::string>()));
    default:
        return std::nullopt;
    }
}

json toJson(const PreferenceValue& value) {
    return std::visit(
        [](const auto& held) -> json {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, QString>)
                return held.toStdString();
            else if constexpr (std::is_same_v<T, qint64>)
                return static_cast<std::int64_t>(held);
            else
                return held;
        },
        value);
}

// Why the bytes are not a preferences file, or nothing when `values` now holds their content.
std::optional<QString> parse(const QByteArray& bytes, PreferencesStore::Values& values) {
    const json document = json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (document.is_discarded())
        return QStringLiteral("it is not valid JSON");
    if (!document.is_object())
        return QStringLiteral("it does not hold a JSON object");
    for (const auto& [key, item] : document.items()) {
        auto value = fromJson(item);
        if (!value) {
            return QStringLiteral("the value of \"%1\" is not a string, number or boolean")
                .arg(QString::fromStdString(key));
        }
        values.insert_or_assign(QString::fromStdString(key), std::move(*value));
    }
    return std::nullopt;
}

QString freeSetAsideName(const QString& path) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".corrupt-") + stamp;
    QString candidate = base;
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

} // namespace

JsonPreferencesStore::JsonPreferencesStore(QString filePath)
    : JsonPreferencesStore(filePath, load(filePath)) {}

JsonPreferencesStore::JsonPreferencesStore(QString filePath, Loaded loaded)
    : PreferencesStore(std::move(loaded.values))
    , m_path(std::move(filePath))
    , m_setAsidePath(std::move(loaded.setAsidePath))
    , m_writable(loaded.writable) {}

JsonPreferencesStore::Loaded JsonPreferencesStore::load(const QString& path) {
    Loaded loaded;
    QFile file(path);
    if (!file.exists())
        return loaded;

    std::optional<QString> problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    } else if (file.size() > maxFileSize) {
        problem = QStringLiteral("it is %1 bytes long").arg(file.size());
    } else {
        const QByteArray bytes = file.readAll();
        // An empty file holds no preferences; it is not worth a warning.
        if (!bytes.isEmpty())
            problem = parse(bytes, loaded.values);
    }
    file.close();
    if (!problem)
        return loaded;

    loaded.values.clear();
    const QString aside = freeSetAsideName(path);
    if (QFile::rename(path, aside)) {
        loaded.setAsidePath = aside;
        qCWarning(lcPlatform).noquote() << "Preferences file" << path << "ignored because"
                                        << *problem << "- starting empty; it was moved to" << aside;
    } else {
        loaded.writable = false;
        qCWarning(lcPlatform).noquote()
            << "Preferences file" << path << "ignored because" << *problem
            << "- it could not be moved aside, so changes will not be saved over it";
    }
    return loaded;
}

bool JsonPreferencesStore::persist(const Values& next) {
    if (!m_writable) {
        qCWarning(lcPlatform).noquote()
            << "Preferences not saved: the unreadable file" << m_path << "is kept as it is";
        return false;
    }

    json document = json::object();
    for (const auto& [key, value] : next)
        document[key.toStdString()] = toJson(value);
    const std::string text = document.dump(2, ' ', false, json::error_handler_t::replace) + '\n';

    const QString folder = QFileInfo(m_path).path();
    if (!makePrivateFolder(folder)) {
        qCWarning(lcPlatform).noquote()
            << "Preferences not saved: cannot create the folder" << folder;
        return false;
    }
    QSaveFile file(m_path);
    // Owner-only before the first byte is written; tokens are among these values.
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                       file.write(text.data(), static_cast<qint64>(text.size())) ==
                           static_cast<qint64>(text.size()) &&
                       file.commit();
    if (!saved) {
        qCWarning(lcPlatform).noquote()
            << "Preferences not saved to" << m_path << "-" << file.errorString();
        file.cancelWriting();
    }
    return saved;
}

} // namespace zorvek
