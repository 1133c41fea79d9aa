/*
 * Maps property names to Prop values and back through the single table kNames. parse_prop trims
 * the name and compares it without regard to case: against the full name when it has a colon, and
 * otherwise against the part after the colon.
 */
#include "runtime/ui/properties.h"

#include <cctype>

namespace vel::ui {
namespace {

struct Named {
  Prop prop;
  std::string_view name;
};

// When two bare names match, the earlier entry wins: "Width" finds PROP:Width, not PROPLIST:Width.
constexpr Named kNames[] = {
    {Prop::Text, "PROP:Text"}, {Prop::Use, "PROP:Use"}, {Prop::Picture, "PROP:Picture"},
    {Prop::Color, "PROP:FontColor"}, {Prop::Background, "PROP:Background"},
    {Prop::FontName, "PROP:FontName"}, {Prop::FontSize, "PROP:FontSize"},
    {Prop::FontStyle, "PROP:FontStyle"}, {Prop::Xpos, "PROP:Xpos"}, {Prop::Ypos, "PROP:Ypos"},
    {Prop::Width, "PROP:Width"}, {Prop::Height, "PROP:Height"}, {Prop::Type, "PROP:Type"},
    {Prop::Hide, "PROP:Hide"}, {Prop::Disable, "PROP:Disable"},
    {Prop::ReadOnly, "PROP:ReadOnly"}, {Prop::Req, "PROP:Req"}, {Prop::Tip, "PROP:Tip"},
    {Prop::Icon, "PROP:Icon"}, {Prop::Default, "PROP:Default"},
    {Prop::Checked, "PROP:Checked"}, {Prop::ScreenText, "PROP:ScreenText"},
    {Prop::Selected, "PROP:Selected"}, {Prop::Items, "PROP:Items"}, {Prop::Top, "PROP:Top"},
    {Prop::PageRows, "PROP:PageRows"}, {Prop::Format, "PROP:Format"},
    {Prop::Timer, "PROP:Timer"}, {Prop::Status, "PROP:Status"}, {Prop::Thread, "PROP:Thread"},
    {Prop::Touched, "PROP:Touched"}, {Prop::RangeLow, "PROP:RangeLow"},
    {Prop::RangeHigh, "PROP:RangeHigh"}, {Prop::Progress, "PROP:Progress"},
    {Prop::MouseX, "PROP:MouseX"}, {Prop::MouseY, "PROP:MouseY"},
    {Prop::MouseDownField, "PROP:MouseDownField"}, {Prop::ListZone, "PROPLIST:MouseZone"},
    {Prop::ListColumn, "PROPLIST:MouseColumn"}, {Prop::ListRow, "PROPLIST:MouseRow"},
    {Prop::KeyState, "PROP:KeyState"}, {Prop::Alerts, "PROP:Alrt"}, {Prop::Focus, "PROP:Focus"},
    {Prop::ColumnCount, "PROPLIST:Columns"}, {Prop::GroupCount, "PROPLIST:Groups"},
    {Prop::Visible, "PROP:Visible"}, {Prop::Fill, "PROP:Fill"}, {Prop::LineWidth, "PROP:LineWidth"},
    {Prop::FontCharset, "PROP:FontCharSet"}, {Prop::TextWidth, "PROP:TextWidth"},
    {Prop::TextHeight, "PROP:TextHeight"}, {Prop::Create, "PROP:Create"},
    {Prop::ColWidth, "PROPLIST:Width"}, {Prop::ColHeader, "PROPLIST:Header"},
    {Prop::ColPicture, "PROPLIST:Picture"}, {Prop::ColAlign, "PROPLIST:Align"},
    {Prop::ColResize, "PROPLIST:Resize"}, {Prop::ColFieldNo, "PROPLIST:FieldNo"},
    {Prop::ColFormat, "PROPLIST:Format"}, {Prop::ColGroup, "PROPLIST:GroupNo"},
    {Prop::ColColor, "PROPLIST:Color"}, {Prop::ColIcon, "PROPLIST:Icon"},
    {Prop::ColStyle, "PROPLIST:CellStyle"}, {Prop::ColTip, "PROPLIST:Tip"},
    {Prop::ColRightBorder, "PROPLIST:RightBorder"},
    {Prop::GroupHeader, "PROPLIST:GroupHeader"}, {Prop::GroupWidth, "PROPLIST:GroupWidth"},
    {Prop::GroupFirst, "PROPLIST:GroupFirst"}, {Prop::GroupColumns, "PROPLIST:GroupColumns"},
};

// Each byte is cast to unsigned char before std::toupper, so bytes above 127 are never passed as
// negative values.
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Trailing NUL bytes are removed as well as blanks, so a name padded with NULs still matches.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool parse_prop(std::string_view name, Prop* out) {
  name = trim(name);
  // A colon anywhere selects full-name matching: "prop:text" finds Prop::Text, while "X:Text"
  // finds nothing.
  const bool has_prefix = name.find(':') != std::string_view::npos;
  for (const Named& n : kNames) {
    // Every entry has a colon, so bare is the text after it.
    std::string_view bare = n.name.substr(n.name.find(':') + 1);
    if (has_prefix ? same(name, n.name) : same(name, bare)) {
      *out = n.prop;
      return true;
    }
  }
  return false;
}

std::string_view prop_name(Prop p) {
  // The first entry with this value gives the name; the result is an empty view for a number cast
  // to Prop that has no entry.
  for (const Named& n : kNames)
    if (n.prop == p) return n.name;
  return {};
}

}  // namespace vel::ui
