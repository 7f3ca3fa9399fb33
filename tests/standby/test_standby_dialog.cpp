// The connection dialog pointed at the hot standby: the database list and the tag catalogue.

#include "dialog_test_support.h"
#include "standby_support.h"

#include "dialogs/db_name_combo.h"
#include "dialogs/tsdb_connect_dialog.h"
#include "shared/shared_state.h"
#include "shims/ui_seam.h"

#include <QLineEdit>

using namespace standbytest;

namespace {

class StandbyDialog : public StandbyTest {};

TEST_F(StandbyDialog, ListsTheDatabasesAndLoadsTheCatalogue)
{
    TempWorkingDir dir;
    const vontrel::ConnSettings server = standby(false);
    // The configuration file in the temporary working directory points at the standby.
    writeFile(dir.configPath(), connectionSection(server));
    TsdbConnectDialog dialog;
    ui_seam::Script script;
    dialog.host_input->setText(server.host);
    dialog.port_input->setText(QString::number(server.port));

    // The database list is read after the popup opens and closes, and must include the scratch
    // database.
    dialog.dbname_combo->showPopup();
    dialog.dbname_combo->hidePopup();
    QStringList names;
    for (int i = 0; i < dialog.dbname_combo->count(); ++i)
        names << dialog.dbname_combo->itemText(i);
    EXPECT_TRUE(names.contains(server.dbname)) << names.join(',').toStdString();

    dialog.dbname_combo->setEditText(server.dbname);
    dialog.accept();

    // No message box may appear.
    EXPECT_TRUE(script.boxes().empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(TSDBConn::tsdb_cfg.port, server.port);
    QStringList ids;
    for (const vontrel::TagInfo& tag : TSDBConn::tag_list)
        ids << QString::number(tag.tag_id);
    // The loaded catalogue must hold every non-deleted tag in id order. It is compared as
    // comma-joined text against the same join done in SQL.
    EXPECT_EQ(ids.join(',').toStdString(),
              db.scalar("SELECT string_agg(tag_id::text, ',' ORDER BY tag_id) FROM public.tag_info"
                        " WHERE NOT deleted"));
}

}  // namespace
