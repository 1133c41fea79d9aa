// Where the thumb of a browse's scroll bar stands, without counting the rows: the
// first order field's value is mapped onto 0..100.
//
//   STEPCLASS     a numeric field, between the values of the first and the last row
//                 (the browse sets them with SETLIMITS whenever the rows change);
//   STEPSTRINGCLASS  a text field, by its first characters over an alphabet (blank,
//                 digits, letters).
//
// What a caller may rely on: PERCENT of a value and VALUE of a percentage are each
// other's inverse as far as the step allows; VALUE gives a literal of the filter
// language, which the browse's locator turns into the condition that finds the row
// (BROWSECLASS::THUMB). A value outside the limits gives 0 or 100.
#pragma once
#include <string>

#include "runtime/core/value.h"

namespace bransk {

class STEPCLASS {
 public:
  virtual ~STEPCLASS() = default;
  // The order field's values of the first and the last row of the view.
  virtual void SETLIMITS(const vel::FieldRef& low, const vel::FieldRef& high);
  // The thumb's place (0..100) for the field's value.
  virtual int PERCENT(const vel::FieldRef& value) const;
  // The literal the thumb at `percent` stands for.
  virtual std::string VALUE(int percent) const;

 private:
  double low_ = 0, high_ = 0;
};

class STEPSTRINGCLASS : public STEPCLASS {
 public:
  void SETLIMITS(const vel::FieldRef&, const vel::FieldRef&) override {}
  int PERCENT(const vel::FieldRef& value) const override;
  std::string VALUE(int percent) const override;
};

}  // namespace bransk
