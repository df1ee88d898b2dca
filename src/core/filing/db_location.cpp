#include "core/filing/db_location.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace zelvarin {

namespace {

const QStringList kSslModes{QStringLiteral("disable"),   QStringLiteral("allow"),
                            QStringLiteral("prefer"),    QStringLiteral("require"),
                            QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

// QPSQL joins options as "key=value;...": a value must not be able to add an option.
bool SafeOptionValue(const QString& value) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_./@+:-]*$"));
    return allowed.match(value).hasMatch();
}

std::optional<PostgresTarget> Refuse(QString* error, const QString& why) {
    if (error) *error = why;
    return std::nullopt;
}

}  // namespace

bool IsPostgresUri(const QString& location) {
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString DisplayLocation(const QString& location) {
    if (!IsPostgresUri(location)) return location;
    QString shown = location.section(u'?', 0, 0);
    static const QRegularExpression userPart(QStringLiteral("//[^/]*@"));
    return shown.replace(userPart, QStringLiteral("//"));
}

bool PostgresTarget::isLoopback() const {
    if (host.isEmpty() || host.startsWith(u'/')) return true;  // the server's local socket
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    if (host == QLatin1String("::1") || host == QLatin1String("[::1]")) return true;
    static const QRegularExpression v4Loopback(
        QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    return v4Loopback.match(host).hasMatch();
}

QString PostgresTarget::displayName() const {
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty()) text += user + u'@';
    text += host.startsWith(u'/') ? QString::fromLatin1(QUrl::toPercentEncoding(host)) : host;
    text += u':' + QString::number(port) + u'/' + database;
    if (!sslmode.isEmpty()) text += QStringLiteral("?sslmode=") + sslmode;
    return text;
}

QString PostgresTarget::connectOptions() const {
    QStringList options{QStringLiteral("connect_timeout=10")};
    const auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty()) options << QLatin1String(key) + u'=' + value;
    };
    add("sslmode", sslmode);
    add("sslrootcert", sslrootcert);
    add("sslcert", sslcert);
    add("sslkey", sslkey);
    add("application_name",
        applicationName.isEmpty() ? QStringLiteral("zelvarin") : applicationName);
    return options.join(u';');
}

std::optional<PostgresTarget> ParsePostgresUri(const QString& uri, QString* error) {
    if (!IsPostgresUri(uri)) return Refuse(error, QStringLiteral("不是 postgresql:// 连接地址"));
    const QUrl url(uri, QUrl::StrictMode);
    // The password is checked before anything else and never repeated in a message.
    const QUrlQuery query(url);
    const QString authority = uri.mid(uri.indexOf(QLatin1String("://")) + 3).section(u'/', 0, 0);
    const bool userInfoHasColon =
        authority.contains(u'@') && authority.section(u'@', 0, -2).contains(u':');
    if (!url.password().isEmpty() || userInfoHasColon ||
        query.hasQueryItem(QStringLiteral("password")))
        return Refuse(error, QStringLiteral("连接地址中不能含有密码：请用 ~/.pgpass、PGPASSFILE "
                                            "或客户端证书提供。"));
    if (!url.isValid()) return Refuse(error, QStringLiteral("连接地址格式不正确"));
    PostgresTarget t;
    t.user = url.userName();
    t.host = url.host();
    t.port = url.port(5432);
    t.database = url.path().mid(1);
    if (t.port <= 0 || t.port > 65535) return Refuse(error, QStringLiteral("端口号不正确"));
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host"))
            t.host = value;
        else if (key == QLatin1String("sslmode"))
            t.sslmode = value;
        else if (key == QLatin1String("sslrootcert"))
            t.sslrootcert = value;
        else if (key == QLatin1String("sslcert"))
            t.sslcert = value;
        else if (key == QLatin1String("sslkey"))
            t.sslkey = value;
        else if (key == QLatin1String("application_name"))
            t.applicationName = value;
        else
            return Refuse(error, QStringLiteral("连接地址中有不支持的参数“%1”").arg(key));
        if (!SafeOptionValue(value))
            return Refuse(error, QStringLiteral("连接地址中参数“%1”的值含有不允许的字符").arg(key));
    }
    if (t.database.isEmpty() || t.database.contains(u'/'))
        return Refuse(error, QStringLiteral("连接地址中没有数据库名"));
    if (!t.sslmode.isEmpty() && !kSslModes.contains(t.sslmode))
        return Refuse(error, QStringLiteral("sslmode“%1”不正确").arg(t.sslmode));
    if (!t.isLoopback()) {
        // Beyond this machine, the server must prove who it is unless the URI says otherwise.
        if (t.sslmode.isEmpty())
            t.sslmode = QStringLiteral("verify-full");
        else if (t.sslmode != QLatin1String("verify-full"))
            t.warning = QStringLiteral(
                            "警告：与服务器 %1 的连接使用 sslmode=%2，服务器的身份未经"
                            "验证，连接可能被冒充或窃听。")
                            .arg(t.host, t.sslmode);
    }
    return t;
}

}  // namespace zelvarin
