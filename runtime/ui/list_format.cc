/*
 * Parses the list-box format string into columns and groups with a one-pass parser over a
 * string_view, and prints it back in canonical order. Parser walks a single index through the
 * text; every failure goes through fail(), which records the message with the position of that
 * index. ListFormat::parse builds into a fresh object and only on success numbers the fields and
 * moves it into *out. print_column and put_text undo parse_column and text().
 */
#include "runtime/ui/list_format.h"

#include <cctype>

namespace vel::ui {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  // Alternates between groups (at '[') and plain columns until the text ends; a column stops at
  // the first character it cannot take, which then starts the next element. Example: "20L X" reads
  // column 20L, then tries X as a column and fails with "column width expected".
  bool parse(ListFormat* out, std::vector<ListColumn>* cols, std::vector<ListGroup>* groups) {
    skip();
    while (i_ < t_.size()) {
      if (t_[i_] == '[') {
        if (!parse_group(cols, groups)) return false;
      } else {
        ListColumn c;
        if (!parse_column(&c)) return false;
        cols->push_back(std::move(c));
      }
      skip();
    }
    return true;
  }

  bool parse_column(ListColumn* c) {
    skip();
    if (!number(&c->width)) return fail("column width expected");
    if (!align(&c->align)) return fail("column alignment (L, R, C or D) expected");
    if (peek() == '(') {
      if (!indent(&c->indent)) return false;
      c->has_indent = true;
    }
    // Header, picture, field number and flags may follow the alignment in any order, but only one
    // header and one picture each.
    for (;;) {
      skip();
      char ch = upper(peek());
      if (ch == '~') {
        if (!c->header.empty() || c->has_header_align) return fail("second header");
        if (!text('~', &c->header)) return false;
        skip();
        // The header's own alignment is optional; without it has_header_align stays false and
        // print() writes no letter.
        if (is_align(peek())) {
          align(&c->header_align);
          c->has_header_align = true;
          if (peek() == '(') {
            if (!indent(&c->header_indent)) return false;
            c->has_header_indent = true;
          }
        }
      } else if (ch == '@') {
        if (!c->picture.empty()) return fail("second picture");
        if (!text('@', &c->picture)) return false;
        // print() writes nothing for an empty picture, so "@@" is refused rather than accepted and
        // lost.
        if (c->picture.empty()) return fail("empty picture");
      } else if (ch == '#') {
        ++i_;
        // number() also takes a minus sign, so the < 1 test is what refuses #0# and negative
        // fields.
        if (!number(&c->explicit_field) || c->explicit_field < 1 || peek() != '#')
          return fail("field number expected between '#' and '#'");
        ++i_;
      } else if (!flag(ch, c)) {
        // The character is not consumed, so the caller sees it.
        return true;  // the next column, a group end, or the end
      }
    }
  }

  const std::string& error() const { return error_; }

 private:
  bool parse_group(std::vector<ListColumn>* cols, std::vector<ListGroup>* groups) {
    ++i_;  // '['
    ListGroup g;
    // Columns and groups are both 1-based: with two columns already read the group's first column
    // is 3, and with one group already read this is group 2.
    g.first = static_cast<int>(cols->size()) + 1;
    const int number_of_group = static_cast<int>(groups->size()) + 1;
    skip();
    while (peek() != ']') {
      // peek() returns '\0' at the end, so the end needs its own test to stop the loop.
      if (i_ >= t_.size()) return fail("']' expected to end the group");
      if (peek() == '[') return fail("groups do not nest");
      ListColumn c;
      if (!parse_column(&c)) return false;
      c.group = number_of_group;
      cols->push_back(std::move(c));
      skip();
    }
    ++i_;  // ']'
    // Example: first 3 and five columns after the group gives count 5 + 1 - 3 = 3; "[]" gives 0.
    g.count = static_cast<int>(cols->size()) + 1 - g.first;
    if (g.count == 0) return fail("empty group");
    skip();
    if (peek() == '(') {
      ++i_;
      if (!number(&g.width) || peek() != ')') return fail("group width expected");
      ++i_;
    }
    for (;;) {
      skip();
      char ch = upper(peek());
      // Group flags are only | and M; a second header is not taken here, so its '~' is left for
      // parse(), which then fails to read it as a column.
      if (ch == '|') { g.right_border = true; ++i_; }
      else if (ch == 'M') { g.resizable = true; ++i_; }
      else if (ch == '~' && g.header.empty() && !g.has_header_align) {
        if (!text('~', &g.header)) return false;
        skip();
        if (is_align(peek())) { align(&g.header_align); g.has_header_align = true; }
      } else break;
    }
    groups->push_back(std::move(g));
    return true;
  }

  bool flag(char ch, ListColumn* c) {
    bool* f = nullptr;
    switch (ch) {
      case '|': f = &c->right_border; break;
      case 'M': f = &c->resizable; break;
      case 'F': f = &c->fixed; break;
      case '_': f = &c->underline; break;
      case '*': f = &c->colors; break;
      case 'I': f = &c->icon; break;
      case 'Y': f = &c->style; break;
      case 'P': f = &c->tip; break;
      default: return false;
    }
    *f = true;
    ++i_;
    return true;
  }

  static char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
  static bool is_align(char c) {
    c = upper(c);
    return c == 'L' || c == 'R' || c == 'C' || c == 'D';
  }
  char peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }
  void skip() { while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t')) ++i_; }

  bool number(int* out) {
    skip();
    bool neg = false;
    if (peek() == '-') { neg = true; ++i_; }
    size_t start = i_;
    long v = 0;
    while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) {
      v = v * 10 + (t_[i_] - '0');
      // Stops above 100000 before v can overflow; the caller reports its own message, as for a
      // missing number.
      if (v > 100000) return false;
      ++i_;
    }
    if (i_ == start) return false;
    *out = static_cast<int>(neg ? -v : v);
    return true;
  }
  bool align(Align* a) {
    skip();
    switch (upper(peek())) {
      case 'L': *a = Align::Left; break;
      case 'R': *a = Align::Right; break;
      case 'C': *a = Align::Center; break;
      case 'D': *a = Align::Decimal; break;
      default: return false;
    }
    ++i_;
    return true;
  }
  bool indent(int* out) {
    ++i_;  // '('
    if (!number(out) || peek() != ')') return fail("indent expected between '(' and ')'");
    ++i_;
    return true;
  }
  // Text between two delimiters; a doubled delimiter stands for itself.
  bool text(char delim, std::string* out) {
    // open is kept so an unterminated text reports the position of its opening delimiter, not the
    // end of the text.
    const size_t open = i_++;
    for (;;) {
      if (i_ >= t_.size()) {
        i_ = open;
        return fail(delim == '~' ? "unterminated header" : "unterminated picture");
      }
      if (t_[i_] == delim) {
        // Example: ~a~~b~ yields the header a~b.
        if (i_ + 1 < t_.size() && t_[i_ + 1] == delim) {
          out->push_back(delim);
          i_ += 2;
          continue;
        }
        ++i_;
        return true;
      }
      out->push_back(t_[i_++]);
    }
  }
  bool fail(const char* what) {
    // i_ is 0-based, so the reported position is one more.
    error_ = std::string(what) + " at position " + std::to_string(i_ + 1);
    return false;
  }

  std::string_view t_;
  size_t i_ = 0;
  std::string error_;
};

char align_letter(Align a) {
  switch (a) {
    case Align::Left: return 'L';
    case Align::Right: return 'R';
    case Align::Center: return 'C';
    case Align::Decimal: return 'D';
  }
  return 'L';
}

void put_text(std::string* s, char delim, const std::string& text) {
  s->push_back(delim);
  for (char c : text) {
    s->push_back(c);
    // Doubles each delimiter inside the text, which text() reads back as one.
    if (c == delim) s->push_back(c);
  }
  s->push_back(delim);
}

void print_column(const ListColumn& c, std::string* s) {
  *s += std::to_string(c.width);
  s->push_back(align_letter(c.align));
  if (c.has_indent) *s += "(" + std::to_string(c.indent) + ")";
  if (!c.header.empty() || c.has_header_align) {
    put_text(s, '~', c.header);
    if (c.has_header_align) s->push_back(align_letter(c.header_align));
    if (c.has_header_indent) *s += "(" + std::to_string(c.header_indent) + ")";
  }
  if (c.right_border) s->push_back('|');
  if (c.resizable) s->push_back('M');
  if (c.fixed) s->push_back('F');
  if (c.underline) s->push_back('_');
  if (c.colors) s->push_back('*');
  if (c.icon) s->push_back('I');
  if (c.style) s->push_back('Y');
  if (c.tip) s->push_back('P');
  if (!c.picture.empty()) put_text(s, '@', c.picture);
  // explicit_field is 0 when none was given, so only given field numbers are written.
  if (c.explicit_field) *s += "#" + std::to_string(c.explicit_field) + "#";
}

}  // namespace

bool ListFormat::parse(std::string_view text, ListFormat* out, std::string* error) {
  Parser p(text);
  ListFormat f;
  if (!p.parse(&f, &f.columns_, &f.groups_)) {
    if (error) *error = p.error();
    return false;
  }
  // Fields are numbered only once the whole text has parsed.
  f.assign_fields();
  *out = std::move(f);
  return true;
}

void ListFormat::assign_fields() {
  // Fields run on from the previous column's last one unless #field# resets the counter. Example:
  // "20L*" then "10R" gives field 1, colour fields 2 to 5, and field 6 for the second column; with
  // #3# on the second column it takes 3 and a following column goes on from 4.
  int next = 1;
  for (ListColumn& c : columns_) {
    if (c.explicit_field) next = c.explicit_field;
    c.field = next++;
    c.color_field = c.colors ? next : 0;
    if (c.colors) next += 4;
    c.icon_field = c.icon ? next++ : 0;
    c.style_field = c.style ? next++ : 0;
    c.tip_field = c.tip ? next++ : 0;
  }
}

int ListFormat::fields_used() const {
  int m = 0;
  for (const ListColumn& c : columns_) {
    int last = c.field;
    // A colour column's last field is its fourth colour field; absent companions are 0, so max
    // passes over them.
    if (c.colors) last = c.color_field + 3;
    for (int f : {c.icon_field, c.style_field, c.tip_field}) last = std::max(last, f);
    m = std::max(m, last);
  }
  return m;
}

std::string ListFormat::print() const {
  std::string s;
  size_t i = 0;
  while (i < columns_.size()) {
    // Columns of one group are contiguous, so the inner loop prints the whole group and its
    // settings are written once after ']'.
    const int g = columns_[i].group;
    if (g == 0) {
      print_column(columns_[i++], &s);
      continue;
    }
    // Group numbers are 1-based indexes into groups_.
    const ListGroup& grp = groups_[g - 1];
    s.push_back('[');
    for (; i < columns_.size() && columns_[i].group == g; ++i) print_column(columns_[i], &s);
    s.push_back(']');
    // A group width of 0 is the default and is left out.
    if (grp.width) s += "(" + std::to_string(grp.width) + ")";
    if (grp.right_border) s.push_back('|');
    if (grp.resizable) s.push_back('M');
    if (!grp.header.empty() || grp.has_header_align) {
      put_text(&s, '~', grp.header);
      if (grp.has_header_align) s.push_back(align_letter(grp.header_align));
    }
  }
  return s;
}

std::string ListFormat::column_format(int n) const {
  if (n < 1 || n > static_cast<int>(columns_.size())) return {};
  std::string s;
  print_column(columns_[n - 1], &s);
  return s;
}

bool ListFormat::set_column(int n, std::string_view text, std::string* error) {
  ListColumn* target = column(n);
  if (!target) {
    if (error) *error = "no column " + std::to_string(n);
    return false;
  }
  ListFormat one;
  if (!parse(text, &one, error)) return false;
  // Text holding a group, or other than one column, is refused before target is touched.
  if (one.columns_.size() != 1 || !one.groups_.empty()) {
    if (error) *error = "exactly one column expected";
    return false;
  }
  // Group membership belongs to the position, not to the text, so it survives the replacement; all
  // fields are renumbered since the new column may take a different number of fields.
  const int group = target->group;
  *target = one.columns_[0];
  target->group = group;
  assign_fields();
  return true;
}

}  // namespace vel::ui
