/*
 * Fills a demo queue with made-up customers whose fields follow the Customer layout. Each row is
 * written into the caller's buffer and then handed to the queue by add(). Names, cities, dates and
 * amounts come from simple arithmetic on the row number, so every run produces the same rows.
 */
#include <cstdio>
#include <cstring>

#include "examples/uidemo/demo.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"

namespace uidemo {

// The source literals are UTF-8, and the runtime texts are converted to Windows-1250.
std::string t(const char* utf8) { return vel::utf8_to_cp1250(utf8); }

std::string city_of(int n) {
  static const char* const kCities[] = {"Beograd", "Novi Sad", "Niš", "Čačak",
                                        "Kragujevac", "Subotica", "Šabac", "Užice"};
  // Blocks of 17 consecutive customers share a city. n = 1 to 17 give Beograd, n = 18 gives Novi
  // Sad, and n = 137 wraps back to Beograd.
  return t(kCities[(n - 1) / 17 % 8]);
}

std::unique_ptr<vel::Queue> make_customers(Customer* b, int n) {
  using vel::Type;
  auto q = vel::Queue::create(b, sizeof(Customer),
                              {{"CUS:ID", Type::Long, offsetof(Customer, id), 4, 0},
                               {"CUS:NAME", Type::String, offsetof(Customer, name), 30, 0},
                               {"CUS:CITY", Type::String, offsetof(Customer, city), 20, 0},
                               {"CUS:DATE", Type::Long, offsetof(Customer, date), 4, 0},
                               {"CUS:AMOUNT", Type::Real, offsetof(Customer, amount), 8, 0},
                               {"CUS:AMOUNT:NormalFG", Type::Long, offsetof(Customer, fg), 4, 0},
                               {"CUS:AMOUNT:NormalBG", Type::Long, offsetof(Customer, bg), 4, 0},
                               {"CUS:AMOUNT:SelectedFG", Type::Long, offsetof(Customer, sel_fg), 4, 0},
                               {"CUS:AMOUNT:SelectedBG", Type::Long, offsetof(Customer, sel_bg), 4, 0}});
  static const char* const kNames[] = {"Petrović", "Jovanović", "Đorđević", "Nikolić",
                                       "Marković", "Živković", "Ilić", "Stanković"};
  const vel::DayNumber first = vel::make_date(1, 1, 2024);
  for (int i = 1; i <= n; ++i) {
    b->id = i;
    char name[64];
    // The surname cycles by i % 8, so i = 1 gives "Jovanović d.o.o. 1". The text is converted
    // after formatting.
    std::snprintf(name, sizeof name, "%s d.o.o. %d", kNames[i % 8], i);
    vel::set_string_field(b->name, sizeof b->name, t(name));
    vel::set_string_field(b->city, sizeof b->city, city_of(i));
    // Dates fall within 366 days of the first date; i = 1 lands 7 days after it.
    b->date = first + (i * 7) % 366;
    // Amounts run from -300.00 to 1699.99; i = 1 gives 7919 / 100 - 300 = -220.81.
    b->amount = ((i * 7919) % 200000) / 100.0 - 300.0;
    b->fg = b->amount < 0 ? 0x0000C0 : -1;  // negative amounts in red
    b->bg = -1;
    b->sel_fg = b->amount < 0 ? 0x8080FF : -1;
    b->sel_bg = -1;
    q->add();
  }
  return q;
}

}  // namespace uidemo
