#include "core/filing/db_location.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>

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
    // The server's local socket: the default folder, a folder named, or an abstract name.
    if (host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@')) return true;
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
    // libpq's own default, said here so that nothing in the environment can change it.
    add("sslmode", sslmode.isEmpty() ? QStringLiteral("prefer") : sslmode);
    add("sslrootcert", sslrootcert);
    add("sslcert", sslcert);
    add("sslkey", sslkey);
    add("application_name",
        applicationName.isEmpty() ? QStringLiteral("zelvarin") : applicationName);
    return options.join(u';');
}

namespace {

// The parameters that may stand in a URI of ours; libpq would take many more (hostaddr=, service=,
// options=), each able to send the connection somewhere the URI does not show.
const QStringList kPassedOn{
    QStringLiteral("host"),    QStringLiteral("port"),    QStringLiteral("dbname"),
    QStringLiteral("user"),    QStringLiteral("sslmode"), QStringLiteral("sslrootcert"),
    QStringLiteral("sslcert"), QStringLiteral("sslkey"),  QStringLiteral("application_name")};

QString PasswordRefusal() {
    return QStringLiteral("连接地址中不能含有密码：请用 ~/.pgpass、PGPASSFILE 或客户端证书提供。");
}

// Asked before libpq sees the text: its parse errors may quote a piece of it.
bool CarriesPassword(const QString& uri) {
    const QString authority = uri.mid(uri.indexOf(QLatin1String("://")) + 3).section(u'/', 0, 0);
    const bool userInfoHasColon =
        authority.contains(u'@') && authority.section(u'@', 0, -2).contains(u':');
    const QUrl url(uri);
    return userInfoHasColon || !url.password().isEmpty() ||
           QUrlQuery(url).hasQueryItem(QStringLiteral("password"));
}

// The options libpq reads from the URI itself, none from the environment or a service file.
std::optional<QHash<QString, QString>> LibpqOptions(const QString& uri, QString* error) {
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.toUtf8().constData(), &message);
    if (!options) {
        const QString why = message ? QString::fromUtf8(message).trimmed() : QString();
        PQfreemem(message);
        Refuse(error, QStringLiteral("连接地址格式不正确（libpq：%1）").arg(why));
        return std::nullopt;
    }
    QHash<QString, QString> given;
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val) given.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    return given;
}

}  // namespace

std::optional<PostgresTarget> ParsePostgresUri(const QString& uri, QString* error) {
    if (!IsPostgresUri(uri)) return Refuse(error, QStringLiteral("不是 postgresql:// 连接地址"));
    // The password is checked before anything else and never repeated in a message.
    if (CarriesPassword(uri)) return Refuse(error, PasswordRefusal());
    const auto given = LibpqOptions(uri, error);
    if (!given) return std::nullopt;
    if (given->contains(QStringLiteral("password"))) return Refuse(error, PasswordRefusal());
    if (given->contains(QStringLiteral("hostaddr")))
        return Refuse(error, QStringLiteral("连接地址不能用 hostaddr= 指定服务器地址：请把地址"
                                            "写在主机部分，以便按它检查服务器证书。"));
    if (given->contains(QStringLiteral("service")))
        return Refuse(error, QStringLiteral("连接地址不能用 service= 引用服务文件：请在地址中"
                                            "写明主机、端口和数据库。"));
    PostgresTarget t;
    for (auto it = given->cbegin(); it != given->cend(); ++it) {
        const QString& key = it.key();
        const QString& value = it.value();
        if (!kPassedOn.contains(key))
            return Refuse(error, QStringLiteral("连接地址中有不支持的参数“%1”").arg(key));
        if (!SafeOptionValue(value))
            return Refuse(error, QStringLiteral("连接地址中参数“%1”的值含有不允许的字符").arg(key));
        if ((key == QLatin1String("host") || key == QLatin1String("port")) && value.contains(u','))
            return Refuse(error, QStringLiteral("一个连接地址只能指定一台服务器"));
    }
    t.host = given->value(QStringLiteral("host"));
    t.database = given->value(QStringLiteral("dbname"));
    t.user = given->value(QStringLiteral("user"));
    t.sslmode = given->value(QStringLiteral("sslmode"));
    t.sslrootcert = given->value(QStringLiteral("sslrootcert"));
    t.sslcert = given->value(QStringLiteral("sslcert"));
    t.sslkey = given->value(QStringLiteral("sslkey"));
    t.applicationName = given->value(QStringLiteral("application_name"));
    bool portOk = true;
    const QString port = given->value(QStringLiteral("port"));
    t.port = port.isEmpty() ? 5432 : port.toInt(&portOk);
    if (!portOk || t.port <= 0 || t.port > 65535)
        return Refuse(error, QStringLiteral("端口号不正确"));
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

void ClearLibpqEnvironment() {
    // libpq fills in what a connection string leaves out from these: a URI without a host
    // would reach PGHOST's server, and PGHOSTADDR overrides even a host that is named.
    for (const char* name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGSSLMODE", "PGREQUIRESSL",
                             "PGSERVICE", "PGSERVICEFILE"})
        qunsetenv(name);
}

}  // namespace zelvarin
