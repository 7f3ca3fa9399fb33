#pragma once

#include "vontrel/conn_settings.h"

#include <QString>

#include <optional>

class IniDocument;

// The TSDBConnection section of config.ini and the checks of the connection fields, apart from
// any widget.
namespace dialogs {

// The six connection settings from the document; a missing section or key gives its fallback.
// Throws IniError when port is not an integer or autocommit not a boolean.
vontrel::ConnSettings connSettingsFromIni(const IniDocument& doc);

// Sets host, port and dbname in the TSDBConnection section (added last when missing), keeping
// every other section and key where it is.
void storeConnectionKeys(IniDocument& doc, const QString& host, int port, const QString& dbname);

// The port as written to config.ini.
QString portText(int port);

// A whole decimal number (optional sign, digits, blanks around) that fits an int.
std::optional<int> integerFromText(const QString& text);

// The host, port and database name as typed into the connection dialog.
struct ConnectionFields {
    QString host;
    QString port;
    QString dbname;
};

// Checks the fields in order (host, port, database name) and writes each into cfg as soon as
// its own check has passed, so a refusal leaves the earlier fields written. Returns the
// refusal text of the first field that fails, nullopt when all three pass.
std::optional<QString> applyConnectionFields(const ConnectionFields& fields,
                                             vontrel::ConnSettings& cfg);

}  // namespace dialogs
