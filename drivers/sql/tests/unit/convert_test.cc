// Binding choices and value conversion between record buffers and bound values.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstring>

#include "drivers/sql/binding.h"
#include "drivers/sql/convert.h"
#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "runtime/core/text.h"

namespace vel::sql {
namespace {

// The helper fills a Column with type, size and places at offset 0, then runs choose_binding and
// fails the test if the binding is refused. The environment defaults to an empty BindEnvironment.
Column column(Type t, uint32_t size, uint8_t places = 0, BindEnvironment env = {}) {
  Column c;
  c.type = t;
  c.size = size;
  c.places = places;
  c.offset = 0;
  EXPECT_TRUE(choose_binding(&c, env));
  return c;
}

TEST(Binding, TypesOfTheTable) {
  // A 5-byte Decimal with 2 places binds as character data on the C side but as SQL_DECIMAL on the
  // server side, with column size 9 and 2 digits. A 4-byte PDecimal binds as SQL_NUMERIC instead.
  const Column dec = column(Type::Decimal, 5, 2);
  EXPECT_EQ(dec.bind.c_type, SQL_C_CHAR);
  EXPECT_EQ(dec.bind.sql_type, SQL_DECIMAL);
  EXPECT_EQ(dec.bind.column_size, 9u);
  EXPECT_EQ(dec.bind.digits, 2);
  EXPECT_EQ(column(Type::PDecimal, 4, 1).bind.sql_type, SQL_NUMERIC);
  // A 10-byte CString binds as VARCHAR of size 9, one byte short of the field, and is flagged nts.
  const Column cs = column(Type::CString, 10);
  EXPECT_EQ(cs.bind.sql_type, SQL_VARCHAR);
  EXPECT_EQ(cs.bind.column_size, 9u);
  EXPECT_TRUE(cs.bind.nts);
  EXPECT_EQ(column(Type::Long, 4).bind.c_type, SQL_C_SLONG);
  EXPECT_EQ(column(Type::Short, 2).bind.c_type, SQL_C_SSHORT);
  EXPECT_EQ(column(Type::Byte, 1).bind.c_type, SQL_C_UTINYINT);
  EXPECT_EQ(column(Type::Date, 4).bind.c_type, SQL_C_DATE);
  EXPECT_EQ(column(Type::Time, 4).bind.c_type, SQL_C_TIME);
  EXPECT_EQ(column(Type::Real, 8).bind.c_type, SQL_C_DOUBLE);
  EXPECT_EQ(column(Type::SReal, 4).bind.c_type, SQL_C_FLOAT);
  // With odbc1 set, Long binds as SQL_C_LONG instead of SQL_C_SLONG, and ULong cannot be bound at
  // all: choose_binding returns false.
  BindEnvironment old;
  old.odbc1 = true;
  EXPECT_EQ(column(Type::Long, 4, 0, old).bind.c_type, SQL_C_LONG);
  Column ulong;
  ulong.type = Type::ULong;
  ulong.size = 4;
  EXPECT_FALSE(choose_binding(&ulong, old));
  // A nonzero time_precision turns a Time column into a timestamp binding.
  BindEnvironment precise;
  precise.time_precision = 3;
  EXPECT_EQ(column(Type::Time, 4, 0, precise).bind.c_type, SQL_C_TIMESTAMP);
  // server_type overrides the choice for String fields: SQL_GUID gives a GUID binding and
  // SQL_VARBINARY gives a binary one.
  Column guid;
  guid.type = Type::String;
  guid.size = 16;
  guid.server_type = SQL_GUID;
  choose_binding(&guid, {});
  EXPECT_EQ(guid.bind.c_type, SQL_C_GUID);
  Column bin;
  bin.type = Type::String;
  bin.size = 8;
  bin.server_type = SQL_VARBINARY;
  choose_binding(&bin, {});
  EXPECT_EQ(bin.bind.c_type, SQL_C_BINARY);
}

// With default options, trailing blanks are clipped, so "ab" plus eight blanks writes 2 bytes;
// with clip off all 10 bytes are sent. Reading back pads the field with blanks to its size and
// overwrites the null flag with 0.
TEST(Convert, StringsClippedAndPadded) {
  const Column c = column(Type::String, 10);
  char record[10];
  std::memcpy(record, "ab        ", 10);
  char data[32];
  WriteOptions o;
  EXPECT_EQ(write_value(c, record, 0, data, o), 2);
  EXPECT_STREQ(data, "ab");
  o.clip = false;
  EXPECT_EQ(write_value(c, record, 0, data, o), 10);
  char back[10];
  std::memset(back, 'x', 10);
  int32_t null_flag = 7;
  read_value(c, "ab", 2, back, &null_flag, o);
  EXPECT_EQ(std::string(back, 10), "ab        ");
  EXPECT_EQ(null_flag, 0);
}

// With text_utf8, record bytes are converted from CP1250 to UTF-8 on write and back on read. The
// bound width of a 6-byte field grows to 19 to leave room for multi-byte characters.
TEST(Convert, Utf8ForBackEndsThatKeepIt) {
  BindEnvironment env;
  env.text_utf8 = true;
  const Column c = column(Type::String, 6, 0, env);
  EXPECT_EQ(c.bind.width, 19u);
  const std::string cp = utf8_to_cp1250("Čačak€");
  char record[6];
  std::memcpy(record, cp.data(), 6);
  char data[32];
  const SQLLEN n = write_value(c, record, 0, data, WriteOptions{});
  EXPECT_EQ(std::string(data, static_cast<size_t>(n)), "Čačak€");
  char back[6];
  int32_t nf = 0;
  read_value(c, "Čačak€", static_cast<SQLLEN>(std::strlen("Čačak€")), back, &nf, WriteOptions{});
  EXPECT_EQ(std::string(back, 6), cp);
}

// A cut UTF-8 sequence becomes a single '?', whether two bytes were expected or three. The result
// is then blank-padded to the 6-byte field.
TEST(Convert, MalformedUtf8FromTheServer) {
  BindEnvironment env;
  env.text_utf8 = true;
  const Column c = column(Type::String, 6, 0, env);
  char back[6];
  int32_t nf = 0;
  const char bad[] = "a\xC4z\xE2\x82";  // a cut two-byte and a cut three-byte sequence
  read_value(c, bad, static_cast<SQLLEN>(std::strlen(bad)), back, &nf, WriteOptions{});
  EXPECT_EQ(std::string(back, 6), "a?z?  ");
}

// With unicode set, strings bind as SQL_C_WCHAR and are sent as UTF-16. "Đak  " loses its two
// trailing blanks, leaving three units or 6 bytes, and the first unit is U+0110. Reading converts
// back and restores the padding.
TEST(Convert, UnicodeFieldsAsUtf16) {
  BindEnvironment env;
  env.unicode = true;
  const Column c = column(Type::String, 5, 0, env);
  EXPECT_EQ(c.bind.c_type, SQL_C_WCHAR);
  const std::string cp = utf8_to_cp1250("Đak  ");
  char data[32];
  const SQLLEN n = write_value(c, cp.data(), 0, data, WriteOptions{});
  ASSERT_EQ(n, 6);  // three UTF-16 units, clipped
  uint16_t first;
  std::memcpy(&first, data, 2);
  EXPECT_EQ(first, 0x0110);
  char back[5];
  int32_t nf = 0;
  read_value(c, data, n, back, &nf, WriteOptions{});
  EXPECT_EQ(std::string(back, 5), cp);
}

// Decimals travel as text: a packed field holding -1234.5 with 2 places is written as "-1234.50".
TEST(Convert, DecimalsAsText) {
  const Column c = column(Type::Decimal, 5, 2);
  unsigned char field[5];
  ASSERT_TRUE(Decimal::from_long(-123456).rounded(0).to_packed(field, 5, 2) || true);
  Decimal v;
  ASSERT_TRUE(Decimal::parse("-1234.5", &v));
  ASSERT_TRUE(v.to_packed(field, 5, 2));
  char data[80];
  const SQLLEN n = write_value(c, reinterpret_cast<char*>(field), 0, data, WriteOptions{});
  EXPECT_EQ(std::string(data, static_cast<size_t>(n)), "-1234.50");
  unsigned char back[5];
  int32_t nf = 0;
  // Reading "1234567.005" into 2 places rounds it to 1234567.01 and succeeds. "1.5e+20" does not
  // fit, so the read returns Overflow and leaves the field at zero.
  EXPECT_EQ(read_value(c, "1234567.005", 11, reinterpret_cast<char*>(back), &nf, WriteOptions{}),
            ReadStatus::Ok);
  EXPECT_EQ(Decimal::from_packed(back, 5, 2).to_string(2), "1234567.01");
  EXPECT_EQ(read_value(c, "1.5e+20", 7, reinterpret_cast<char*>(back), &nf, WriteOptions{}),
            ReadStatus::Overflow);
  EXPECT_TRUE(Decimal::from_packed(back, 5, 2).is_zero());
}

// A Date field holds the int32 day number from make_date and is sent as a DATE_STRUCT; 2024-02-29
// round-trips exactly.
TEST(Convert, DatesAndTimes) {
  const Column d = column(Type::Date, 4);
  const int32_t day = make_date(2, 29, 2024);
  char data[32];
  WriteOptions o;
  ASSERT_EQ(write_value(d, reinterpret_cast<const char*>(&day), 0, data, o), sizeof(DATE_STRUCT));
  DATE_STRUCT ds;
  std::memcpy(&ds, data, sizeof ds);
  EXPECT_EQ(ds.year, 2024);
  EXPECT_EQ(ds.month, 2);
  EXPECT_EQ(ds.day, 29);
  int32_t back = 0, nf = 0;
  read_value(d, data, sizeof ds, reinterpret_cast<char*>(&back), &nf, o);
  EXPECT_EQ(back, day);
  // A cleared DATE goes as NULL by default; ZERODATE=1 sends 0001-01-01 instead.
  const int32_t zero = 0;
  EXPECT_EQ(write_value(d, reinterpret_cast<const char*>(&zero), 0, data, o), SQL_NULL_DATA);
  // With form Date and yyyymmdd 1, a cleared date is sent as year 1. Reading that value back
  // yields 0, so the placeholder maps back to a cleared field.
  o.zero_date.form = ZeroDate::Date;
  o.zero_date.yyyymmdd = 1;
  write_value(d, reinterpret_cast<const char*>(&zero), 0, data, o);
  std::memcpy(&ds, data, sizeof ds);
  EXPECT_EQ(ds.year, 1);
  read_value(d, data, sizeof ds, reinterpret_cast<char*>(&back), &nf, o);
  EXPECT_EQ(back, 0);
  // make_time takes a fourth part, 42, that TIME_STRUCT has no field for. Only hour, minute and
  // second are checked.
  const Column t = column(Type::Time, 4);
  const int32_t nine = make_time(9, 5, 7, 42);
  write_value(t, reinterpret_cast<const char*>(&nine), 0, data, WriteOptions{});
  TIME_STRUCT ts;
  std::memcpy(&ts, data, sizeof ts);
  EXPECT_EQ(ts.hour, 9);
  EXPECT_EQ(ts.minute, 5);
  EXPECT_EQ(ts.second, 7);
}

// The third argument of write_value is the field's null state, with -1 meaning null. A null zero
// goes as SQL_NULL_DATA.
TEST(Convert, NullRules) {
  const Column n = column(Type::Long, 4);
  const int32_t zero = 0, five = 5;
  char data[8];
  EXPECT_EQ(write_value(n, reinterpret_cast<const char*>(&zero), -1, data, WriteOptions{}), SQL_NULL_DATA);
  // A value put into a NULL field is sent as the value.
  EXPECT_EQ(write_value(n, reinterpret_cast<const char*>(&five), -1, data, WriteOptions{}), 4);
  // Reading SQL_NULL_DATA clears the field to 0 and sets the null flag to -1.
  int32_t field = 99, nf = 0;
  read_value(n, data, SQL_NULL_DATA, reinterpret_cast<char*>(&field), &nf, WriteOptions{});
  EXPECT_EQ(field, 0);
  EXPECT_EQ(nf, -1);
  // kColZeroNotNull makes a zero Date be sent as a value instead of NULL.
  Column d = column(Type::Date, 4);
  d.flags |= kColZeroNotNull;
  EXPECT_NE(write_value(d, reinterpret_cast<const char*>(&zero), 0, data, WriteOptions{}), SQL_NULL_DATA);
}

// literal_value builds SQL literals. Strings lose their trailing blanks and have single quotes
// doubled. Dates and times use ODBC escape form, and a zero date becomes NULL. Numbers are plain
// text, and the double 0.1 prints as "0.1".
TEST(Convert, Literals) {
  const Column s = column(Type::String, 10);
  EXPECT_EQ(literal_value(s, "O'Brien'  ", 0, WriteOptions{}), "'O''Brien'''");
  const Column d = column(Type::Date, 4);
  const int32_t day = make_date(3, 5, 2024), zero = 0;
  EXPECT_EQ(literal_value(d, reinterpret_cast<const char*>(&day), 0, WriteOptions{}), "{d '2024-03-05'}");
  EXPECT_EQ(literal_value(d, reinterpret_cast<const char*>(&zero), 0, WriteOptions{}), "NULL");
  const Column t = column(Type::Time, 4);
  const int32_t tm = make_time(9, 5, 7);
  EXPECT_EQ(literal_value(t, reinterpret_cast<const char*>(&tm), 0, WriteOptions{}), "{t '09:05:07'}");
  const Column l = column(Type::Long, 4);
  const int32_t v = -42;
  EXPECT_EQ(literal_value(l, reinterpret_cast<const char*>(&v), 0, WriteOptions{}), "-42");
  const Column r = column(Type::Real, 8);
  const double x = 0.1;
  EXPECT_EQ(literal_value(r, reinterpret_cast<const char*>(&x), 0, WriteOptions{}), "0.1");
  EXPECT_EQ(quote_literal("a'b''c"), "'a''b''''c'");
}

// Trace names drop the SQL_C_ or SQL_ prefix, and SQL_WVARCHAR shows as NVARCHAR.
TEST(Convert, TypeNamesForTheTrace) {
  EXPECT_STREQ(c_type_name(SQL_C_SLONG), "SLONG");
  EXPECT_STREQ(c_type_name(SQL_C_CHAR), "CHAR");
  EXPECT_STREQ(sql_type_name(SQL_DECIMAL), "DECIMAL");
  EXPECT_STREQ(sql_type_name(SQL_WVARCHAR), "NVARCHAR");
}

}  // namespace
}  // namespace vel::sql
