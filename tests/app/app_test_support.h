#pragma once

// Helpers of the application tests: shared records reset to a fresh process with a connection
// that fails at once, the error hook installed for one test, and printable Qt texts.

#include "app/unhandled_error_hook.h"
#include "shared/shared_state.h"
#include "shims/slot_guard.h"
#include "png_bytes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace apptest {

// A socket directory that does not exist: every connect fails at once, without a time-out.
inline void useUnreachableDatabase()
{
    TSDBConn::tsdb_cfg.host = QStringLiteral("/nonexistent/kv-app-test");
    TSDBConn::tsdb_cfg.port = 5432;
}

class OfflineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_shared_state_for_tests();
        useUnreachableDatabase();
    }
    void TearDown() override { reset_shared_state_for_tests(); }
};

// The program's routing of errors while it lives: the unhandled-error hook installed, and the
// slot guard's own log line back afterwards, however the test ends.
class InstalledErrorHook {
public:
    InstalledErrorHook() { install_unhandled_error_hook(); }
    ~InstalledErrorHook() { slot_guard::set_error_sink({}); }
    InstalledErrorHook(const InstalledErrorHook&) = delete;
    InstalledErrorHook& operator=(const InstalledErrorHook&) = delete;
};

// The hook's boxes open from the event loop, once the code that failed has returned: lets them.
inline void showWaitingErrorBoxes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

inline bool sameReal(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Every field of every row alike, NaN matching NaN.
inline void expectSameRows(const std::vector<TableDatum>& actual,
                           const std::vector<TableDatum>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const TableDatum& a = actual[i];
        const TableDatum& e = expected[i];
        EXPECT_EQ(a.DBID, e.DBID);
        EXPECT_EQ(a.TagName, e.TagName);
        EXPECT_EQ(a.Description, e.Description);
        EXPECT_TRUE(sameReal(a.Cursor, e.Cursor));
        EXPECT_TRUE(sameReal(a.Current, e.Current));
        EXPECT_TRUE(sameReal(a.UpperLimit, e.UpperLimit));
        EXPECT_TRUE(sameReal(a.LowerLimit, e.LowerLimit));
        EXPECT_EQ(a.Show, e.Show);
        EXPECT_EQ(a.Color, e.Color);
        EXPECT_EQ(a.LineStyle, e.LineStyle);
        EXPECT_EQ(a.LineWidth, e.LineWidth);
    }
}

}  // namespace apptest
