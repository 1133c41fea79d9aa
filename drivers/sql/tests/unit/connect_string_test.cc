// Connection strings of both builds, their trace form, and the back-end settings.
#include <gtest/gtest.h>

#include "drivers/sql/connect_string.h"
#include "drivers/sql/connection.h"
#include "drivers/sql/variant.h"

namespace vel::sql {
namespace {

// One table row holds the owner text, whether a trusted connection is asked for, and the exact
// connection string expected.
struct Case {
  const char* owner;
  bool trusted;
  const char* expected;
};

// The SQL Server build splits the owner on commas into server, database, user and password, and
// puts a Driver item named by the third argument in front. A trusted connection leaves out UID and
// PWD. A leading "Address =" becomes an Address item with the spaces around '=' dropped, but
// "Address" without '=' stays part of the server name. Everything after the fourth comma is
// appended raw after a ';', commas included.
TEST(ConnectionString, SqlServerBuild) {
  const Case cases[] = {
      {"srv,db,u,p", false, "Driver={SQL Server};Server=srv;Database=db;UID=u;PWD=p"},
      {"srv,db,u,p", true, "Driver={SQL Server};Server=srv;Database=db"},
      {"Address =10.0.0.5,db,u,p", false,
       "Driver={SQL Server};Address=10.0.0.5;Database=db;UID=u;PWD=p"},
      {"Address srv,db", false, "Driver={SQL Server};Server=Address srv;Database=db"},
      {"srv,db,u,p,Port=1433;App=zok", false,
       "Driver={SQL Server};Server=srv;Database=db;UID=u;PWD=p;Port=1433;App=zok"},
      {"srv,db,u,p,a,b", false, "Driver={SQL Server};Server=srv;Database=db;UID=u;PWD=p;a,b"},
      // Owners with parts missing still make a string; the server judges it.
      {"srv", false, "Driver={SQL Server};Server=srv"},
      {",db", false, "Driver={SQL Server};Database=db"},
      {",,u", false, "Driver={SQL Server};UID=u"},
      {"", false, "Driver={SQL Server}"},
      // A user part holding "UID=" makes the owner a complete connection string.
      {"Driver={X};Server=s,,UID=u;PWD=p", false, "Driver={X};Server=s,,UID=u;PWD=p"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_connection_string(mssql_variant(), c.owner, "SQL Server", c.trusted), c.expected)
        << c.owner;
  }
}

// The generic build maps owner parts to DSN, UID and PWD, and appends extras after the third comma
// the same way. An owner that already reads as a connection string passes through unchanged, even
// when it contains commas.
TEST(ConnectionString, GenericBuild) {
  const Case cases[] = {
      {"d,u,p", false, "DSN=d;UID=u;PWD=p"},
      {"d,u,p,Port=5", false, "DSN=d;UID=u;PWD=p;Port=5"},
      {"d", false, "DSN=d"},
      {",u", false, "UID=u"},
      {"DRIVER={SQLite3};Database=/tmp/a.db", false, "DRIVER={SQLite3};Database=/tmp/a.db"},
      {"dsn=x;uid=u,more", false, "dsn=x;uid=u,more"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(build_connection_string(odbc_variant(), c.owner, "", false), c.expected) << c.owner;
  // For the generic build, "Driver={x}" counts as complete and "mydsn,u,p" does not. For the SQL
  // Server build, a lower-case "uid=" inside the owner counts as complete, while a leading "DSN=x"
  // does not. The two builds judge completeness by different keys.
  EXPECT_TRUE(is_complete_connection_string(odbc_variant(), "Driver={x}"));
  EXPECT_FALSE(is_complete_connection_string(odbc_variant(), "mydsn,u,p"));
  EXPECT_TRUE(is_complete_connection_string(mssql_variant(), "s,d,uid=u;pwd=p"));
  EXPECT_FALSE(is_complete_connection_string(mssql_variant(), "DSN=x,db,u,p"));
}

// trace_connection_string drops the Driver item, so the result begins with ';', and replaces every
// PWD value with eight stars.
TEST(ConnectionString, TraceHidesPasswords) {
  EXPECT_EQ(trace_connection_string("Driver={SQL Server};Server=srv;Database=db;UID=u;PWD=p"),
            ";Server=srv;Database=db;UID=u;PWD=********");
  EXPECT_EQ(trace_connection_string("Driver={X};PWD=secret;Port=1"), ";PWD=********;Port=1");
  // In "{a;b}}c}" the "}}" is an escaped brace, so the whole braced value is masked as one. In the
  // next line the brace closes early at "{a;b}", but the masked value still runs to the next ';',
  // so none of "c}" survives.
  EXPECT_EQ(mask_passwords("DSN=d;pwd={a;b}}c};UID=u"), "DSN=d;pwd=********;UID=u");
  EXPECT_EQ(mask_passwords("DSN=d;pwd={a;b}c};UID=u"), "DSN=d;pwd=********;UID=u");
  // Both Password and PWD keys are masked, whatever their case. An item without '=' is copied
  // through untouched.
  EXPECT_EQ(mask_passwords("Password=x;Server=s;PWD=y"), "Password=********;Server=s;PWD=********");
  EXPECT_EQ(mask_passwords("noequals;PWD=z"), "noequals;PWD=********");
  const std::string masked = trace_connection_string("Driver={X};UID=u;PWD=hunter2;A=1");
  EXPECT_EQ(masked.find("hunter2"), std::string::npos);
}

// connection_value finds an item by key regardless of case and strips the braces from its value. A
// missing key gives an empty string and sets *found to false.
TEST(ConnectionString, ItemsAndDefaults) {
  EXPECT_EQ(connection_value("Driver={PostgreSQL ANSI};Server=s", "driver"), "PostgreSQL ANSI");
  bool found = true;
  EXPECT_EQ(connection_value("A=1;B=2", "C", &found), "");
  EXPECT_FALSE(found);
  std::string conn = "Driver={SQLite3};Database=/x.db;timeout=100";
  // For SQLite, tune_connection_string appends StepAPI=1 after the existing items. For PostgreSQL
  // it appends a ConnSettings client-encoding item and UseDeclareFetch=1. A SQL Server string is
  // left unchanged.
  tune_connection_string(&conn, Backend::Sqlite);
  EXPECT_EQ(conn, "Driver={SQLite3};Database=/x.db;timeout=100;StepAPI=1");
  conn = "DSN=pg;Fetch=50";
  tune_connection_string(&conn, Backend::PostgreSql);
  EXPECT_EQ(conn,
            "DSN=pg;Fetch=50;ConnSettings=SET client_encoding TO 'WIN1250';UseDeclareFetch=1");
  conn = "DSN=ms";
  tune_connection_string(&conn, Backend::MsSql2005);
  EXPECT_EQ(conn, "DSN=ms");
}

}  // namespace
}  // namespace vel::sql
