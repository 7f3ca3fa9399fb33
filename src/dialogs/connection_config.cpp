/*
 * Turns the connection section of an INI document into connection settings, using a fallback for
 * each missing key. It writes host, port and database name back into the document. It also checks
 * the three dialog fields before copying them into the settings.
 */
#include "dialogs/connection_config.h"

#include "dialogs/dialog_constants.h"
#include "support/ini_document.h"
#include "support/text_format.h"

#include <limits>
#include <string>

namespace dialogs {

vontrel::ConnSettings connSettingsFromIni(const IniDocument& doc)
{
    vontrel::ConnSettings cfg;
    // Each key falls back on its own, so a section holding only host still gets the default port,
    // user and database name.
    cfg.host = doc.value(kConnSection, kKeyHost).value_or(kLoopbackHost);
    cfg.port = doc.intValue(kConnSection, kKeyPort).value_or(kDefaultPort);
    cfg.user = doc.value(kConnSection, kKeyUser).value_or(kDefaultUser);
    // A missing password becomes an empty QString.
    cfg.password = doc.value(kConnSection, kKeyPassword).value_or(QString());
    cfg.dbname = doc.value(kConnSection, kKeyDbname).value_or(kDefaultDbname);
    cfg.autocommit = doc.boolValue(kConnSection, kKeyAutocommit).value_or(kDefaultAutocommit);
    return cfg;
}

void storeConnectionKeys(IniDocument& doc, const QString& host, int port, const QString& dbname)
{
    // The section is ensured before the three keys are set in it.
    doc.addSection(kConnSection);
    doc.setValue(kConnSection, kKeyHost, host);
    doc.setValue(kConnSection, kKeyPort, portText(port));
    doc.setValue(kConnSection, kKeyDbname, dbname);
}

QString portText(int port) { return QString::fromStdString(std::to_string(port)); }

std::optional<int> integerFromText(const QString& text)
{
    const auto value = textfmt::parseInteger(text);
    // The range is checked before narrowing. For example, "3000000000" parses but exceeds
    // 2147483647, so it gives nullopt instead of a wrapped value.
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<QString> applyConnectionFields(const ConnectionFields& fields,
                                             vontrel::ConnSettings& cfg)
{
    // The text is trimmed first, so a host of only spaces counts as empty, and the stored host
    // carries no surrounding blanks.
    const QString host = fields.host.trimmed();
    if (host.isEmpty())
        return kHostEmptyText;
    cfg.host = host;

    const auto port = textfmt::parseInteger(fields.port);
    // Checking 1..65535 before the cast means the cast cannot overflow. "70000" and "0" are
    // refused.
    if (!port || *port < kMinPort || *port > kMaxPort)
        return kPortRangeText;
    cfg.port = static_cast<int>(*port);

    const QString dbname = fields.dbname.trimmed();
    if (dbname.isEmpty())
        return kDbnameEmptyText;
    cfg.dbname = dbname;
    return std::nullopt;
}

}  // namespace dialogs
